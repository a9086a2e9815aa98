#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/AudioPlayer.h"
#include "engine/media/AudioSystem.h"

namespace engine {
namespace {

// Never the real sound card, even when the test runner left the driver unset.
AudioOptions Headless(bool openDevice) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    return {.openDevice = openDevice};
}

// Every case runs twice: with the (dummy) sound device open, and with no device at all. Game logic
// must not be able to tell the difference.
class AudioPlayerTest : public ::testing::TestWithParam<bool> {
protected:
    AudioSystem audio{Headless(GetParam())};
    Engine eng{{.manualClock = true}};

    AudioPlayer* NewPlayer(const std::string& name = "Player") {
        return SceneObject::Create(name)->Attach<AudioPlayer>();
    }
    // Frames of 1/60 s a clip of `seconds` lasts: the first frame at or past its end stops it.
    static int FramesFor(double seconds) { return static_cast<int>(std::ceil(seconds * 60 - 1e-3)); }
};

INSTANTIATE_TEST_SUITE_P(Device, AudioPlayerTest, ::testing::Values(true, false),
                         [](const auto& c) { return c.param ? "Open" : "None"; });

TEST_P(AudioPlayerTest, DeviceStateIsAsAsked) {
    // Under SDL's dummy driver the device opens; the option keeps it shut.
    EXPECT_EQ(audio.IsDeviceOpen(), GetParam());
}

TEST_P(AudioPlayerTest, DelayedPlayIsBusyFromTheCallAndStartsOnTheRealTimeClock) {
    auto* p = NewPlayer();
    p->SetClip(audio.Sound("poweruse"));
    ASSERT_TRUE(p->Clip());
    Time::setTimeScale(3);  // fast forward must not hurry sounds

    p->PlayDelayed(0.7f);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_TRUE(p->IsWaitingToStart());
    EXPECT_EQ(p->ClipName(), "poweruse");

    eng.RunFrames(41);  // 0.683 s
    EXPECT_TRUE(p->IsWaitingToStart());
    eng.RunFrames(1);  // 0.700 s
    EXPECT_FALSE(p->IsWaitingToStart());
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_DOUBLE_EQ(p->PlaybackTime(), 0);

    const int frames = FramesFor(p->Clip()->Length());
    eng.RunFrames(frames - 1);
    EXPECT_TRUE(p->IsPlaying());
    eng.RunFrames(1);
    EXPECT_FALSE(p->IsPlaying());
}

TEST_P(AudioPlayerTest, DelayedPlayCalledFromAnUpdateCountsFromThatFrame) {
    // Asked for from inside a frame, after the player's own update may already have run.
    struct Asker : Component {
        AudioPlayer* player = nullptr;
        void Update() override {
            if (Time::frameCount() == 3) player->PlayDelayed(0.1f);
        }
    };
    auto* p = NewPlayer();  // updates before the asker: its update of frame 3 has run at the call
    p->SetClip(std::make_shared<AudioClip>("tick", 0.05));
    SceneObject::Create("Asker")->Attach<Asker>()->player = p;

    eng.RunFrames(3);
    EXPECT_TRUE(p->IsWaitingToStart());
    eng.RunFrames(5);  // frame 8: 5/60 s after the call
    EXPECT_TRUE(p->IsWaitingToStart());
    eng.RunFrames(1);  // frame 9: 6/60 = 0.1 s
    EXPECT_FALSE(p->IsWaitingToStart());
    EXPECT_TRUE(p->IsPlaying());
}

TEST_P(AudioPlayerTest, StopCancelsAPendingDelayedPlay) {
    auto* p = NewPlayer();
    p->SetClip(audio.Sound("btn"));
    p->PlayDelayed(0.5f);
    eng.RunFrames(10);
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    eng.RunFrames(60);
    EXPECT_FALSE(p->IsPlaying()) << "a cancelled start must not happen later";

    // A new play after that is a fresh start.
    p->Play();
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_FALSE(p->IsWaitingToStart());
}

TEST_P(AudioPlayerTest, PlayingLastsForTheClipAndLoopingUntilStopped) {
    auto* p = NewPlayer();
    p->SetClip(std::make_shared<AudioClip>("tick", 0.1));  // 6 frames

    p->Play();
    eng.RunFrames(5);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_NEAR(p->PlaybackTime(), 5 / 60.0, 1e-4);
    p->Play();  // restarts from the beginning
    eng.RunFrames(5);
    EXPECT_TRUE(p->IsPlaying());
    eng.RunFrames(1);
    EXPECT_FALSE(p->IsPlaying());

    p->SetLoop(true);
    p->Play();
    eng.RunFrames(100);
    EXPECT_TRUE(p->IsPlaying());
    // Looping off lets the current round finish: 100 frames = 16 rounds + 4 frames.
    p->SetLoop(false);
    eng.RunFrames(1);
    EXPECT_TRUE(p->IsPlaying());
    eng.RunFrames(1);
    EXPECT_FALSE(p->IsPlaying());

    p->SetLoop(true);
    p->Play();
    eng.RunFrames(30);
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
}

TEST_P(AudioPlayerTest, VolumeMuteAndLoopAreKeptAndMutedPlayersStillRunTheirTimeline) {
    auto* p = NewPlayer();
    struct Case {
        float set;
        float got;
    };
    for (const Case& c : std::vector<Case>{{0.25f, 0.25f},
                                           {1.5f, 1.0f},
                                           {-1.0f, 0.0f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                           {1.0f, 1.0f}}) {
        p->SetVolume(c.set);
        EXPECT_EQ(p->Volume(), c.got) << c.set;
    }
    p->SetMute(true);
    p->SetLoop(true);
    p->SetVolume(0.5f);
    p->SetClip(audio.Sound("ball"));
    p->Play();
    eng.RunFrames(120);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_TRUE(p->Mute());
    EXPECT_TRUE(p->Loop());
    EXPECT_EQ(p->Volume(), 0.5f);

    p->SetLoop(false);
    p->SetMute(false);
    eng.RunFrames(FramesFor(p->Clip()->Length()) + 1);
    EXPECT_FALSE(p->IsPlaying());
}

TEST_P(AudioPlayerTest, MissingClipPlaysNothingAndIsLoggedOnce) {
    Log::ClearRecent();
    EXPECT_EQ(audio.Sound("no_such_sound"), nullptr);
    EXPECT_EQ(audio.Sound("no_such_sound"), nullptr);
    const std::string log = Log::Recent();
    const auto first = log.find("Sounds/no_such_sound");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Sounds/no_such_sound", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;

    auto* p = NewPlayer();
    p->SetClip(audio.Sound("no_such_sound"));
    for (bool delayed : {false, true}) {
        delayed ? p->PlayDelayed(0.2f) : p->Play();
        EXPECT_FALSE(p->IsPlaying());
        EXPECT_EQ(p->ClipName(), "");
        eng.RunFrames(20);
        EXPECT_FALSE(p->IsPlaying());
    }
}

TEST_P(AudioPlayerTest, InactivePlayersDoNotPlayAndDeactivatingStops) {
    auto* p = NewPlayer();
    p->SetClip(std::make_shared<AudioClip>("tick", 1));
    p->PlayDelayed(0.1f);
    p->GetObject()->SetLive(false);
    EXPECT_FALSE(p->IsPlaying());

    p->Play();  // would never finish: an inactive player gets no frames
    EXPECT_FALSE(p->IsPlaying());

    p->GetObject()->SetLive(true);
    p->SetEnabled(false);
    p->Play();
    EXPECT_FALSE(p->IsPlaying());
}

TEST_P(AudioPlayerTest, ApplicationPauseHoldsTheTimeline) {
    auto* p = NewPlayer();
    p->SetClip(std::make_shared<AudioClip>("tick", 0.1));
    p->PlayDelayed(0.1f);
    eng.RunFrames(3);
    eng.SetPaused(true);
    eng.RunFrames(60);
    EXPECT_TRUE(p->IsWaitingToStart());
    eng.SetPaused(false);
    eng.RunFrames(3);
    EXPECT_FALSE(p->IsWaitingToStart());
    EXPECT_TRUE(p->IsPlaying());
}

// The global pause holds every player, a playing one and one started meanwhile, and lifting it
// while the application is still paused leaves them held until the application resumes.
TEST_P(AudioPlayerTest, GlobalPauseHoldsEveryPlayerUntilLifted) {
    struct Lift {
        ~Lift() { AudioSystem::SetAllPaused(false); }
    } lift;
    auto* playing = NewPlayer("Playing");
    playing->SetClip(audio.Sound("gold"));
    ASSERT_TRUE(playing->Clip());
    playing->SetLoop(true);
    playing->Play();
    eng.RunFrames(6);
    const double before = playing->PlaybackTime();
    ASSERT_GT(before, 0);

    SDL_Delay(5);  // the mixer marks a pause by its tick count, and a count of 0 reads as none
    AudioSystem::SetAllPaused(true);
    EXPECT_TRUE(AudioSystem::AllPaused());
    auto* started = NewPlayer("Started");
    started->SetClip(std::make_shared<AudioClip>("tick", 0.1));
    started->Play();
    eng.RunFrames(30);
    EXPECT_DOUBLE_EQ(playing->PlaybackTime(), before);
    EXPECT_TRUE(started->IsPlaying()) << "started during the pause, it waits instead of ending";
    EXPECT_DOUBLE_EQ(started->PlaybackTime(), 0);
    if (audio.IsDeviceOpen()) {
        EXPECT_GE(Mix_Paused(-1), 1);
    }

    eng.SetPaused(true);
    AudioSystem::SetAllPaused(false);
    eng.RunFrames(10);
    EXPECT_DOUBLE_EQ(playing->PlaybackTime(), before) << "the application's pause still holds it";
    eng.SetPaused(false);
    eng.RunFrames(12);
    EXPECT_NE(playing->PlaybackTime(), before);
    EXPECT_FALSE(started->IsPlaying()) << "the short clip ran its length once free";
    if (audio.IsDeviceOpen()) {
        EXPECT_EQ(Mix_Paused(-1), 0);
    }
}

TEST_P(AudioPlayerTest, ChannelsGrowOnDemandAndAreReused) {
    std::vector<AudioPlayer*> players;
    for (int i = 0; i < 40; ++i) {
        players.push_back(NewPlayer());
        players.back()->SetClip(audio.Sound("gold"));
        players.back()->Play();
    }
    for (auto* p : players) EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(audio.ChannelCount(), 40);
    if (audio.IsDeviceOpen()) {
        EXPECT_GE(Mix_AllocateChannels(-1), 40);
    }

    for (int i = 0; i < 10; ++i) SceneObject::DestroyNow(players[i]->GetObject());
    for (int i = 0; i < 10; ++i) NewPlayer()->Play();  // no clip: takes no channel
    EXPECT_EQ(audio.ChannelCount(), 40);
    for (int i = 0; i < 10; ++i) {
        auto* p = NewPlayer();
        p->SetClip(audio.Sound("gold"));
        p->Play();
    }
    EXPECT_EQ(audio.ChannelCount(), 40) << "the channels of destroyed players are lent again";
}

TEST_P(AudioPlayerTest, ClipsAreCachedByNameAndNamedAfterTheirFile) {
    auto a = audio.Sound("btn");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, audio.LoadClip("Sounds/btn"));
    EXPECT_EQ(a->Name(), "btn");
    EXPECT_EQ(a->HasSamples(), audio.IsDeviceOpen());
    // The length as the file says it: 16-bit mono samples after a 44-byte header, at 44.1 kHz.
    const auto bytes = std::filesystem::file_size(std::string(TW_DEFAULT_RESOURCE_DIR) + "/Sounds/btn.wav");
    EXPECT_NEAR(a->Length(), (bytes - 44) / 2 / 44100.0, 1e-4);

    audio.ClearClipCache();
    auto b = audio.Sound("btn");
    EXPECT_NE(a, b);
    EXPECT_NEAR(b->Length(), a->Length(), 1e-9);
}

TEST_P(AudioPlayerTest, EverySoundOfTheGameIsThereAndShort) {
    for (const char* name :
         {"btn",       "popup",       "minipopup", "clear",    "fail",        "star", "reward",    "revival",
          "questball", "ruby",        "start",     "up",       "warning",     "ball", "powerball", "bomb",
          "thunder",   "itembomb",    "poweruse",  "powerget", "powerfinish", "line", "chain",     "locker",
          "dynamite",  "firecracker", "addball",   "gold",     "goodtext"}) {
        auto clip = audio.Sound(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->Length(), 0.02) << name;
        EXPECT_LT(clip->Length(), 1.0) << name;
    }
}

TEST_P(AudioPlayerTest, PlayersOutliveTheAudioSystemQuietly) {
    auto* p = NewPlayer();
    p->SetClip(audio.Sound("bomb"));
    p->SetLoop(true);
    p->Play();
    {
        // A newer system takes over; the player moves to it at its next start.
        AudioSystem other{{.openDevice = false}};
        EXPECT_EQ(AudioSystem::Current(), &other);
        p->Play();
        EXPECT_TRUE(p->IsPlaying());
        EXPECT_EQ(other.ChannelCount(), 1);
    }
    // It went while lending a channel: the player plays on, and back on the older system.
    EXPECT_EQ(AudioSystem::Current(), &audio);
    eng.RunFrames(10);
    EXPECT_TRUE(p->IsPlaying());
    p->SetLoop(false);
    p->Play();
    EXPECT_TRUE(p->IsPlaying());
    eng.RunFrames(FramesFor(p->Clip()->Length()));
    EXPECT_FALSE(p->IsPlaying());
}

TEST(AudioPlayerWithoutSystem, KeepsItsStateAndTimeline) {
    ASSERT_EQ(AudioSystem::Current(), nullptr);
    Engine eng({.manualClock = true});
    auto* p = SceneObject::Create("Player")->Attach<AudioPlayer>();
    p->SetClip(std::make_shared<AudioClip>("tick", 0.1));
    p->PlayDelayed(0.05f);
    eng.RunFrames(3);
    EXPECT_FALSE(p->IsWaitingToStart());
    eng.RunFrames(5);
    EXPECT_TRUE(p->IsPlaying());
    eng.RunFrames(1);
    EXPECT_FALSE(p->IsPlaying());
}

}  // namespace
}  // namespace engine

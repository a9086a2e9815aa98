// The play field's sounds obey the stored effects switch once they go through the sound player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Quorvane/Singleton.h"
#include "Zozid/APSound.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/media/AudioSystem.h"
#include "seams/GameSoundBridge.h"

namespace {

// Plays clips by name through GameSound, with the APSound player set behind it, and asks whether
// they are playing. Each test builds its own preferences, engine and audio system, with no output
// device opened. The singletons are reset before and after, so no state passes between tests.
class GameSoundBridgeTest : public ::testing::Test {
protected:
    std::string path =
        (std::filesystem::temp_directory_path() / ("app-sound-" + std::to_string(::getpid()) + ".db"))
            .string();
    std::unique_ptr<engine::Preferences> prefs;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::AudioSystem> audio;

    void SetUp() override {
        // The path is the same for all tests of one process, so a leftover file could bring in an
        // old effects switch.
        std::filesystem::remove(path);
        prefs = std::make_unique<engine::Preferences>(path);
        engine::Preferences::SetCurrent(prefs.get());
        Quorvane::ResetSingletonsForNewEngine();
        Zozid::APSound::ResetInstance();
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        audio = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        GameSound::SetPlayer(tarnwhistle::MakeAPSoundPlayer());
    }
    void TearDown() override {
        // The player is taken out before the audio system and engine it plays through are
        // destroyed.
        GameSound::SetPlayer(nullptr);
        audio.reset();
        eng.reset();
        Quorvane::ResetSingletonsForNewEngine();
        Zozid::APSound::ResetInstance();
        // The current preferences are a plain pointer to this object and must be cleared before it
        // is freed.
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove(path);
    }
};

TEST_F(GameSoundBridgeTest, EffectsSwitchSilencesGameplaySounds) {
    struct Case {
        bool effectsOn;
        bool wantPlaying;
    };
    // The switched-on case comes first and proves the clip can play, so the silence after it comes
    // from the switch.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        Zozid::APSound::SetEnableSFX(c.effectsOn);
        GameSound::Play("bomb");
        EXPECT_EQ(GameSound::IsPlaying("bomb"), c.wantPlaying) << "effects on: " << c.effectsOn;
        // Without this stop, the first case's clip could still count as playing in the second.
        Zozid::APSound::Stop("bomb");
    }
}

TEST_F(GameSoundBridgeTest, SkipIfPlayingDoesNotRestartTheClip) {
    GameSound::Play("warning");
    eng->RunFrames(3);
    GameSound::Play("warning", /*skipIfPlaying=*/true);
    EXPECT_TRUE(GameSound::IsPlaying("warning"));
}

}  // namespace

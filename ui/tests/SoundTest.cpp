// The sound player's stored switches and what they allow.
#include "UiFrameworkTestUtil.h"
#include "engine/media/AudioPlayer.h"
#include "engine/media/AudioSystem.h"

namespace uifw {
namespace {

// Adds nothing to the fixture. Every test here starts with an empty preference file and a dropped
// player instance, because the fixture's SetUp removes the file and resets APSound.
class SoundTest : public FrameworkFixture {};

TEST_F(SoundTest, StoredSwitchesAreOnOnlyForOneOrWhenMissing) {
    struct Case {
        const char* name;
        std::optional<int> music, effects;
        bool musicOn, effectsOn;
    };
    // An empty optional leaves its key unwritten. The two switches are judged separately: with 1
    // and 2 stored, music is on and effects are off.
    const std::vector<Case> cases = {
        {"first start", std::nullopt, std::nullopt, true, true},
        {"both on", 1, 1, true, true},
        {"both off", 0, 0, false, false},
        {"2 counts as off", 1, 2, true, false},
        {"negative counts as off", -1, 1, false, true},
    };
    for (const auto& c : cases) {
        prefs->RemoveAllEntries();
        if (c.music) prefs->StoreInt(APSound::kMusicKey, *c.music);
        if (c.effects) prefs->StoreInt(APSound::kEffectsKey, *c.effects);
        // Must stay between the stores and the checks, so that the switches are read afresh for
        // this case and not carried over from the one before.
        APSound::ResetInstance();
        EXPECT_EQ(APSound::EnableBGM(), c.musicOn) << c.name;
        EXPECT_EQ(APSound::EnableSFX(), c.effectsOn) << c.name;
    }
    // A value stored as text is not the integer 1.
    prefs->RemoveAllEntries();
    prefs->StoreText(APSound::kEffectsKey, "1");
    APSound::ResetInstance();
    EXPECT_FALSE(APSound::EnableSFX());
}

TEST_F(SoundTest, SwitchesAreWrittenOnlyBySave) {
    APSound::SetEnableSFX(false);
    APSound::SetEnableBGM(false);
    EXPECT_FALSE(prefs->HasEntry(APSound::kMusicKey)) << "writing a switch does not store it";
    APSound::Save();
    // The fallback -7 differs from 0, so a key that was never written cannot pass for a stored
    // "off".
    EXPECT_EQ(prefs->IntValue(APSound::kMusicKey, -7), 0);
    EXPECT_EQ(prefs->IntValue(APSound::kEffectsKey, -7), 0);
    APSound::SetEnableSFX(true);
    APSound::SetEnableBGM(true);
    APSound::Save();
    EXPECT_EQ(prefs->IntValue(APSound::kMusicKey), 1);
    EXPECT_EQ(prefs->IntValue(APSound::kEffectsKey), 1);
}

TEST_F(SoundTest, EffectsSwitchGatesPlayAndMusicSwitchGatesMusic) {
    // No sound device is opened, so the test runs on machines without one; Play is still expected
    // to return a player.
    AudioSystem audio(AudioOptions{.openDevice = false});
    EXPECT_NE(APSound::Play("btn"), nullptr);
    APSound::SetEnableSFX(false);
    EXPECT_EQ(APSound::Play("btn"), nullptr);
    EXPECT_EQ(APSound::Play(0.7f, "poweruse", true, 1, false), nullptr);
    EXPECT_NE(APSound::PlayBGM("theme"), nullptr) << "music does not ask the effects switch";
    APSound::SetEnableBGM(false);
    EXPECT_EQ(APSound::PlayBGM("theme"), nullptr);
    APSound::SetEnableSFX(true);
    // Players are reused: a finished one is handed out again.
    Frame(2);
    // The baseline is taken after the earlier sounds. Five plays with a frame after each may add
    // one player at most; a new player per play would add five and fail.
    std::size_t pool = APSound::Instance()->Players().size();
    for (int i = 0; i < 5; ++i) {
        APSound::Play("btn");
        Frame();
    }
    EXPECT_LE(APSound::Instance()->Players().size(), pool + 1);
}

}  // namespace
}  // namespace uifw

// Headless pictures of the settings screens and the prompts (build/app_screens/settings_*.png): the
// settings popup, the pause popup over a running level, the quit question, the help screen, the
// update notice and the rating prompt.
#include <cmath>

#include "AppFixture.h"
#include "engine/media/Image.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/SettingPopups.h"

namespace apptest {
namespace {

using namespace tarnwhistle;

class SettingsScreensTest : public AppTest {
protected:
    SettingsScreensTest() : AppTest(true) {}
    void SetUp() override {
        AppTest::SetUp();
        Launch();
    }
    // Shows the popup over the play page, lets it settle, and takes the picture.
    engine::Image Shoot(const std::string& popup, std::any param, const std::string& file) {
        Zozid::APPopupManager::Show(popup, Page(), std::move(param));
        RunUntil([] {
            auto* top = Zozid::APPopupManager::CurrentPopup();
            return top && !top->IsPlayingAnimation();
        });
        Frames(10);
        return AppTest::Shoot(file);
    }
    // The middle of a level on the board behind the popup.
    void MidLevel() {
        Page()->StartLevel(Level(6));
        Frames(90);
        const float r = 62 * 3.14159265f / 180;
        Board()->Shoot({std::cos(r), std::sin(r), 0});
        Frames(40);
    }
};

TEST_F(SettingsScreensTest, Settings) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    engine::Image shot = Shoot("LevelSettingPopup", std::string("MainPage"), "settings_settings.png");
    ASSERT_FALSE(shot.Empty());
}

TEST_F(SettingsScreensTest, PauseOverARunningLevel) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    Page()->OnClickPuase();
    engine::Image shot = Shoot("PlaySettingPopup", {}, "settings_pause.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_TRUE(Board()->IsPaused());
}

TEST_F(SettingsScreensTest, Quit) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    Board()->OnPuaseGame();
    engine::Image shot = Shoot("QuitPopup", std::string("play"), "settings_quit.png");
    ASSERT_FALSE(shot.Empty());
}

TEST_F(SettingsScreensTest, Help) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    engine::Image shot = Shoot("HowToPlayPopup", {}, "settings_help.png");
    ASSERT_FALSE(shot.Empty());
}

TEST_F(SettingsScreensTest, Update) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    engine::Image shot = Shoot("UpdatePopup", {}, "settings_update.png");
    ASSERT_FALSE(shot.Empty());
}

TEST_F(SettingsScreensTest, Rating) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    MidLevel();
    engine::Image fun = Shoot("HavingFunPopup", {}, "settings_rating.png");
    ASSERT_FALSE(fun.Empty());
    Zozid::APPopupManager::CurrentPopup()->Hide("yes");
    Frames(5);
    engine::Image rate = Shoot("RatePopup", {}, "settings_rating_rate.png");
    ASSERT_FALSE(rate.Empty());
}

}  // namespace
}  // namespace apptest

// Headless pictures of the game's screens, for a person to look at (build/app_screens/): the
// loading scene, the play page in the middle of a level, the result popup with three stars and the
// revive popup. The test checks a few pixels of each.
#include <cmath>

#include "AppFixture.h"
#include "engine/media/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace apptest {
namespace {

class AppScreensTest : public AppTest {
protected:
    AppScreensTest() : AppTest(true) {}
};

TEST_F(AppScreensTest, LoadingScene) {
    Launch(30);  // half a second into loading: the bar about half full
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    auto* handler = engine::SceneObject::FindFirstOfKind<tarnwhistle::LoadingHandler>();
    ASSERT_NE(handler, nullptr);
    engine::Image shot = Shoot("loading.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_FALSE(handler->textTip->text().empty());
    EXPECT_GT(handler->progress->fillAmount(), 0.3f);
    EXPECT_LT(handler->progress->fillAmount(), 0.8f);
}

TEST_F(AppScreensTest, PlayPageMidLevel) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Quorvane::Wallet::Gain("coin", 380, "test");
    Page()->OnUpdateCoin();
    // Past the tutorial of level 1: level 6, one shot on its way.
    Page()->StartLevel(Level(6));
    Frames(90);
    const float r = 62 * 3.14159265f / 180;
    Board()->Shoot({std::cos(r), std::sin(r), 0});
    Frames(40);
    engine::Image shot = Shoot("play_page_mid_level.png");
    ASSERT_FALSE(shot.Empty());
    // The bottom strip is drawn: no empty band under the booster tray.
    const auto bottom = shot.At(shot.Width() / 2, shot.Height() - 20);
    EXPECT_GT(int(bottom.r) + bottom.g + bottom.b, 60);
}

TEST_F(AppScreensTest, ResultPopupWithThreeStars) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Root()->gameData->record().currentLevelIndex = 6;
    Page()->StartLevel(Level(7));
    Frames(30);
    Board()->OnGameResult.Invoke(true, 3);
    auto* popup = Popup<tarnwhistle::ResultPopup>();
    ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation && !popup->IsPlayingAnimation(); }, 600));
    Frames(40);
    engine::Image shot = Shoot("result_three_stars.png");
    ASSERT_FALSE(shot.Empty());
    const auto corner = shot.At(8, 8);
    EXPECT_LT(int(corner.r) + corner.g + corner.b, 200) << "the curtain darkens the page";
}

TEST_F(AppScreensTest, RevivePopup) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    prefs->StoreInt(tarnwhistle::RevivalPopup::FIRST_REVIVAL, 1);
    Quorvane::Wallet::Gain("coin", 60, "test");
    Page()->StartLevel(Level(5));
    Frames(30);
    Board()->OnGameResult.Invoke(false, 0);
    auto* popup = Popup<tarnwhistle::RevivalPopup>();
    ASSERT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }, 120));
    Frames(10);
    engine::Image shot = Shoot("revive.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_TRUE(popup->btnVideo->IsLiveSelf());
}

}  // namespace
}  // namespace apptest

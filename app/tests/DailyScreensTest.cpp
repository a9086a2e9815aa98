// Headless pictures of the daily rewards (build/app_screens/daily_*.png): the seven-day week in its
// fourth step, the same week just claimed, the closed gift boxes and an opened one; and the coin of
// a claim in flight over the popup (build/app_screens/coins_over_popup.png).
#include "AppFixture.h"
#include "Zozid/RubyItem.h"
#include "engine/media/Camera.h"
#include "engine/media/Image.h"
#include "engine/media/SpriteView.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/DailyRewardPopup.h"

namespace apptest {
namespace {

using tarnwhistle::Daily7RewardPopup;
using tarnwhistle::DailyRewardPopup;

// Runs the app with a window, opens a daily popup by name through Open, drives it by its own click
// handlers and saves pictures on the way. A few pixels, texts and live flags are then checked
// against what the stored count and the wallet should produce. Launch comes first in each test,
// and the stored state is set before the popup opens. Without an open window the tests skip.
class DailyScreensTest : public AppTest {
protected:
    DailyScreensTest() : AppTest(true) {}
    void TearDown() override {
        // The hook is static and would outlive the test that set it, so it is emptied for the next
        // one.
        DailyRewardPopup::randomRange = {};
        AppTest::TearDown();
    }
    template <class P>
    P* Open(const char* name) {
        EXPECT_TRUE(Zozid::APPopupManager::Show(name, Zozid::APPageManager::CurrentPage()));
        P* p = Popup<P>();
        EXPECT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
        Frames(70);
        return p;
    }
};

TEST_F(DailyScreensTest, SevenDayWeek) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    // Three rewards taken makes the fourth day current, which is index 3 in dayText and checkObj
    // below.
    prefs->StoreInt(Daily7RewardPopup::REWARD_GET_COUNT, 3);
    Quorvane::Wallet::Gain("coin", 245, "test");
    auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
    engine::Image shot = Shoot("daily_seven_day.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(p->dayText[3]->text(), "今日");
    const auto corner = shot.At(8, 8);
    // The three channels are summed, so 200 means an average below 67 for each.
    EXPECT_LT(int(corner.r) + corner.g + corner.b, 200) << "the curtain darkens the page";

    p->OnClickClaim();
    Frames(30);
    Shoot("daily_seven_day_claimed.png");
    EXPECT_TRUE(p->checkObj[3]->IsLiveSelf());
}

TEST_F(DailyScreensTest, TheClaimedCoinFliesOverThePopup) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    prefs->StoreInt(Daily7RewardPopup::REWARD_GET_COUNT, 3);
    auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
    p->OnClickClaim();
    Frames(12);
    auto* coin = engine::SceneObject::FindFirstOfKind<Zozid::RubyItem>();
    ASSERT_NE(coin, nullptr) << "a coin is in flight";
    engine::Image shot = Shoot("coins_over_popup.png");
    ASSERT_FALSE(shot.Empty());
    // The coin's golden middle shows where it flies, and without the coin the popup shows there.
    const engine::Vec3 at = engine::Camera::Main()->ScreenFromWorld(coin->GetObject()->Position());
    // Screen y counts up from the bottom but image rows count down from the top: in an image 1000
    // high, y 300 reads row 699. The point is fixed once, so both pictures are sampled at the same
    // spot.
    auto pixel = [&](const engine::Image& img) {
        return img.At(static_cast<int>(at.x), img.Height() - 1 - static_cast<int>(at.y));
    };
    const auto gold = pixel(shot);
    EXPECT_GT(gold.r, 200);
    EXPECT_GT(gold.g, 130);
    EXPECT_LT(gold.b, 90) << int(gold.r) << "," << int(gold.g) << "," << int(gold.b);
    // Only the sprite is switched off, and one frame must run before the capture shows the popup
    // without it.
    coin->Attached<engine::SpriteView>()->SetEnabled(false);
    Frames(1);
    const auto under = pixel(window->CaptureFrame());
    // Channel differences are added up: 230,160,50 against 200,130,40 gives 70, too close to count
    // as a different picture.
    EXPECT_GT(
        std::abs(int(under.r) - gold.r) + std::abs(int(under.g) - gold.g) + std::abs(int(under.b) - gold.b),
        90)
        << "the popup under the coin: " << int(under.r) << "," << int(under.g) << "," << int(under.b);
    coin->Attached<engine::SpriteView>()->SetEnabled(true);
}

TEST_F(DailyScreensTest, GiftBoxes) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Quorvane::Wallet::Gain("coin", 120, "test");
    // Fixes the draw so the reward text is the same on each run: a range ending at 100 yields 10,
    // any other its low end.
    DailyRewardPopup::randomRange = [](int lo, int hi) { return hi == 100 ? 10 : lo; };
    auto* p = Open<DailyRewardPopup>("DailyRewardPopup");
    Shoot("daily_gift_boxes.png");
    p->OnClickBox(p->boxRects[2].Get());
    Frames(20);
    Shoot("daily_gift_opening.png");
    Frames(60);
    engine::Image shot = Shoot("daily_gift_opened.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(p->textCoinReward->text(), "45 coins");
    EXPECT_TRUE(p->goReward->IsLiveSelf());
}

}  // namespace
}  // namespace apptest

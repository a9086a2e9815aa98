// Headless pictures of the daily rewards (build/app_screens/daily_*.png): the seven-day week in its
// fourth step, the same week just claimed, the closed gift boxes and an opened one.
#include "AppFixture.h"
#include "engine/media/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/DailyRewardPopup.h"

namespace apptest {
namespace {

using tarnwhistle::Daily7RewardPopup;
using tarnwhistle::DailyRewardPopup;

class DailyScreensTest : public AppTest {
protected:
    DailyScreensTest() : AppTest(true) {}
    void TearDown() override {
        DailyRewardPopup::randomRange = {};
        AppTest::TearDown();
    }
    engine::Image Shoot(const std::string& file) {
        std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "app_screens";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / file).string();
        std::filesystem::remove(path);
        window->RequestScreenshot(path);
        Frames(1);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return window->CaptureFrame();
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
    prefs->StoreInt(Daily7RewardPopup::REWARD_GET_COUNT, 3);
    Quorvane::Wallet::Gain("coin", 245, "test");
    auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
    engine::Image shot = Shoot("daily_seven_day.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(p->dayText[3]->text(), "今日");
    const auto corner = shot.At(8, 8);
    EXPECT_LT(int(corner.r) + corner.g + corner.b, 200) << "the curtain darkens the page";

    p->OnClickClaim();
    Frames(30);
    Shoot("daily_seven_day_claimed.png");
    EXPECT_TRUE(p->checkObj[3]->IsLiveSelf());
}

TEST_F(DailyScreensTest, GiftBoxes) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Quorvane::Wallet::Gain("coin", 120, "test");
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

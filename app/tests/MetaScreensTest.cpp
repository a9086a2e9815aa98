// Headless pictures of the daily mission and the ball-skin collection for a person to look at
// (build/app_screens/mission_*.png, skins_*.png). Each checks a few facts of what it shows.
#include <cstdlib>
#include <ctime>

#include "AppFixture.h"
#include "Zozid/APOverlayManager.h"
#include "data/Contracts.h"
#include "engine/media/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace apptest {
namespace {

using tarnwhistle::MissionPopup;

// Fixes what would otherwise differ between runs, namely the time zone, the clock and the index
// drawn for the mission, so that texts and pictures come out the same. Show and CloseAll wait for
// the popup animations, so each picture is taken at rest.
class MetaScreensTest : public AppTest {
protected:
    MetaScreensTest() : AppTest(true) {}
    // The countdown depends on local time, so the zone is set to UTC. The tzset call makes the C
    // library take over the changed variable.
    void SetUp() override {
        AppTest::SetUp();
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        MissionPopup::drawIndex = [](int) { return 0; };
    }
    // The draw hook and the star count are static and the zone belongs to the process, so all of
    // them are put back for the next test.
    void TearDown() override {
        MissionPopup::drawIndex = nullptr;
        tarnwhistle::Director::totalStarCount = 0;
        AppTest::TearDown();
        ::unsetenv("TZ");
        ::tzset();
    }
    template <class P>
    void Show(const std::string& name, std::any param = {}) {
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Zozid::APPopupManager::Show(name, Page(), std::move(param)));
        auto* p = Popup<P>();
        ASSERT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
        Frames(20);
    }
    void CloseAll() {
        // Hiding the top popup can bring up another one beneath it, so this repeats until none is
        // current.
        while (auto* p = Zozid::APPopupManager::CurrentPopup()) {
            p->Hide();
            RunUntil([&] { return !p->IsShowing() && !p->IsPlayingAnimation(); }, 120);
            Frames(2);
        }
    }
    void AtLevel45() {
        Launch();
        // The index is zero-based, so 44 stands for level 45, the level started below.
        Root()->gameData->record().currentLevelIndex = 44;
        prefs->StoreInt(MissionPopup::SHOW_DAILY_MISSION_KEY, 1);
        clock.SetSeconds(1715331600);  // 2024-05-10 09:00:00 UTC
        Quorvane::Wallet::Gain("coin", 260, "test");
        // The coins are added after the page is up, so its label is refreshed by hand.
        Page()->OnUpdateCoin();
        Page()->StartLevel(Level(45));
        Frames(60);
    }
};

TEST_F(MetaScreensTest, DailyMission) {
    AtLevel45();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Show<tarnwhistle::MissionTutorialPopup>(tarnwhistle::MissionTutorialPopup::kName);
    ASSERT_FALSE(Shoot("mission_tutorial.png").Empty());
    CloseAll();

    Show<MissionPopup>(MissionPopup::kName);
    ASSERT_NE(Popup<MissionPopup>(), nullptr);
    // The sum of the three channels runs from 0 to 3, so 1.5 divides light text from dark.
    const engine::Color onWell = Popup<MissionPopup>()->textMissionCount->color();
    EXPECT_GT(onWell.r + onWell.g + onWell.b, 1.5f) << "0/30: the count is light on the dark well";
    CloseAll();
    // The count is stored while the popup is closed and read when it is shown again. 18 of 30 is
    // 60 percent, so the fill has passed the middle, where the count stands.
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 18);
    Show<MissionPopup>(MissionPopup::kName);
    auto* p = Popup<MissionPopup>();
    EXPECT_EQ(p->textMissionCount->text(), "18/30");
    // From 09:00 to midnight are 15 hours, and the label stands one second below that.
    EXPECT_EQ(p->textTime->text(), "Time left: 14:59:59");
    const engine::Color pastHalf = p->textMissionCount->color();
    EXPECT_LT(pastHalf.r + pastHalf.g + pastHalf.b, 1.5f) << "18/30: the fill lies under the count";
    ASSERT_FALSE(Shoot("mission_progress.png").Empty());
    CloseAll();

    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
    Show<MissionPopup>(MissionPopup::kName);
    // The pointer from the earlier Show is used again, which relies on the popup object being kept
    // and reused between showings.
    EXPECT_EQ(p->state, MissionPopup::STATE::CANREWARD);
    ASSERT_FALSE(Shoot("mission_claim.png").Empty());
    const engine::Color onFull = p->textMissionCount->color();
    EXPECT_LT(onFull.r + onFull.g + onFull.b, 1.5f) << "the count on the full yellow bar is dark";
    p->OnClickClaim();
    ASSERT_TRUE(RunUntil([&] { return !p->IsShowing(); }, 300));
    CloseAll();

    // The clock is still on the same day, so the claimed mission shows as complete and does not
    // start anew.
    Show<MissionPopup>(MissionPopup::kName);
    EXPECT_EQ(p->state, MissionPopup::STATE::COMPLETEMISSION);
    ASSERT_FALSE(Shoot("mission_complete.png").Empty());
    CloseAll();
}

TEST_F(MetaScreensTest, DailyMissionBannerOverTheResult) {
    AtLevel45();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Show<MissionPopup>(MissionPopup::kName);
    CloseAll();
    // Stored after the first showing has closed, so that nothing the popup writes on opening can
    // replace the count.
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
    // Reports a win with three stars directly, without playing the level.
    Board()->OnGameResult.Invoke(true, 3);
    auto* result = Popup<tarnwhistle::ResultPopup>();
    ASSERT_TRUE(RunUntil([&] { return !result->isAnimation && !result->IsPlayingAnimation(); }, 600));
    Frames(40);
    auto* banner = Zozid::APOverlayManager::Find(tarnwhistle::MissionOverlay::kName);
    // The overlay lookup can give null, so the pointer is tested before its state.
    ASSERT_TRUE(banner && banner->IsActive());
    ASSERT_FALSE(Shoot("mission_banner.png").Empty());
}

TEST_F(MetaScreensTest, SkinCollection) {
    Launch();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Quorvane::Wallet::Gain("coin", 860, "test");
    Page()->OnUpdateCoin();
    Page()->StartLevel(Level(6));
    Frames(60);
    auto& quests = Root()->starQuest->quests;
    for (auto& q : quests) {
        // The sprite name is optional. A quest without one becomes an empty string and matches
        // none of the three names.
        const std::string s = q->spriteName.value_or("");
        if (s == "ball_sun" || s == "ball_candy" || s == "ball_xmas") q->record().isGet = true;
    }
    prefs->StoreText(tarnwhistle::kSelectBallKey, "ball_candy");
    tarnwhistle::Director::totalStarCount = 52;
    // The parameter is an any that holds a std::string, unlike the default of Show, which is an
    // any without a value.
    Show<tarnwhistle::StarQuestPopup>(tarnwhistle::StarQuestPopup::kName, std::any(std::string()));
    auto* grid = Popup<tarnwhistle::StarQuestPopup>();
    EXPECT_EQ(grid->textStar->text(), "52");
    ASSERT_FALSE(Shoot("skins_grid.png").Empty());
    CloseAll();

    // The introduction, then the grid opening on the reachable watermelon ball with its reward.
    Show<tarnwhistle::StarQuestTutorialPopup>(tarnwhistle::StarQuestTutorialPopup::kName);
    ASSERT_FALSE(Shoot("skins_tutorial.png").Empty());
    Popup<tarnwhistle::StarQuestTutorialPopup>()->OnClickQuest();
    auto* reward = Popup<tarnwhistle::StarQuestRewardPopup>();
    // The reward popup opens on top of the grid, so the wait needs it to be current as well as
    // finished with its animation.
    ASSERT_TRUE(RunUntil(
        [&] {
            return Current() == tarnwhistle::StarQuestRewardPopup::kName && !reward->IsPlayingAnimation();
        },
        200));
    Frames(20);
    ASSERT_FALSE(Shoot("skins_reward.png").Empty());
    reward->OnClickUse();
    ASSERT_TRUE(RunUntil([&] { return Current() == tarnwhistle::StarQuestPopup::kName; }, 120));
    // The selection was ball_candy before, so the changed value proves that the use button stored
    // the new ball.
    EXPECT_EQ(prefs->TextValue(tarnwhistle::kSelectBallKey, ""), "ball_watermelon");
    CloseAll();
    EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace apptest

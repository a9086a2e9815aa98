// One walk through the game as a player meets it, on the real screens and the real start-up chain:
// a fresh install from the loading scene into its first level, the pause popup, home with the
// seven-day reward, the level list, settings and help, the store, the ball-skin collection, the
// daily mission once it unlocks, the quit question, and a lost level with its revive and result
// popups. Each stop leaves a picture in build/app_screens/walk_NN_*.png for a person to look at;
// the walk itself checks that every screen it asks for is the one on top and that nothing logs a
// warning or an error on the way.
#include <cmath>

#include "AppFixture.h"
#include "engine/media/Image.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/LevelPage.h"
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/SettingPopups.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace apptest {
namespace {

using tarnwhistle::MainPage;
using Zozid::APPageManager;
using Zozid::APPopupManager;

class ScreenWalkTest : public AppTest {
protected:
    ScreenWalkTest() : AppTest(true) {}

    std::string PageName() const {
        auto* p = APPageManager::CurrentPage();
        return p ? p->GetObject()->Name() : "";
    }
    // Until no page changes and the top popup, if any, has finished its animation.
    bool Settle() {
        return RunUntil([] {
            Zozid::APPopupHandler* top = APPopupManager::CurrentPopup();
            return !APPageManager::IsPlayingTransition() && (!top || !top->IsPlayingAnimation());
        });
    }
    // The loading scene has no screen managers to wait for.
    void Shot(const std::string& name, bool settle = true) {
        if (settle) {
            ASSERT_TRUE(Settle()) << name;
            Frames(20);  // let counters and glows come to rest
        }
        char file[96];
        std::snprintf(file, sizeof file, "walk_%02d_%s.png", ++shots_, name.c_str());
        Shoot(file);
    }
    template <class T>
    T* Top(const char* name) {
        EXPECT_TRUE(RunUntil([&] { return Current() == name; }))
            << "waiting for " << name << ", top is " << Current();
        Settle();
        return Popup<T>();
    }
    void UntilClosed() {
        EXPECT_TRUE(RunUntil([&] { return Current().empty(); })) << "still open: " << Current();
        Settle();
    }
    MainPage* Main() const { return engine::SceneObject::FindFirstOfKind<MainPage>(true); }

    int shots_ = 0;
};

TEST_F(ScreenWalkTest, EveryScreenOnOnePlayersWay) {
    Launch(30);
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Shot("loading", false);
    RunUntilFirstPage();

    // A fresh install opens its first level; the tutorial hand shows the way.
    ASSERT_EQ(PageName(), "PlayPage");
    Frames(60);
    Shot("first_level");

    // A level past the tutorials; pause, then home: the first visit of the main page offers the
    // seven-day reward.
    Page()->StartLevel(Level(6));
    Frames(90);
    Page()->OnClickPuase();
    auto* pause = Top<tarnwhistle::PlaySettingPopup>("PlaySettingPopup");
    ASSERT_NE(pause, nullptr);
    Shot("pause");
    pause->OnClickHome();
    if (Current() == "QuitPopup" || RunUntil([&] { return Current() == "QuitPopup"; }, 30)) {
        auto* quit = Top<tarnwhistle::QuitPopup>("QuitPopup");
        Shot("leave_level_question");
        quit->OnClickYes();
    }
    ASSERT_TRUE(RunUntil([&] { return PageName() == "MainPage"; }));
    auto* daily = Top<tarnwhistle::Daily7RewardPopup>("Daily7RewardPopup");
    ASSERT_NE(daily, nullptr);
    Shot("seven_day_reward");
    daily->OnClickClaim();
    UntilClosed();
    Shot("main_page");

    // The level list, and back home.
    Main()->OnClickLevelPage();
    ASSERT_TRUE(RunUntil([&] { return PageName() == "LevelPage"; }));
    Shot("level_list");
    engine::SceneObject::FindFirstOfKind<tarnwhistle::LevelPage>(true)->OnClickBack();
    ASSERT_TRUE(RunUntil([&] { return PageName() == "MainPage"; }));
    Settle();

    // Settings, and help from there.
    Main()->OnClickSetting();
    auto* settings = Top<tarnwhistle::LevelSettingPopup>("LevelSettingPopup");
    ASSERT_NE(settings, nullptr);
    Shot("settings");
    settings->OnClickHelp();
    auto* help = Top<tarnwhistle::HowToPlayPopup>("HowToPlayPopup");
    ASSERT_NE(help, nullptr);
    Shot("help");
    help->OnClickClose();
    UntilClosed();

    // The store and the ball-skin collection.
    Main()->OnClickStore();
    auto* store = Top<tarnwhistle::StorePopup>("StorePopup");
    ASSERT_NE(store, nullptr);
    Shot("store");
    store->OnClickClose();
    UntilClosed();
    Main()->OnClickStarQuest();
    auto* skins = Top<tarnwhistle::StarQuestPopup>("StarQuestPopup");
    ASSERT_NE(skins, nullptr);
    Shot("ball_skins");
    skins->OnClickClose();
    UntilClosed();

    // Far enough into the game the daily mission unlocks: its introduction, then the mission.
    Root()->gameData->record().currentLevelIndex = 50;
    Main()->OnClickLevelPage();
    ASSERT_TRUE(RunUntil([&] { return PageName() == "LevelPage"; }));
    Settle();
    engine::SceneObject::FindFirstOfKind<tarnwhistle::LevelPage>(true)->OnClickBack();
    auto* intro = Top<tarnwhistle::MissionTutorialPopup>("MissionTutorialPopup");
    ASSERT_NE(intro, nullptr);
    Shot("mission_introduction");
    intro->OnClickMission();
    auto* mission = Top<tarnwhistle::MissionPopup>("MissionPopup");
    ASSERT_NE(mission, nullptr);
    Shot("daily_mission");
    mission->OnClickClose();
    UntilClosed();
    Shot("main_page_with_mission");

    // The back key on the main page asks whether to quit; "no" stays.
    Main()->OnEscape();
    auto* quit = Top<tarnwhistle::QuitPopup>("QuitPopup");
    ASSERT_NE(quit, nullptr);
    Shot("quit_question");
    quit->OnClickNo();
    UntilClosed();

    // Play, lose: the revive offer, then the result of a lost level.
    Main()->OnClickPlay();
    ASSERT_TRUE(RunUntil([&] { return PageName() == "PlayPage"; }));
    Settle();
    Frames(60);
    const float r = 70 * 3.14159265f / 180;
    Board()->Shoot({std::cos(r), std::sin(r), 0});
    Frames(40);
    Shot("playing");
    Board()->OnGameResult.Invoke(false, 0);
    auto* revive = Top<tarnwhistle::RevivalPopup>("RevivalPopup");
    ASSERT_NE(revive, nullptr);
    Shot("revive");
    revive->OnClickClose();
    auto* result = Top<tarnwhistle::ResultPopup>("ResultPopup");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !result->isAnimation; }));
    Shot("level_failed");

    EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace apptest

// The main page (its popup chain on each entry, the level and star texts, the guards of its
// buttons and back key) and the pack reward popup (paid once per showing, whichever way).
#include <functional>

#include "AppFixture.h"
#include "UiKit.h"
#include "Zozid/BackKey.h"
#include "engine/media/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/PackageClearPopup.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/SimulatedAdManager.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace apptest {
namespace {

using tarnwhistle::HomeHooks;
using tarnwhistle::MainPage;
using tarnwhistle::PackageClearPopup;
using Zozid::APPageManager;
using Zozid::APPopupManager;

// A popup of another screen family, as this test scripts it: it opens at once and closes when
// the test says so. Every opening is written to the journal.
inline std::vector<std::string> opened;
class ScriptedPopup : public Zozid::APPopupHandler {
public:
    void OnWillEnter(const std::any&) override { opened.push_back(GetObject()->Name()); }
};

class HomeTest : public AppTest {
protected:
    explicit HomeTest(bool withWindow = false) : AppTest(withWindow) {}
    void SetUp() override {
        AppTest::SetUp();
        opened.clear();
        tarnwhistle::SimulatedAdManager::fill = true;
        Launch();
        // The chain's questions are the test's to answer, not the real features'.
        HomeHooks::Reset();
        // The popups of the other screen families, registered beside the game's own.
        engine::SceneObject* extra = engine::SceneObject::Create("ScriptedPopups");
        extra->SetLive(false);
        for (const char* name :
             {MainPage::kUpdatePopup, MainPage::kDaily7RewardPopup, MainPage::kMissionTutorialPopup,
              MainPage::kMissionPopup, MainPage::kQuitPopup}) {
            // A real one of the name steps aside, so the test scripts when each closes.
            if (Zozid::APPopupHandler* real = APPopupManager::Find(name))
                engine::SceneObject::DestroyNow(real->GetObject());
            tarnwhistle::ui::ScreenObject(extra, name, 30)->Attach<ScriptedPopup>();
        }
        extra->Attach<APPopupManager>();
        extra->SetLive(true);
    }
    void TearDown() override {
        HomeHooks::Reset();
        tarnwhistle::SimulatedAdManager::fill = true;
        Zozid::BackKey::SetSource({});
        AppTest::TearDown();
    }
    MainPage* Main() const { return engine::SceneObject::FindFirstOfKind<MainPage>(true); }
    // Changes to a page and lets its entry finish.
    void Enter(const std::string& page, std::any param = {}) {
        APPageManager::Change(page, std::move(param));
        ASSERT_TRUE(RunUntil([&] {
            auto* p = APPageManager::CurrentPage();
            return p && p->GetObject()->Name() == page && !APPageManager::IsPlayingTransition();
        }));
        Frames(1);
    }
    // The main page entered again from the play page.
    void EnterMainAgain() {
        if (APPageManager::CurrentPage() && APPageManager::CurrentPage()->GetObject()->Name() == "MainPage")
            Enter("PlayPage", Level(1));
        Enter("MainPage");
    }
    void CloseTop() {
        auto* top = APPopupManager::CurrentPopup();
        ASSERT_NE(top, nullptr);
        top->Hide();
        Frames(2);
    }
};

TEST_F(HomeTest, ThePopupChainRunsOnEachEntryAndWaitsForEachClose) {
    struct Case {
        const char* what;
        bool update, daily;
        int levelIndex;
        bool missionSeen;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {"first entry after a fresh install", false, true, 3, false, {"Daily7RewardPopup"}},
        {"after an update", true, true, 12, false, {"UpdatePopup", "Daily7RewardPopup"}},
        {"same day, reward taken", false, false, 60, true, {}},
        {"the mission is introduced at 44",
         false,
         false,
         44,
         false,
         {"MissionTutorialPopup", "MissionPopup"}},
        {"not before 44", false, false, 43, false, {}},
        {"everything at once",
         true,
         true,
         80,
         false,
         {"UpdatePopup", "Daily7RewardPopup", "MissionTutorialPopup", "MissionPopup"}},
    };
    bool missionOpen = false;
    int asks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeHooks::checkUpdatePopup = [&] { return ++asks, c.update; };
        HomeHooks::isGetDailyReward = [&] { return c.daily; };
        HomeHooks::isMissionOpen = [&] { return missionOpen; };
        HomeHooks::missionComplete = [] { return 0; };
        missionOpen = false;
        Root()->gameData->record().currentLevelIndex = c.levelIndex;
        if (c.missionSeen)
            prefs->StoreInt(MainPage::SHOW_DAILY_MISSION_KEY, 1);
        else
            prefs->RemoveEntry(MainPage::SHOW_DAILY_MISSION_KEY);
        opened.clear();
        asks = 0;
        EnterMainAgain();
        EXPECT_EQ(asks, 1) << "each condition is asked once per entry";
        for (std::size_t i = 0; i < c.chain.size(); ++i) {
            ASSERT_EQ(Current(), c.chain[i]);
            Frames(30);
            EXPECT_EQ(APPopupManager::Stack().size(), 1u) << "the next waits for this one to close";
            EXPECT_TRUE(Main()->ChainRunning());
            // The introduction unlocks the mission: its close shows the mission button.
            if (c.chain[i] == "MissionTutorialPopup") missionOpen = true;
            CloseTop();
            if (c.chain[i] == "MissionTutorialPopup") {
                EXPECT_TRUE(Main()->dailyMissionBtn->GetObject()->IsLive());
            }
        }
        Frames(2);
        EXPECT_EQ(opened, c.chain);
        EXPECT_EQ(Current(), "");
        EXPECT_FALSE(Main()->ChainRunning());
    }
    EXPECT_EQ(Problems(), "");
}

TEST_F(HomeTest, LeavingThePageEndsTheChainAndTheNextEntryAsksAgain) {
    HomeHooks::checkUpdatePopup = [] { return true; };
    HomeHooks::isGetDailyReward = [] { return true; };
    EnterMainAgain();
    ASSERT_EQ(Current(), "UpdatePopup");
    Enter("PlayPage", Level(1));
    CloseTop();
    Frames(30);
    EXPECT_EQ(opened, (std::vector<std::string>{"UpdatePopup"})) << "the chain stopped with the page";
    EXPECT_FALSE(Main()->ChainRunning() && Main()->GetObject()->IsLive());
    Enter("MainPage");
    EXPECT_EQ(Current(), "UpdatePopup");
    CloseTop();
    EXPECT_EQ(Current(), "Daily7RewardPopup");
    CloseTop();
    EXPECT_EQ(opened, (std::vector<std::string>{"UpdatePopup", "UpdatePopup", "Daily7RewardPopup"}));
}

TEST_F(HomeTest, TheVeryFirstRunMarksTheUpdateNoticeSeenWithoutShowingIt) {
    Close();
    std::filesystem::remove(Dir() / "prefs.sqlite");
    int asks = 0;
    bool seen = false;
    // The update popup's own rule: due once, and asking marks it seen.
    HomeHooks::checkUpdatePopup = [&] {
        ++asks;
        const bool due = !seen;
        seen = true;
        return due;
    };
    Launch();
    EXPECT_EQ(APPageManager::CurrentPage()->GetObject()->Name(), "PlayPage");
    EXPECT_EQ(asks, 1);
    Close();
    HomeHooks::isGetDailyReward = [] { return false; };
    Launch();
    EXPECT_EQ(APPageManager::CurrentPage(), Main());
    Frames(2);
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(Current(), "") << "a fresh install never sees the notice";
}

TEST_F(HomeTest, TheLevelTextAndThePlayButtonKeepToTheLastLevelOnceAllAreCleared) {
    const int count = static_cast<int>(Root()->pack->levels.size());
    struct Case {
        int levelIndex;
        int shown;  // the level number on the button and the one it opens
    };
    for (const Case c :
         {Case{0, 1}, Case{6, 7}, Case{count - 1, count}, Case{count, count}, Case{count + 40, count}}) {
        SCOPED_TRACE(c.levelIndex);
        Root()->gameData->record().currentLevelIndex = c.levelIndex;
        EnterMainAgain();
        EXPECT_EQ(Main()->textLevelInfo->text(), "关卡-" + std::to_string(c.shown));
        Main()->OnClickPlay();
        ASSERT_TRUE(RunUntil(
            [&] { return APPageManager::CurrentPage() == Page() && !APPageManager::IsPlayingTransition(); }));
        ASSERT_NE(Page()->currentLevelData(), nullptr);
        EXPECT_EQ(Page()->currentLevelData()->index + 1, c.shown);
    }
}

TEST_F(HomeTest, TheStarProgressReadsTwoDigitsTowardTheNextStarSkin) {
    EXPECT_EQ(MainPage::StarProgressText(7, 30), "07/30");
    EXPECT_EQ(MainPage::StarProgressText(123, 0), "123/00");
    EXPECT_EQ(MainPage::StarProgressText(0, 5), "00/05");

    // From the data: the first star skin not owned is the target; none left gives 00.
    auto& quests = Root()->starQuest->quests;
    Data::StarQuestInfo* first = nullptr;
    for (auto& q : quests) {
        if (q->starCount > 0 && !first) {
            first = q.get();
            q->record().isGet = false;
        } else {
            q->record().isGet = true;
        }
    }
    ASSERT_NE(first, nullptr);
    first->starCount = 30;
    struct Case {
        int stars;
        bool owned;
        bool reachable;
        const char* text;
        const char* key;  // the collection's parameter
    };
    const Case cases[] = {
        {7, false, false, "07/30", ""}, {30, false, true, "30/30", "set"}, {123, true, false, "123/00", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tarnwhistle::Director::totalStarCount = c.stars;
        first->record().isGet = c.owned;
        HomeHooks::hasClearStarQuest = [&] { return c.reachable; };
        Main()->UpdateStarQuest();
        EXPECT_EQ(Main()->textStarQuest->text(), c.text);
        EXPECT_EQ(Main()->starQuestBtn->goShine->IsLiveSelf(), c.reachable);
        EXPECT_EQ(MainPage::ReachableStarQuestKey(),
                  std::string(c.key) == "set" ? first->key.value_or("") : "");
    }
}

TEST_F(HomeTest, TheBackKeyAndTheLevelListWaitForPopupsAndThePageEntry) {
    const auto pressBack = [&] { PressBack(2); };
    // While the page fades in, the back key does nothing.
    APPageManager::Change("MainPage");
    ASSERT_TRUE(RunUntil([&] { return APPageManager::CurrentPage() == Main(); }));
    ASSERT_TRUE(APPageManager::IsPlayingTransition());
    pressBack();
    EXPECT_EQ(Current(), "");
    ASSERT_TRUE(RunUntil([&] { return !APPageManager::IsPlayingTransition(); }));
    Frames(1);

    // On the page it asks whether to quit; with that popup open, neither the back key nor the
    // level-list button act on the page.
    pressBack();
    EXPECT_EQ(Current(), "QuitPopup");
    EXPECT_EQ(opened, (std::vector<std::string>{"QuitPopup"}));
    Main()->OnEscape();
    Main()->OnClickLevelPage();
    Frames(2);
    EXPECT_EQ(APPopupManager::Stack().size(), 1u);
    EXPECT_EQ(APPageManager::CurrentPage(), Main());
    EXPECT_FALSE(APPageManager::IsPlayingTransition());
    // The store has no such guard: it opens over the quit question.
    Main()->OnClickStore();
    Frames(2);
    EXPECT_EQ(Current(), "StorePopup");
    CloseTop();
    CloseTop();
    EXPECT_EQ(Current(), "");
}

TEST_F(HomeTest, TheEditorButtonIsOffOnEveryEntryAndItsClickOnlyMarksTheEditMode) {
    EnterMainAgain();
    EXPECT_FALSE(Main()->editorButton->IsLiveSelf());
    Main()->editorButton->SetLive(true);
    EnterMainAgain();
    EXPECT_FALSE(Main()->editorButton->IsLiveSelf());
    Main()->OnClickEdit();
    Frames(2);
    EXPECT_EQ(prefs->IntValue("EDIT_MODE"), 1);
    EXPECT_EQ(APPageManager::CurrentPage(), Main()) << "the editor is its own program mode";
    EXPECT_EQ(Problems(), "");
}

// A designer's program adds an edit page beside the main page: the editor button's click then
// enters it, and the page is handed the way to stop the ads.
class StandInEditPage : public Zozid::APPageHandler {
public:
    inline static std::function<void()> stopAds;
    inline static int entries = 0;
    void OnWillEnter(const std::any&) override {
        ++entries;
        if (stopAds) stopAds();
    }
};

class HomeWithEditorTest : public HomeTest {
protected:
    void SetUp() override {
        StandInEditPage::entries = 0;
        MainPage::addEditPage = [](engine::SceneObject* manager, std::function<void()> stopAds) {
            StandInEditPage::stopAds = std::move(stopAds);
            tarnwhistle::ui::ScreenObject(manager, "EditPage", 5)->Attach<StandInEditPage>();
        };
        HomeTest::SetUp();
    }
    void TearDown() override {
        MainPage::addEditPage = nullptr;
        StandInEditPage::stopAds = nullptr;
        HomeTest::TearDown();
    }
};

TEST_F(HomeWithEditorTest, TheEditorButtonEntersTheEditPageAndTheAdsStop) {
    EnterMainAgain();
    auto* ads = dynamic_cast<tarnwhistle::SimulatedAdManager*>(tarnwhistle::AdManager::Current());
    ASSERT_NE(ads, nullptr);
    tarnwhistle::AdManager::Run(1);
    ASSERT_NE(ads->RunMode(), 0);
    Main()->OnClickEdit();
    ASSERT_TRUE(RunUntil([] {
        auto* p = APPageManager::CurrentPage();
        return p && p->GetObject()->Name() == "EditPage" && !APPageManager::IsPlayingTransition();
    }));
    EXPECT_EQ(prefs->IntValue("EDIT_MODE"), 1);
    EXPECT_EQ(StandInEditPage::entries, 1);
    EXPECT_EQ(ads->RunMode(), 0);
    EXPECT_EQ(Problems(), "");
}

// ---------------------------------------------------------------- pack reward

class PackRewardTest : public HomeTest {
protected:
    explicit PackRewardTest(bool withWindow = false) : HomeTest(withWindow) {}
    Data::LevelData* FirstRewardLevel() const {
        for (auto& l : Root()->pack->levels)
            if (l->reward > 0) return l.get();
        return nullptr;
    }
    // Clears the first paying level on the play page: the popup shows with its stars.
    PackageClearPopup* ClearRewardLevel(int stars = 3) {
        Data::LevelData* level = FirstRewardLevel();
        EXPECT_NE(level, nullptr);
        if (!level) return nullptr;
        Root()->gameData->record().currentLevelIndex = level->index;
        BackToPlay(level);
        Page()->StartLevel(level);
        Frames(2);
        Board()->OnGameResult.Invoke(true, stars);
        Frames(2);
        return Popup<PackageClearPopup>();
    }
    // "close" leaves for the level list: the next clear starts on the play page again.
    void BackToPlay(Data::LevelData* level) {
        if (APPageManager::CurrentPage() == Page()) return;
        APPageManager::Change("PlayPage", level);
        EXPECT_TRUE(RunUntil([] { return !APPageManager::IsPlayingTransition(); }));
    }
    bool WaitForButtons(PackageClearPopup* p) {
        return RunUntil([&] { return !p->isAnimation && !p->IsPlayingAnimation(); });
    }
    int Coins() const { return Quorvane::Wallet::GetItemCount("coin"); }
    static bool OnStack(const std::string& name) {
        for (auto* p : APPopupManager::Stack())
            if (p && p->GetObject()->Name() == name) return true;
        return false;
    }
    // A pack reward past the rating gate with stars to spend and the collection never introduced:
    // after the stars the introduction shows; its button leads into the collection, which is
    // returned once it stands (nullptr on the way when something else showed).
    tarnwhistle::StarQuestPopup* LeadIntoTheCollection() {
        HomeHooks::hasClearStarQuest = [] { return true; };
        prefs->StoreInt(tarnwhistle::kStarQuestTutorialCountKey, 0);
        prefs->RemoveEntry(tarnwhistle::RatingChain::kShownKey);
        tarnwhistle::Director::totalStarCount = 5;  // no ball to unlock on the way
        Data::LevelData* level = nullptr;
        for (auto& l : Root()->pack->levels)
            if (l->reward > 0 && l->index >= tarnwhistle::RatingChain::kPackRewardGate) {
                level = l.get();
                break;
            }
        if (!level) return nullptr;
        Root()->gameData->record().currentLevelIndex = level->index;
        Page()->StartLevel(level);
        Frames(2);
        Board()->OnGameResult.Invoke(true, 3);
        if (!RunUntil([&] { return Current() == tarnwhistle::StarQuestTutorialPopup::kName; }, 300))
            return nullptr;
        auto* tutorial = Popup<tarnwhistle::StarQuestTutorialPopup>();
        if (!RunUntil([&] { return !tutorial->IsPlayingAnimation(); }, 120)) return nullptr;
        tutorial->OnClickQuest();
        if (!RunUntil([&] { return OnStack(tarnwhistle::StarQuestPopup::kName); }, 120)) return nullptr;
        auto* grid = Popup<tarnwhistle::StarQuestPopup>();
        if (!RunUntil([&] { return !grid->IsPlayingAnimation(); }, 120)) return nullptr;
        Frames(30);
        return grid;
    }
    void TearDown() override {
        tarnwhistle::Director::totalStarCount = 0;
        HomeTest::TearDown();
    }
};

TEST_F(PackRewardTest, ThePopupShowsThePackAndItsRewardAfterTheStars) {
    const int coins = Coins();
    PackageClearPopup* p = ClearRewardLevel(3);
    ASSERT_EQ(Current(), "PackageClearPopup");
    Data::LevelData* level = FirstRewardLevel();
    EXPECT_EQ(p->txtTitle->text(), "关卡 - " + std::to_string(level->index + 1));
    EXPECT_EQ(p->txtLevelCount->text(), level->index + 1 <= 10 ? "10/10" : "15/15");
    EXPECT_EQ(p->txtRewardCoinCount->text(), "x" + std::to_string(level->reward));
    EXPECT_TRUE(p->btnVideo->IsLiveSelf());
    EXPECT_TRUE(events.Has("PackageClearVideoLoaded 1"));
    EXPECT_TRUE(tarnwhistle::PackReward::HasPending()) << "stored before it shows";
    EXPECT_EQ(Coins(), coins) << "paid when the player leaves it";
    // The buttons wait for the stars (0.7 s and 0.35 s each).
    Frames(55);
    p->OnClickNext();
    p->OnEscape();
    EXPECT_FALSE(p->isGetReward);
    ASSERT_TRUE(WaitForButtons(p));
    EXPECT_FALSE(p->isGetReward);
}

TEST_F(PackRewardTest, EachWayOutPaysOnceAndLeadsOn) {
    struct Case {
        const char* way;
        int multiplier;
        const char* economy;
        bool nextLevel;  // "next" plays the following level; "close" leaves for the level list
    };
    const Case cases[] = {{"next", 1, "Economy PACK_CLEAR Coin 0 ", true},
                          {"coin", 1, "Economy PACK_CLEAR Coin 0 ", true},
                          {"close", 1, "Economy PACK_CLEAR Coin 0 ", false},
                          {"back", 1, "Economy PACK_CLEAR Coin 0 ", false},
                          {"video", 2, "Economy PACK_CLEAR_VIDEO Coin 0 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // Each case is a first clear again.
        Data::LevelData* level = FirstRewardLevel();
        level->record().isClear = false;
        prefs->RemoveEntry("REWARD_GET_COUNT");
        events.lines.clear();
        const int coins = Coins();
        PackageClearPopup* p = ClearRewardLevel(2);
        ASSERT_TRUE(WaitForButtons(p));
        const std::string w = c.way;
        if (w == "next") p->OnClickNext();
        if (w == "coin") p->OnClickRuby();
        if (w == "close") p->OnClickClose();
        if (w == "back") p->OnEscape();
        if (w == "video") p->OnClickVideo();
        Frames(3);
        ASSERT_TRUE(p->isGetReward);
        EXPECT_FALSE(p->btnVideo->IsLiveSelf()) << "the double offer is gone once a reward started";
        const int paid = level->reward * c.multiplier;
        EXPECT_EQ(Coins(), coins + paid);
        EXPECT_EQ(prefs->IntValue("REWARD_GET_COUNT"), (level->index + 1 - 10) / 15 + 1);
        EXPECT_FALSE(tarnwhistle::PackReward::HasPending());
        EXPECT_TRUE(events.Has(c.economy + std::to_string(paid)));
        // After the first coin has landed the buttons react again, but nothing more is paid.
        ASSERT_TRUE(RunUntil([&] { return !p->isAnimation; }, 120));
        if (p->IsShowing()) {
            p->OnClickNext();
            p->OnClickClose();
            p->OnClickVideo();
            p->GetVideoReward();
            Frames(3);
        }
        EXPECT_EQ(Coins(), coins + paid);
        EXPECT_EQ(events.Count("Economy"), 1);
        EXPECT_EQ(events.Count("PackageClearVideoShow"), w == "video" ? 1 : 0);
        ASSERT_TRUE(RunUntil([&] { return Current().empty() && !p->IsPlayingAnimation(); }, 200));
        Frames(2);
        ASSERT_TRUE(RunUntil([] { return !APPageManager::IsPlayingTransition(); }));
        if (c.nextLevel)
            EXPECT_EQ(Page()->currentLevelData(), Level(level->index + 2));
        else
            EXPECT_EQ(APPageManager::CurrentPage()->GetObject()->Name(), "LevelPage");
        EXPECT_EQ(Current(), "") << "no result popup and no interstitial after it";
    }
}

// The collection's introduction leads into the collection; the rating prompt waits until the
// player has closed it, so it never stands over the collection.
TEST_F(PackRewardTest, TheRatingPromptWaitsForTheCollectionToClose) {
    tarnwhistle::StarQuestPopup* grid = LeadIntoTheCollection();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Current(), tarnwhistle::StarQuestPopup::kName);
    EXPECT_FALSE(OnStack("HavingFunPopup")) << "the prompt waits for the collection";
    EXPECT_EQ(APPopupManager::Stack().size(), 2u) << "the pack reward and the collection";
    grid->OnClickClose();
    ASSERT_TRUE(RunUntil([&] { return Current() == "HavingFunPopup"; }, 120));
    EXPECT_FALSE(OnStack(tarnwhistle::StarQuestPopup::kName));
    EXPECT_EQ(APPopupManager::Stack().size(), 2u) << "the pack reward and the prompt";
}

TEST_F(PackRewardTest, ASkippedVideoPaysNothingAndLeavesThePopupWaiting) {
    const int coins = Coins();
    PackageClearPopup* p = ClearRewardLevel(1);
    ASSERT_TRUE(WaitForButtons(p));
    tarnwhistle::SimulatedAdManager::fill = false;  // the video closes without its reward
    p->OnClickVideo();
    Frames(5);
    EXPECT_EQ(Coins(), coins);
    EXPECT_FALSE(p->isGetReward);
    EXPECT_TRUE(p->btnVideo->IsLiveSelf());
    EXPECT_EQ(Current(), "PackageClearPopup");
    p->OnClickNext();
    Frames(3);
    EXPECT_EQ(Coins(), coins + FirstRewardLevel()->reward);
}

TEST_F(PackRewardTest, WithoutAVideoTheDoubleOfferIsHidden) {
    tarnwhistle::SimulatedAdManager::fill = false;
    PackageClearPopup* p = ClearRewardLevel(3);
    EXPECT_FALSE(p->btnVideo->IsLiveSelf());
    EXPECT_FALSE(events.Has("PackageClearVideoLoaded 1"));
}

TEST_F(PackRewardTest, AKillWhileItShowsPaysItOnceAtTheNextLaunch) {
    const int coins = Coins();
    ClearRewardLevel(3);
    ASSERT_EQ(Current(), "PackageClearPopup");
    prefs->Save();
    Close();
    Launch();
    EXPECT_EQ(Coins(), coins + FirstRewardLevel()->reward);
    EXPECT_FALSE(tarnwhistle::PackReward::HasPending());
    EXPECT_EQ(APPageManager::CurrentPage()->GetObject()->Name(), "MainPage");
}

// ---------------------------------------------------------------- pictures

class HomeScreensTest : public PackRewardTest {
protected:
    HomeScreensTest() : PackRewardTest(true) {}
};

// A later run starts on the main page: the walk through the home screens begins there.
TEST_F(HomeScreensTest, TheMainPage) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    prefs->StoreInt(MainPage::SHOW_DAILY_MISSION_KEY, 1);
    HomeHooks::isMissionOpen = [] { return true; };
    HomeHooks::missionComplete = [] { return 1; };
    HomeHooks::hasClearStarQuest = [] { return false; };
    HomeHooks::isGetDailyReward = [] { return false; };
    Close();
    Launch();
    ASSERT_EQ(APPageManager::CurrentPage(), Main());
    Quorvane::Wallet::Gain("coin", 1250, "test");
    Root()->gameData->record().currentLevelIndex = 46;
    tarnwhistle::Director::totalStarCount = 7;
    Main()->RedrawDataSync();
    Frames(20);
    engine::Image shot = Shoot("home_main.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(Main()->textLevelInfo->text(), "关卡-47");
    EXPECT_TRUE(Main()->dailyMissionBtn->GetObject()->IsLive());
}

// The pack reward has led into the collection: the collection on top, no prompt over it.
TEST_F(HomeScreensTest, TheCollectionAfterThePackReward) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    ASSERT_NE(LeadIntoTheCollection(), nullptr);
    engine::Image shot = Shoot("home_pack_reward_collection.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_FALSE(OnStack("HavingFunPopup"));
}

TEST_F(HomeScreensTest, ThePackRewardPopup) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Quorvane::Wallet::Gain("coin", 380, "test");
    PackageClearPopup* p = ClearRewardLevel(3);
    ASSERT_TRUE(WaitForButtons(p));
    Frames(20);
    engine::Image shot = Shoot("home_pack_reward.png");
    ASSERT_FALSE(shot.Empty());
    const auto corner = shot.At(8, 8);
    EXPECT_LT(int(corner.r) + corner.g + corner.b, 200) << "the curtain darkens the page";
}

}  // namespace
}  // namespace apptest

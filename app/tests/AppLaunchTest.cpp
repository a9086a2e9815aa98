// From the loading scene to the first page: the start-up order of the first and of a later run,
// the retention days, the star count and the director's wallet listener.
#include <climits>

#include "AppFixture.h"
#include "Quorvane/Alarm.h"
#include "Quorvane/ItemCatalogue.h"
#include "Zozid/ScreenLock.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/PackReward.h"

namespace apptest {
namespace {

using tarnwhistle::Director;

// Each test drives whole starts of the app: Launch() runs one, Close() ends it, and a further
// Launch() in the same test is a later run that reads back what prefs kept. The results are read
// from the step list of Director::StartupOrder(), the lines in events, the stored entries and the
// wallet.
class AppLaunchTest : public AppTest {};

// The first steps of a first run and of a later one alike. The tests append their own tail and
// compare the whole list, so an added, missing or swapped step fails them.
const std::vector<std::string> kCreationOrder = {"SetFileSystem",
                                                 "FrameRate 60, portrait, single touch",
                                                 "SetABTest B",
                                                 "Platform.Init",
                                                 "InitializeFacebook",
                                                 "Reload",
                                                 "InitializeFirebaseSync",
                                                 "RegisterAdManagerCallback"};

// Clamping the start to the list's size turns a value past the end into an empty result instead of
// an iterator out of range.
std::vector<std::string> Order(std::size_t from = 0) {
    const auto& all = Director::StartupOrder();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

TEST_F(AppLaunchTest, FirstRunOpensThePlayPageOnLevelOneAndMarksTheRunDone) {
    Launch();
    std::vector<std::string> want = kCreationOrder;
    // The tail of a first run differs from a later one in two places: interstitials are held for
    // 600 s, and the page opened is PlayPage instead of MainPage.
    for (const char* s :
         {"PreLoad BlockCrash 50", "DragThreshold", "Reminders", "WalletListener",
          "Ads run 272, interstitials held 600 s", "FirstPage PlayPage", "ChangeScene PlayPage"})
        want.push_back(s);
    EXPECT_EQ(Order(), want);
    auto* page = Zozid::APPageManager::CurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetObject()->Name(), "PlayPage");
    ASSERT_NE(Page()->currentLevelData(), nullptr);
    // The stored index counts from 0 while Level() takes the number from 1, so index 0 is the
    // level that Level(1) returns below.
    EXPECT_EQ(Page()->currentLevelData()->index, 0);
    EXPECT_EQ(Board()->State(), GameManager::STATE::CAN_INPUT);
    EXPECT_TRUE(prefs->HasEntry("first_run_time"));
    EXPECT_TRUE(prefs->HasEntry("lastPlayed"));  // a kill from here on is no longer a first run
    EXPECT_EQ(prefs->TextValue("DataSet"), "B");
    EXPECT_EQ(prefs->IntValue("UPDATE_ABTEST_COUNT_KEY"), 3);
    // The fallback of -1 differs from the wanted 0, so a missing entry fails here instead of
    // passing as 0.
    EXPECT_EQ(prefs->IntValue("EDIT_MODE", -1), 0);
    auto* ads = dynamic_cast<tarnwhistle::SimulatedAdManager*>(tarnwhistle::AdManager::Current());
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->RunMode(), 272);
    EXPECT_EQ(ads->SkippedSeconds(), 600);
    EXPECT_EQ(events.Count("af_d"), 0);
    EXPECT_TRUE(events.Has("stage.start 000_normal/000_normal/01@" + Level(1)->author.value_or("")));
    EXPECT_EQ(Problems(), "") << "an offline first start logs no warning or error";
}

TEST_F(AppLaunchTest, LaterRunsAskForTheMainPageAndSendRetentionDays) {
    Launch();
    Close();  // killed before any pause: the first page had opened, so the run counts as done
    struct Case {
        std::int64_t after;
        int day;  // 0: no retention event
    };
    // The second counts are added to 1700000000. Part days are dropped: 3 days and 5 s is still
    // day 3, and 7 days and 23 hours is still day 7. Days 4, 6 and 8 have no event of their own,
    // so they expect silence.
    const Case cases[] = {{86400, 1},     {3 * 86400 + 5, 3},         {4 * 86400, 0}, {5 * 86400, 5},
                          {6 * 86400, 0}, {7 * 86400 + 23 * 3600, 7}, {8 * 86400, 0}};
    for (const Case& c : cases) {
        clock.SetSeconds(1700000000 + c.after);
        // Without this, the retention events of earlier cases would be counted again for this
        // launch.
        events.lines.clear();
        Launch();
        SCOPED_TRACE("after " + std::to_string(c.after) + " s");
        std::vector<std::string> want = kCreationOrder;
        for (const char* s : {"PreLoad BlockCrash 50", "DragThreshold", "Reminders", "WalletListener",
                              "Ads run 272", "FirstPage MainPage", "ChangeScene MainPage"})
            want.push_back(s);
        EXPECT_EQ(Order(), want);
        const std::string day = std::to_string(c.day);
        EXPECT_EQ(events.Count("af af_d"), c.day ? 1 : 0);
        if (c.day) {
            EXPECT_TRUE(events.Has("af af_d" + day));
            // This second event may come some frames after the launch, so it is waited for, unlike
            // the "af" one above, which must already be there.
            EXPECT_TRUE(RunUntil([&] { return events.Has("d" + day); }, 10));
        }
        EXPECT_EQ(Problems(), "");
    }
}

TEST_F(AppLaunchTest, AnUnreadableFirstRunTimeSendsNoRetentionEvent) {
    Launch();
    prefs->StoreText("first_run_time", "2023/11/15 [garbled]");
    prefs->Save();
    Close();
    // One day on, a readable first-run time would send day 1, as the test above shows, so the zero
    // count below is due to the garbled text alone.
    clock.SetSeconds(1700000000 + 86400);
    events.lines.clear();
    Launch();
    EXPECT_EQ(events.Count("af af_d"), 0);
    EXPECT_NE(Zozid::APPageManager::CurrentPage(), nullptr);
}

TEST_F(AppLaunchTest, LaterRunOpensTheMainPageOnTheLevelInProgress) {
    Launch();
    auto& g = Root()->gameData->record();
    // Index 6 is the seventh level, which the main page must show as number 7.
    g.currentLevelIndex = 6;
    Root()->gameData->SaveContext();
    // The pairs are stars, then level number. Level 6 is left out to make a gap: levels 1 to 5
    // give 3 + 2 + 3 + 1 + 3 = 12, and the 3 stars of level 7 behind the gap must not raise that
    // to 15.
    const std::vector<std::pair<int, int>> cleared = {{3, 1}, {2, 2}, {3, 3}, {1, 4}, {3, 5}, {3, 7}};
    for (auto [stars, number] : cleared) {
        Level(number)->record().isClear = true;
        Level(number)->record().starCount = stars;
        Level(number)->SaveContext();
    }
    prefs->Save();
    Close();
    Launch();
    ASSERT_NE(Zozid::APPageManager::CurrentPage(), nullptr);
    EXPECT_EQ(Zozid::APPageManager::CurrentPage()->GetObject()->Name(), "MainPage");
    auto* main = engine::SceneObject::FindFirstOfKind<tarnwhistle::MainPage>(true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->textLevelInfo->text(), "关卡-7");
    EXPECT_EQ(Director::totalStarCount, 12) << "levels 1 to 5 lead; level 6 is not cleared";
}

// The director's wallet listener, one wallet change at a time.
TEST_F(AppLaunchTest, WalletChangesReportLowCoinsStopAdsWhenAdFreeAndUnpackGifts) {
    Launch();
    struct Case {
        int from, to;
        bool under100;
    };
    // What counts is the balance after the change, not its direction: 40 to 50 is a gain but ends
    // under 100, so it reports, while 95 to 105 does not.
    for (const Case& c : {Case{120, 95, true}, Case{95, 105, false}, Case{40, 50, true}}) {
        const int now = Quorvane::Wallet::GetItemCount("coin");
        // Brings the balance to the case's start by spending it all and gaining the wanted amount.
        // The second case skips this, as the first one leaves 95. It runs before the events are
        // cleared, so its own reports are not counted.
        if (now != c.from) {
            Quorvane::Wallet::Use("coin", now, "test");
            Quorvane::Wallet::Gain("coin", c.from, "test");
        }
        events.lines.clear();
        if (c.to > c.from)
            Quorvane::Wallet::Gain("coin", c.to - c.from, "test");
        else
            Quorvane::Wallet::Use("coin", c.from - c.to, "test");
        EXPECT_EQ(events.Count("UNDER_100_COINS"), c.under100 ? 1 : 0) << c.from << " -> " << c.to;
    }

    // The level it names is one past the stored index, also at the end of the int range.
    Root()->gameData->record().currentLevelIndex = INT_MAX;
    events.lines.clear();
    Quorvane::Wallet::Use("coin", 1, "test");
    // INT_MAX + 1 does not fit a 32-bit int, so the sum has to be made in a wider type. The last
    // case left 50 coins, so spending one leaves 49 and the event still fires.
    EXPECT_TRUE(events.Has("UNDER_100_COINS 2147483648")) << (events.lines.empty() ? "" : events.lines[0]);

    // A gift package: every unit unpacked once, but no cloud copy of the coins.
    const Quorvane::ShopItem* shop = nullptr;
    // The loop has no break, so the last matching item wins. An item matches when it has rewards
    // and the inventory knows its id with "_pkg" appended.
    for (auto& s : Quorvane::Context::Penwick->shopItems())
        if (!s.rewards.empty() && Quorvane::Context::Penwick->GetInventoryItemByID(s.id + "_pkg")) shop = &s;
    ASSERT_NE(shop, nullptr) << "the catalogue has a gift package";
    const int coinsBefore = Quorvane::Wallet::GetItemCount("coin");
    int coinReward = 0;
    // Adds up the coin rewards of one package; other rewards count as 0. With 20 coins per
    // package, the three gained below would have to add 60.
    for (auto& r : shop->rewards) coinReward += r.itemId == "coin" ? r.count : 0;
    const int copies = cloud->walletCopies;
    Quorvane::Wallet::Gain(shop->id + "_pkg", 3, "PUSH_NOTIFICATION");
    EXPECT_EQ(Quorvane::Wallet::GetItemCount(shop->id + "_pkg"), 0);
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coinsBefore + 3 * coinReward);
    EXPECT_EQ(cloud->walletCopies, copies);

    // Ad-free: every later wallet change stops the ads.
    auto* ads = dynamic_cast<tarnwhistle::SimulatedAdManager*>(tarnwhistle::AdManager::Current());
    // Sets a non-zero run mode first, so the 0 checked below can only come from the wallet change
    // that follows.
    ads->Run(272);
    prefs->StoreInt("Penwick.IsRich", 1);
    Quorvane::Wallet::Gain("coin", 1, "test");
    EXPECT_EQ(ads->RunMode(), 0);
}

TEST_F(AppLaunchTest, AnAdFreeStartStopsTheAdsAndHoldsNothing) {
    Launch();
    prefs->StoreInt("Penwick.IsRich", 1);
    prefs->Save();
    Close();
    Launch();
    const auto& order = Director::StartupOrder();
    // The stop is recorded as a start-up step of its own, in place of the "Ads run" entry of other
    // starts.
    EXPECT_NE(std::find(order.begin(), order.end(), "Ads stopped (ad-free)"), order.end());
    auto* ads = dynamic_cast<tarnwhistle::SimulatedAdManager*>(tarnwhistle::AdManager::Current());
    EXPECT_EQ(ads->RunMode(), 0);
    EXPECT_EQ(ads->SkippedSeconds(), 0);
}

TEST_F(AppLaunchTest, APackRewardShownWhenTheAppWasKilledIsPaidAtTheNextLaunch) {
    Launch();
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    // The 50 is the coin amount the next launch has to pay.
    tarnwhistle::PackReward::StorePending(10, 50);
    Close();  // killed while the pack-reward popup was up
    Launch();
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + 50);
    EXPECT_EQ(prefs->IntValue("REWARD_GET_COUNT"), 1);
    EXPECT_FALSE(tarnwhistle::PackReward::HasPending());
    Close();
    // A third start shows that the payment also cleared the pending record; otherwise the balance
    // would rise by another 50.
    Launch();
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + 50) << "paid once";
}

TEST_F(AppLaunchTest, PausingSchedulesTheRemindersAndResumingCancelsThem) {
    Launch();
    eng->SetPaused(true);
    // The count is read after a frame has run, so that the app has had a chance to react to the
    // pause.
    Frames(1);
    const int scheduled = Quorvane::Alarm::AlarmCount();
    EXPECT_GT(scheduled, 0) << "the daily reminders while the app is away";
    eng->SetPaused(false);
    Frames(2);
    EXPECT_EQ(Quorvane::Alarm::AlarmCount(), 0);
    EXPECT_EQ(Problems(), "");
    EXPECT_EQ(Board()->State(), GameManager::STATE::CAN_INPUT);
}

TEST_F(AppLaunchTest, EveryInterstitialIsFramedByTheScreenLock) {
    Launch();
    tarnwhistle::IAppAds* ads = tarnwhistle::AdManager::Current();
    ASSERT_NE(ads, nullptr);
    struct Case {
        tarnwhistle::AdType type;
        bool locks;
    };
    for (const Case& c : {Case{tarnwhistle::AdType::VIDEO, false}, Case{tarnwhistle::AdType::BANNER, false},
                          Case{tarnwhistle::AdType::INTERSTITIAL, true}}) {
        SCOPED_TRACE(tarnwhistle::AdTypeName(c.type));
        // Raises the ad callbacks by hand, so the lock is tested without showing a real advert.
        ads->OnPrevShow.Invoke(c.type);
        Zozid::ScreenLock* lock = Zozid::ScreenLock::Instance();
        // The instance and its curtain may be null when nothing has locked the screen, which
        // counts as not shown.
        const bool shown = lock && lock->Curtain() && lock->Curtain()->GetObject()->IsLive();
        EXPECT_EQ(shown, c.locks);
        if (c.locks) {
            EXPECT_EQ(lock->Text(), Quorvane::Context::QVPlatform->appDisplayName);
        }
        ads->OnClosed.Invoke(c.type);
        // Fetched again because the instance may have changed since the callback above.
        lock = Zozid::ScreenLock::Instance();
        EXPECT_FALSE(lock && lock->Curtain() && lock->Curtain()->GetObject()->IsLive());
    }
}

// After an update the star balls the leading cleared levels pay for become owned; coin balls never.
TEST_F(AppLaunchTest, AnAppUpdateGivesTheStarBallsTheLeadingStarsReach) {
    Launch();
    // Ten levels with 3 stars lead with exactly 30. Level 11 stays uncleared and forms the gap;
    // counting level 12 behind it would give 33 and wrongly hand out the ball for 31.
    for (int n = 1; n <= 10; ++n) {
        Level(n)->record().isClear = true;
        Level(n)->record().starCount = 3;
    }
    Level(12)->record().isClear = true;  // after the gap: not counted
    Level(12)->record().starCount = 3;
    struct Case {
        int stars, cost;
        bool owned;
    };
    // With 30 leading stars, a ball for 30 is owned and one for 31 is not. A ball for 0 stars is
    // not given at all. A cost of 500 marks a coin ball, which stays locked although 20 stars are
    // reached, while a cost of -1 is treated like 0.
    const Case cases[] = {{30, 0, true}, {31, 0, false}, {0, 0, false}, {20, 500, false}, {12, -1, true}};
    auto& quests = Root()->starQuest->quests;
    ASSERT_GE(quests.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        quests[i]->starCount = cases[i].stars;
        quests[i]->cost = cases[i].cost;
        // Clears the owned mark, so that a true value afterwards must come from the broadcast.
        quests[i]->record().isGet = false;
    }
    engine::SceneObject::FindByName("Director")
        ->NotifyTree("OnAppVersionChanged", std::any(std::vector<std::string>{"1.0", "1.1"}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(quests[i]->record().isGet, cases[i].owned) << "ball " << i;
        if (cases[i].owned) {
            // The new ownership has to be in the stored text too, not just in the record in
            // memory.
            EXPECT_NE(prefs->TextValue(quests[i]->key.value_or("")).find("true"), std::string::npos);
        }
    }
    EXPECT_EQ(Director::totalStarCount, 0) << "the broadcast does not touch the star count";
}

}  // namespace
}  // namespace apptest

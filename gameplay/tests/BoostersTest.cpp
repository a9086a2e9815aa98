// Paid boosters, the undo and the power-ball gauge on small fixture boards, with fakes for the
// popup manager, the analytics component, the cloud copy of coins and the rewarded video.
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "PlayFieldFixture.h"
#include "Quorvane/Context.h"
#include "Quorvane/Services.h"
#include "engine/Preferences.h"
#include "engine/media/Text.h"
#include "gameplay/Boosters.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TutorialHandler.h"

namespace {

using TT = TileType;
using S = GameManager::STATE;

class FakeAnalytics : public engine::Component, public Quorvane::IAnalytics {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> events;
    void logEvent(const std::string& n, const std::vector<std::string>& v) override {
        events.push_back({n, v});
    }
    void logItemUse(const std::string&, int, int, const std::string&) override {}
    void logItemBuy(const std::string&, int, int, const std::string&) override {}
    void logItemEarn(const std::string&, int, int, const std::string&) override {}
    std::vector<std::vector<std::string>> Values(const std::string& name) const {
        std::vector<std::vector<std::string>> out;
        for (auto& e : events)
            if (e.first == name) out.push_back(e.second);
        return out;
    }
};

class FakeCloud : public Quorvane::ICloudWallet {
public:
    std::vector<std::string> saved;
    void SaveWallet(const std::string& id) override { saved.push_back(id); }
};

class FakeVideo : public IRewardedVideo {
public:
    bool possible = true;
    int shown = 0;
    std::string zone;
    std::function<void(bool)> close;
    bool IsPossibleToShowVideo() override { return possible; }
    void ShowVideo(const std::string& z, std::function<void(bool)> onClose, int) override {
        ++shown;
        zone = z;
        close = std::move(onClose);
    }
};

constexpr const char* kKeys[] = {
    "USE_HAMMER_ITEM",     "USE_LASERBALL_ITEM",         "USE_THUNDER_ITEM",
    "USE_DOUBLEBALL_ITEM", TutorialHandler::kBoosterKey, TutorialHandler::kBooster2Key};

}  // namespace

class BoostersTest : public PlayFieldTest {
protected:
    BoostersTest() {
        if (auto* prefs = engine::Preferences::Current())
            for (const char* k : kKeys) prefs->RemoveEntry(k);
        engine::SceneObject* host = engine::SceneObject::Create("Analytics");
        analytics = host->Attach<FakeAnalytics>();
        Quorvane::Context::ZELTH.Set(analytics, analytics);
        cloud = std::make_shared<FakeCloud>();
        Quorvane::ExternalServices::SetCloudWallet(cloud);
        Boosters::SetPopupOpener([this](const std::string& name, std::function<void()> onClose) {
            popups.push_back(name);
            closes.push_back(std::move(onClose));
            return true;
        });
        gm->SetLevelClearedQuery([this](int n) { return cleared.count(n) > 0; });
        gm->OnUpdateCoin.Add([this] { ++coinEvents; });
        SetCount("coin", 0);
        for (const char* id : {"hammer", "laser", "thunder", "doubleball"}) SetCount(id, 0);
    }
    ~BoostersTest() override {
        Boosters::SetPopupOpener(nullptr);
        BoosterHandler::SetVideo(nullptr);
        Quorvane::ExternalServices::Reset();
        Quorvane::Context::ZELTH.Clear();
    }
    static void SetCount(const std::string& id, int n) {
        const int now = Quorvane::Wallet::GetItemCount(id);
        if (n > now) Quorvane::Wallet::Gain(id, n - now, "test");
        if (n < now) Quorvane::Wallet::Use(id, now - n, "test");
    }
    static int Count(const std::string& id) { return Quorvane::Wallet::GetItemCount(id); }
    // A level of the given number (1 = first).
    void StartLevel(std::vector<std::vector<T>> rows, int levelNumber, int balls = 1) {
        level_ = MakeLevel(std::move(rows), balls, 9, 8, levelNumber - 1);
        gm->Release();
        gm->Init(*level_);
        Frames(1);
    }
    void CloseAllPopups() {
        auto c = std::move(closes);
        closes.clear();
        for (auto& f : c)
            if (f) f();
    }
    std::vector<std::string> ScoreTexts() const {
        std::vector<std::string> out;
        for (ScoreEffect* fx : engine::SceneObject::FindAllOfKind<ScoreEffect>())
            if (fx->GetObject()->IsLive() && fx->scoreText) out.push_back(fx->scoreText->Text());
        std::sort(out.begin(), out.end());
        return out;
    }

    FakeAnalytics* analytics = nullptr;
    std::shared_ptr<FakeCloud> cloud;
    std::vector<std::string> popups;
    std::vector<std::function<void()>> closes;
    std::set<int> cleared;
    int coinEvents = 0;
};

// Lock, free level and payment of each booster: an owned item first, then coins; too few coins open
// the store; the "Economy" values are the same whichever paid.
TEST_F(BoostersTest, LockFreeLevelAndPaymentPerBooster) {
    struct Case {
        const char* name;
        int level;
        bool unlockCleared;
        int owned, coins;
        bool lock, isFree;
        int ownedAfter, coinsAfter;
        bool store;
        const char* economy;  // "" = no event
    };
    using Press = void (GameManager::*)();
    struct Booster {
        const char* item;
        Press press;
        PaidBoosterHandler* (*handler)(GameManager*);
        int unlock, price;
        const char* econName;
        const char* econValue;
        const char* popup;
    };
    const Booster boosters[] = {
        {"hammer", &GameManager::OnClickHammer,
         [](GameManager* g) -> PaidBoosterHandler* { return g->hammerHandler.Get(); }, 9, 100, "Hammer", "99",
         "HammerTutorialPopup"},
        {"laser", &GameManager::OnClickLaser,
         [](GameManager* g) -> PaidBoosterHandler* { return g->laserBallHandler.Get(); }, 29, 200,
         "Laserball", "198", "LaserBallTutorialPopup"},
        {"thunder", &GameManager::OnClickThunder,
         [](GameManager* g) -> PaidBoosterHandler* { return g->thunderHandler.Get(); }, 23, 100, "Thunder",
         "99", "ThunderTutorialPopup"},
        {"doubleball", &GameManager::OnClickDoubleBall,
         [](GameManager* g) -> PaidBoosterHandler* { return g->doubleBallHandler.Get(); }, 14, 100,
         "Doubleball", "99", "DoubleBallTutorialPopup"},
    };
    for (const Booster& b : boosters) {
        const Case cases[] = {
            // locked before its level: a press shows the lock message and spends nothing
            {"locked", 5, false, 0, 1000, true, false, 0, 1000, false, ""},
            // locked, but an owned item (a gift) pays and unlocks for good
            {"locked+item", 5, false, 1, 1000, true, false, 0, 1000, false, "item"},
            // free on its level until cleared
            {"free", b.unlock, false, 2, 0, false, true, 2, 0, false, ""},
            {"cleared", b.unlock, true, 0, b.price, false, false, 0, 0, false, "coin"},
            {"past, item first", b.unlock + 1, false, 1, 1000, false, false, 0, 1000, false, "item"},
            {"past, coins", b.unlock + 1, false, 0, b.price + 5, false, false, 0, 5, false, "coin"},
            {"past, too few", b.unlock + 1, false, 0, b.price - 1, false, false, 0, b.price - 1, true, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.item) + " " + c.name);
            if (auto* prefs = engine::Preferences::Current())
                for (const char* k : kKeys) prefs->RemoveEntry(k);
            cleared.clear();
            if (c.unlockCleared) cleared.insert(b.unlock);
            SetCount(b.item, c.owned);
            SetCount("coin", c.coins);
            popups.clear();
            closes.clear();
            analytics->events.clear();
            StartLevel({{}, {{TT::NORMAL, 5}, {TT::NORMAL, 5}}, {{TT::NORMAL, 9}}}, c.level, 2);
            PaidBoosterHandler* h = b.handler(gm);
            EXPECT_EQ(h->IsLock, c.lock);
            EXPECT_EQ(h->IsFree, c.isFree);
            EXPECT_EQ(!popups.empty() && popups[0] == b.popup, c.isFree);
            CloseAllPopups();
            popups.clear();
            // Through std::invoke: g++ 12 with -fsanitize=vptr miscompiles `(gm->*pmf)()` on a fixture
            // member (the object is read in the virtual-call branch only), calling through a stale pointer.
            std::invoke(b.press, gm);
            EXPECT_EQ(h->IsLockTextShown(), c.lock && c.owned == 0);
            EXPECT_EQ(Count(b.item), c.ownedAfter);
            EXPECT_EQ(Count("coin"), c.coinsAfter);
            EXPECT_EQ(!popups.empty() && popups.back() == "StorePopup", c.store);
            const auto econ = analytics->Values("Economy");
            if (std::string(c.economy).empty()) {
                EXPECT_TRUE(econ.empty());
            } else {
                ASSERT_EQ(econ.size(), 1u);
                EXPECT_EQ(econ[0], (std::vector<std::string>{"ON_PLAYING", b.econName, "1", b.econValue}));
            }
            if (std::string(c.economy) == "coin") {
                EXPECT_FALSE(cloud->saved.empty());
                EXPECT_EQ(cloud->saved.back(), "coin");
            }
            // A used booster stays unlocked.
            auto* prefs = engine::Preferences::Current();
            if (prefs && !std::string(c.economy).empty()) {
                EXPECT_TRUE(prefs->HasEntry(h->Info().storedKey));
            }
            gm->Release();
            Frames(1);
        }
    }
}

TEST_F(BoostersTest, LockMessageShowsForThreeSeconds) {
    StartLevel({{}, {{TT::NORMAL, 5}}}, 5);
    gm->OnClickHammer();
    EXPECT_TRUE(gm->hammerHandler->IsLockTextShown());
    Frames(60 * 3 - 10);
    EXPECT_TRUE(gm->hammerHandler->IsLockTextShown());
    Frames(20);
    EXPECT_FALSE(gm->hammerHandler->IsLockTextShown());
}

// The hammer takes the lowest row of live blocks to clear, leaves items alone, and a block it
// takes scores and counts once even when a blast reaches it too.
TEST_F(BoostersTest, HammerTakesTheLowestLiveRowOnce) {
    SetCount("coin", 1000);
    std::vector<std::string> removed;
    gm->OnBlockRemoved.Add([&](CBlock& b) { removed.push_back(b.GetObject()->Name()); });
    StartLevel({{},
                {{TT::NORMAL, 3}, {TT::BOMB, 1}, {TT::BALLADD, 1}, _, {TT::NORMAL, 2}},
                {{TT::NORMAL, 9}, {TT::NORMAL, 9}},
                {{TT::NORMAL, 9}}},
               12, 1);
    gm->OnClickHammer();
    EXPECT_EQ(gm->State(), S::HAMMER);
    EXPECT_TRUE(Find(0, 1)->IsRemove());
    EXPECT_TRUE(Find(1, 1)->IsRemove());  // the bomb, whose blast also reaches (4, 1)
    EXPECT_TRUE(Find(4, 1)->IsRemove());
    EXPECT_FALSE(Find(2, 1)->IsRemove());  // the item
    EXPECT_FALSE(Find(0, 2)->IsRemove());
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 10 + 20 + 30);
    EXPECT_EQ(gm->scoreHandler->RemoveBlockCount(), 0);  // reset after the hammer
    EXPECT_EQ(sound_->Count("itembomb"), 1);

    // Row 1's removed entries stay listed until the board check: they must not pick the row. A
    // block marked by a projectile does not pick it either, but goes with its row.
    Find(1, 2)->IsWillRemove = true;
    gm->RemoveLowerLine();
    EXPECT_TRUE(Find(0, 2)->IsRemove());
    EXPECT_TRUE(Find(1, 2)->IsRemove());
    EXPECT_FALSE(Find(0, 3)->IsRemove());
    EXPECT_EQ(removed.size(), 5u);
}

TEST_F(BoostersTest, ThunderDamagesByLifeAndShowsOnlyWhereItDamaged) {
    SetCount("thunder", 1);
    StartLevel({{},
                {{TT::NORMAL, 3}, {TT::NORMAL, 4}, {TT::NORMAL, 10}, {TT::NORMAL, 11}, {TT::NORMAL, 1}},
                {},
                {},
                {},
                {},
                {},
                {},
                {{TT::NORMAL, 7}}},  // row 8: above the visible rows
               30);
    gm->OnClickThunder();
    EXPECT_EQ(Find(0, 1)->Life(), 2);
    EXPECT_EQ(Find(1, 1)->Life(), 3);
    EXPECT_EQ(Find(2, 1)->Life(), 7);
    EXPECT_EQ(Find(3, 1)->Life(), 8);
    EXPECT_TRUE(Find(4, 1)->IsRemove());
    EXPECT_EQ(Find(0, 8)->Life(), 7);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_TRUE(gm->IsThunderCheckPending());
    EXPECT_TRUE(gm->thunderHandler->IsAnimation());
    Frames(35);  // the numbers show after 0.5 s
    EXPECT_EQ(ScoreTexts(), (std::vector<std::string>{"-1", "-1", "-3", "-3", "10"}));
    // While the board check waits, nothing else is accepted.
    SetCount("coin", 1000);
    const int turns = gm->turnCount;
    ShootDegrees(90);
    gm->OnClickThunder();
    gm->OnClickHammer();
    gm->boosterHandler->OnClickBooster();
    EXPECT_EQ(gm->turnCount, turns);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_EQ(Count("coin"), 1000);
    Frames(40);
    EXPECT_FALSE(gm->IsThunderCheckPending());
    EXPECT_FALSE(gm->thunderHandler->IsAnimation());
    ShootDegrees(90);
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
}

// A block the thunder destroys counts toward the next volley's multiplier; one a hammer then
// would take is already gone and scores nothing more.
TEST_F(BoostersTest, ThunderKeepsTheTurnCountAndABlockScoresOnce) {
    SetCount("coin", 1000);
    StartLevel({{}, {{TT::NORMAL, 1}, {TT::NORMAL, 1}, {TT::NORMAL, 8}}, {{TT::NORMAL, 9}}}, 30);
    gm->OnClickThunder();
    EXPECT_EQ(gm->scoreHandler->RemoveBlockCount(), 2);
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 30);
    RunUntil([&] { return gm->CanAcceptInput(); });
    gm->OnClickHammer();  // row 1 now holds only the block of life 6
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 30 + 30);
}

TEST_F(BoostersTest, RandomBombWaitRefusesInput) {
    SetCount("coin", 1000);
    const T n9{TT::NORMAL, 9};
    StartLevel(
        {{}, {{TT::RANDOMBOMB, 1}, {TT::NORMAL, 5}, {TT::NORMAL, 5}}, {n9, n9, n9, n9, n9, n9, n9, n9, n9}},
        30);
    gm->OnClickThunder();  // kills the random bomb: its projectiles fly and the turn is held
    ASSERT_TRUE(gm->TurnLock());
    const int coins = Count("coin");
    gm->OnClickHammer();
    gm->OnClickDoubleBall();
    ShootDegrees(90);
    EXPECT_EQ(Count("coin"), coins);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    RunUntil([&] { return gm->CanAcceptInput(); });
    gm->OnClickHammer();
    EXPECT_EQ(gm->State(), S::HAMMER);
}

TEST_F(BoostersTest, UndoRestoresBlocksEndPointGaugeAndScore) {
    SetCount("coin", 199);
    StartLevel({{}, {_, _, _, _, {TT::BOOSTER, 1}}, {_, _, _, _, {TT::NORMAL, 1}}, {{TT::NORMAL, 30}}}, 30,
               6);
    const engine::Vec3 start = gm->EndPoint();
    gm->boosterHandler->Init(2, false);
    ShootDegrees(90);
    RunUntil([&] { return Find(4, 2)->IsRemove() && gm->boosterHandler->CurrentCount() == 1; }, 600);
    ASSERT_TRUE(Find(4, 2)->IsRemove());
    gm->OnClickUndo();  // 199 coins: nothing
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
    SetCount("coin", 200);
    const int turns = gm->turnCount;
    gm->OnClickUndo();
    EXPECT_EQ(gm->State(), S::UNDO);
    EXPECT_EQ(Count("coin"), 0);
    EXPECT_EQ(gm->turnCount, turns - 1);
    CBlock* back = Find(4, 2);
    EXPECT_FALSE(back->IsRemove());
    EXPECT_EQ(back->Life(), 1);
    EXPECT_TRUE(back->GetObject()->IsLiveSelf());
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 0);
    EXPECT_EQ(gm->boosterHandler->CurrentCount(), 0);
    EXPECT_EQ(analytics->Values("Economy").back(),
              (std::vector<std::string>{"ON_PLAYING", "Undo", "1", "198"}));
    RunTurn();
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_EQ(gm->EndPoint().x, start.x);
    EXPECT_EQ(Find(4, 2)->Height(), 2);  // no descent after an undo
    const auto& list = gm->RemoveBlocks();
    EXPECT_NE(std::find_if(list.begin(), list.end(), [&](auto& h) { return h.Get() == back; }), list.end());
}

TEST_F(BoostersTest, UndoRefusedWhileAnAllClearSweepRuns) {
    SetCount("coin", 1000);
    StartLevel({{}, {}, {{TT::NORMAL, 50}}}, 30, 4);
    ShootDegrees(90);
    Frames(5);
    gm->HoldTurn();  // what the sweep and the random bomb's wait do
    gm->OnClickUndo();
    EXPECT_EQ(Count("coin"), 1000);
    EXPECT_NE(gm->State(), S::UNDO);
    gm->ReleaseTurn();
}

TEST_F(BoostersTest, DoubleBallDoublesForOneVolleyAndSurvivesAnUndo) {
    SetCount("coin", 1000);
    StartLevel({{}, {}, {}, {{TT::NORMAL, 90}}}, 30, 5);
    gm->OnClickDoubleBall();
    EXPECT_EQ(gm->BallList().size(), 10u);
    EXPECT_TRUE(gm->doubleBallHandler->IsUse);
    gm->OnClickDoubleBall();  // already armed
    EXPECT_EQ(Count("coin"), 900);
    ShootDegrees(60);
    Frames(20);
    gm->OnClickUndo();
    RunTurn();
    EXPECT_EQ(gm->BallList().size(), 10u);
    EXPECT_TRUE(gm->doubleBallHandler->IsUse);
    ShootDegrees(60);
    RunTurn();
    EXPECT_EQ(gm->BallList().size(), 5u);
    EXPECT_FALSE(gm->doubleBallHandler->IsUse);
    EXPECT_EQ(analytics->Values("UseDoubleItem").size(), 1u);
}

TEST_F(BoostersTest, LaserArmsForOneVolley) {
    SetCount("laser", 2);
    StartLevel({{}, {}, {}, {{TT::NORMAL, 90}}}, 30, 1);
    gm->OnClickLaser();
    EXPECT_TRUE(gm->laserBallHandler->UseLaser());
    gm->OnClickLaser();  // already armed
    EXPECT_EQ(Count("laser"), 1);
    EXPECT_EQ(coinEvents, 1);  // raised after every laser use
    ShootDegrees(90);
    RunTurn();
    EXPECT_FALSE(gm->laserBallHandler->UseLaser());
}

// The gauge fills a third per item; two items in one frame run on one after the other; a tap on
// the full gauge arms the power ball and empties it.
TEST_F(BoostersTest, GaugeFillsAndArmsThePowerBall) {
    StartLevel({{}, {{TT::NORMAL, 9}}}, 30);
    BoosterHandler* bh = gm->boosterHandler.Get();
    bh->Init(3, false);
    bh->UpdateGauge();
    bh->UpdateGauge();
    Frames(3);
    EXPECT_EQ(bh->CurrentCount(), 1);
    RunUntil([&] { return bh->CurrentCount() == 2; }, 200);
    EXPECT_NEAR(bh->Fill(), 1.0f / 3, 0.02f);
    RunUntil([&] { return bh->QueueCount() == 0; }, 200);
    EXPECT_NEAR(bh->Fill(), 2.0f / 3, 0.02f);
    EXPECT_FALSE(bh->HasBooster());
    bh->OnClickBooster();  // not full: the tutorial explains the gauge
    EXPECT_TRUE(gm->tutorialHandler->IsTutorial);
    gm->tutorialHandler->OnClickOK();
    bh->UpdateGauge();
    RunUntil([&] { return bh->HasBooster(); }, 200);
    EXPECT_EQ(sound_->Count("powerfinish"), 1);
    bh->OnClickBooster();
    EXPECT_TRUE(bh->UseBooster());
    EXPECT_EQ(bh->CurrentCount(), 0);
    EXPECT_EQ(bh->Fill(), 0);
    // "poweruse" is asked for with its delay and sounds 0.7 s of game time later, not at the tap.
    ASSERT_EQ(sound_->delayed.size(), 1u);
    EXPECT_EQ(sound_->delayed[0].first, "poweruse");
    EXPECT_FLOAT_EQ(sound_->delayed[0].second, 0.7f);
    EXPECT_EQ(sound_->Count("poweruse"), 0);
    Frames(36);  // 0.6 s
    EXPECT_EQ(sound_->Count("poweruse"), 0);
    Frames(8);
    EXPECT_EQ(sound_->Count("poweruse"), 1);
}

TEST_F(BoostersTest, PowerBallSplashesThreeByThree) {
    StartLevel({{},
                {{TT::NORMAL, 5}, {TT::NORMAL, 5}, {TT::NORMAL, 5}},
                {{TT::NORMAL, 5}, {TT::NORMAL, 5}, {TT::NORMAL, 5}, {TT::NORMAL, 5}}},
               30);
    gm->boosterHandler->UsePreBooster();
    Find(1, 1)->OnCollision({});
    for (auto [x, y, life] : std::vector<std::tuple<int, int, int>>{
             {0, 1, 4}, {1, 1, 4}, {2, 1, 4}, {0, 2, 4}, {1, 2, 4}, {2, 2, 4}, {3, 2, 5}})
        EXPECT_EQ(Find(x, y)->Life(), life) << x << "," << y;
}

// The video offer stands only on a replay of the level just played, never on level 4.
TEST_F(BoostersTest, VideoOfferOnReplay) {
    auto video = std::make_shared<FakeVideo>();
    BoosterHandler::SetVideo(video);
    struct Case {
        int first, second;
        bool offer;
    } cases[] = {{7, 7, true}, {6, 7, false}, {4, 4, false}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        StartLevel({{}, {{TT::NORMAL, 9}}}, c.first);
        StartLevel({{}, {{TT::NORMAL, 9}}}, c.second);
        EXPECT_EQ(gm->boosterHandler->IsVideoOfferShown(), c.offer);
        if (auto* t = gm->tutorialHandler.Get(); t->IsTutorial) t->OnClickOK();
    }
    StartLevel({{}, {{TT::NORMAL, 9}}}, 7);
    StartLevel({{}, {{TT::NORMAL, 9}}}, 7);
    BoosterHandler* bh = gm->boosterHandler.Get();
    bh->OnClickBooster();
    EXPECT_EQ(video->shown, 1);
    EXPECT_EQ(video->zone, "rewardad");
    video->close(false);
    EXPECT_FALSE(bh->UseBooster());
    EXPECT_TRUE(bh->IsVideoOfferShown());
    bh->OnClickBooster();
    video->close(true);
    EXPECT_TRUE(bh->UseBooster());
    EXPECT_FALSE(bh->IsVideoOfferShown());
    ShootDegrees(90);
    RunTurn();
    EXPECT_FALSE(bh->UseBooster());
    EXPECT_FALSE(bh->IsVideoOfferShown());  // once per level
    EXPECT_EQ(analytics->Values("BoosterVideoComplete").size(), 1u);
}

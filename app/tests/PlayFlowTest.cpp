// The play page at a level's end: what is saved, which popup follows and what the answers do.
#include <cmath>

#include "AppFixture.h"
#include "Zozid/BackKey.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/CBlock.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/PackageClearPopup.h"

namespace apptest {
namespace {

using tarnwhistle::Director;
using tarnwhistle::ResultPopup;
using tarnwhistle::RevivalPopup;
using tarnwhistle::StorePopup;

// Most tests here skip real shots: they raise the board's result by hand, let a few frames pass,
// press the popup's own handlers and then read wallet, prefs, events and page. The usual order is
// Play, End, a wait for the popup's animation, then an answer. Reading earlier sees a popup that
// is not up yet or still ignores presses.
class PlayFlowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set before Launch, so the app starts with videos on offer; tests that need none switch
        // it off themselves.
        tarnwhistle::SimulatedAdManager::fill = true;
        Launch();
    }
    void TearDown() override {
        // The flag is static and outlives the fixture, so a test that turned it off would
        // otherwise change the next one.
        tarnwhistle::SimulatedAdManager::fill = true;
        AppTest::TearDown();
    }
    // The board's level end, as the board raises it.
    void End(bool clear, int stars) {
        Board()->OnGameResult.Invoke(clear, stars);
        Frames(2);
    }
    // Plays level `number` from the page (as a "next" or a replay would).
    void Play(int number) {
        Page()->StartLevel(Level(number));
        Frames(2);
    }
    // Lets the result popup's animation end, then answers it.
    void Answer(ResultPopup* popup, const char* how) {
        // Both flags must be down, as the opening animation and isAnimation can end at different
        // times. A failed ASSERT returns from this helper only, so the calling test still goes on
        // to its next line.
        ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation && !popup->IsPlayingAnimation(); }));
        if (std::string(how) == "next")
            popup->OnClickNext();
        else if (std::string(how) == "retry")
            popup->OnClickRetry();
        else
            popup->OnClickClose();
        Frames(3);
    }
    // Reaches exactly n through the wallet's own calls: from 350 to 40 it uses 310, from 40 to 350
    // it gains 310, and at n it does nothing.
    void SetCoins(int n) {
        const int now = Quorvane::Wallet::GetItemCount("coin");
        if (now > n) Quorvane::Wallet::Use("coin", now - n, "test");
        if (now < n) Quorvane::Wallet::Gain("coin", n - now, "test");
    }
    // Adds up the heights of the blocks still on the board. When all of them move up by r rows,
    // the sum grows by r times LiveBlocks(), so one number checks the whole move without tracking
    // single blocks.
    int RowSum() const {
        int sum = 0;
        for (auto& h : Board()->Blocks())
            if (CBlock* b = h.Get(); b && !b->IsRemove()) sum += b->Height();
        return sum;
    }
    int LiveBlocks() const {
        int n = 0;
        for (auto& h : Board()->Blocks())
            if (CBlock* b = h.Get(); b && !b->IsRemove()) ++n;
        return n;
    }
    // The first level in pack order that pays a reward, or null when the pack has none, which the
    // caller must check.
    Data::LevelData* FirstRewardLevel() const {
        for (auto& l : Root()->pack->levels)
            if (l->reward > 0) return l.get();
        return nullptr;
    }
};

TEST_F(PlayFlowTest, ClearsSaveProgressAndShowTheResultPopup) {
    // The cases build on each other: level 2's record carries over, so their order matters.
    // storedAfter keeps the best result, 2 then 3 then still 3, while totalAfter stays 2 because
    // only the first clear is expected to add to the total.
    struct Case {
        const char* what;
        int stars;
        bool wasClear;
        int storedAfter, totalAfter;
    };
    // Level 2: a first clear with 2 stars, a better replay with 3, a worse one with 1.
    const Case cases[] = {
        {"first clear", 2, false, 2, 2},
        {"better replay", 3, true, 3, 2},
        {"worse replay", 1, true, 3, 2},
    };
    // The total is static, so it starts from zero here to make the expected values absolute.
    Director::totalStarCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(2);
        // Filled before each end so that the emptying after a first clear can be seen; for replays
        // nothing is checked about it.
        Root()->gameData->record().coinAddBlockIndex = {4, 7};
        // Cleared after Play and before End, so events from starting the level or from the case
        // before cannot satisfy the checks or raise the counts.
        events.lines.clear();
        End(true, c.stars);
        auto* popup = Popup<ResultPopup>();
        ASSERT_EQ(Current(), "ResultPopup");
        EXPECT_EQ(popup->isClear, true);
        EXPECT_EQ(popup->isAlreadyClear, c.wasClear);
        EXPECT_TRUE(events.Has("Result 2 1 obj_ball "));
        EXPECT_TRUE(events.Has("stage.end True " + std::to_string(c.stars)));
        EXPECT_EQ(events.Count("LevelQuality 2 1 "), 1);
        EXPECT_EQ(Level(2)->record().starCount, c.storedAfter);
        EXPECT_TRUE(Level(2)->record().isClear);
        EXPECT_EQ(Director::totalStarCount, c.totalAfter);
        // Holds for the replays too: clearing level 2 again leaves the global record at 2.
        EXPECT_EQ(Root()->gameData->record().currentLevelIndex, 2);
        if (!c.wasClear) {
            EXPECT_TRUE(Root()->gameData->record().coinAddBlockIndex.empty());
        }
        // Saved: the records read back from the store.
        EXPECT_NE(prefs->TextValue(Level(2)->key.value_or("")).find("\"isClear\":true"), std::string::npos);
        Answer(popup, "retry");
        EXPECT_EQ(Page()->currentLevelData(), Level(2));
        EXPECT_EQ(Board()->State(), GameManager::STATE::CAN_INPUT);
    }
    // "next" plays the following level.
    End(true, 3);
    Answer(Popup<ResultPopup>(), "next");
    EXPECT_EQ(Page()->currentLevelData(), Level(3));
}

TEST_F(PlayFlowTest, AFirstClearWithAPackRewardPaysItOnce) {
    Data::LevelData* level = FirstRewardLevel();
    ASSERT_NE(level, nullptr);
    // Indexes count from 0 and level numbers from 1, so a record equal to the index means that all
    // levels before this one are cleared and the coming clear is a first one.
    Root()->gameData->record().currentLevelIndex = level->index;
    Play(level->index + 1);
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    End(true, 3);
    // The pack-reward popup instead of the result popup; the reward is stored until it is paid.
    ASSERT_EQ(Current(), "PackageClearPopup");
    EXPECT_TRUE(tarnwhistle::PackReward::HasPending());
    auto* pack = Popup<tarnwhistle::PackageClearPopup>();
    ASSERT_TRUE(RunUntil([&] { return !pack->isAnimation && !pack->IsPlayingAnimation(); }));
    pack->OnClickClose();
    // Paying runs over several frames after the close, so the wallet is compared only once no
    // popup is left.
    ASSERT_TRUE(RunUntil([&] { return Current().empty(); }, 200));
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + level->reward);
    // Rewards fall at level 10 and then every 15 levels. In whole-number division level 10 gives 0
    // / 15 + 1 = 1 and level 25 gives 15 / 15 + 1 = 2 rewards taken.
    EXPECT_EQ(prefs->IntValue("REWARD_GET_COUNT"), (level->index + 1 - 10) / 15 + 1);
    EXPECT_FALSE(tarnwhistle::PackReward::HasPending());
    // "close" leads to the level list; a replay from there pays nothing more: the result popup shows.
    ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    EXPECT_EQ(Zozid::APPageManager::CurrentPage()->GetObject()->Name(), "LevelPage");
    Zozid::APPageManager::Change("PlayPage", level);
    // The page must have finished entering before the board raises its end; the level passed to
    // Change is the one already paid for.
    ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    End(true, 3);
    EXPECT_EQ(Current(), "ResultPopup");
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + level->reward);
}

TEST_F(PlayFlowTest, AFailAsksToReviveAndEachAnswerLeadsOn) {
    struct Case {
        const char* what;
        bool freeUsed;
        int coins;
        const char* press;  // "play", "video", "close"
        int rows;           // rows the blocks move up; 0: no revive
        int coinsAfter;
    };
    // A revive costs 200 once the free one is used: 350 leaves 150. With 120 the price is out of
    // reach, so the video is offered, and it moves the blocks up 1 row instead of 3. Giving up
    // costs nothing.
    const Case cases[] = {
        {"free", false, 40, "play", 3, 40},
        {"paid", true, 350, "play", 3, 150},
        {"video", true, 120, "video", 1, 120},
        {"give up", true, 120, "close", 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(1);
        prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, c.freeUsed ? 1 : 0);
        // Removed in each case, so the 1 checked after the free revive must have been written by
        // that revive.
        prefs->RemoveEntry(RevivalPopup::FIRST_REVIVAL_LEVEL);
        SetCoins(c.coins);
        events.lines.clear();
        // Taken after SetCoins, so only copies made by the answer itself count.
        const int copies = cloud->walletCopies;
        End(false, 0);
        ASSERT_EQ(Current(), "RevivalPopup");
        auto* popup = Popup<RevivalPopup>();
        EXPECT_EQ(popup->textCost->text(), c.freeUsed ? "200" : "免费");
        EXPECT_EQ(popup->btnVideo->IsLiveSelf(), c.freeUsed && c.coins < 200);
        EXPECT_EQ(events.Count("RevivalVideoLoaded"), c.freeUsed && c.coins < 200 ? 1 : 0);
        ASSERT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }));
        // Measured before the press, since the revive moves the blocks. With 5 live blocks and 3
        // rows the sum must grow by 15.
        const int before = RowSum(), live = LiveBlocks();
        if (std::string(c.press) == "play") {
            popup->OnClickPlay();
            popup->OnClickPlay();  // a second quick press takes nothing more
        } else if (std::string(c.press) == "video") {
            popup->OnClickVideo();
        } else {
            popup->OnClickClose();
        }
        Frames(3);
        EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), c.coinsAfter);
        if (c.rows > 0) {
            EXPECT_EQ(Board()->State(), GameManager::STATE::REVIVAL);
            EXPECT_EQ(RowSum() - before, c.rows * live);
            EXPECT_EQ(Current(), "");
        } else {
            EXPECT_EQ(Current(), "ResultPopup");
            EXPECT_TRUE(events.Has("Result 1 0 obj_ball "));
            EXPECT_TRUE(events.Has("stage.end False 0"));
        }
        if (std::string(c.what) == "free") {
            EXPECT_EQ(prefs->IntValue(RevivalPopup::FIRST_REVIVAL), 1);
            EXPECT_EQ(prefs->IntValue(RevivalPopup::FIRST_REVIVAL_LEVEL), 1);
            EXPECT_EQ(events.Count("freerevival"), 1);
            EXPECT_EQ(events.Count("FIRST_REVIVAL_LEVEL 1"), 1);
            // back() is the last number sent to the cloud, so storing another one after
            // FIRST_REVIVAL would break this check.
            EXPECT_EQ(cloud->storedInts.back(), "FIRST_REVIVAL");
        }
        if (std::string(c.what) == "paid") {
            EXPECT_TRUE(events.Has("Economy 继续 Revival 1 198"));
            EXPECT_EQ(cloud->walletCopies, copies + 1);
        }
        if (std::string(c.what) == "video") {
            EXPECT_EQ(events.Count("RevivalVideoComplete"), 1);
        }
        // Only giving up ends on a result popup. The popup object can exist while hidden, hence
        // the IsShowing test; answering it clears the screen for the next case.
        if (auto* result = Popup<ResultPopup>(); result && result->IsShowing()) Answer(result, "retry");
    }
}

TEST_F(PlayFlowTest, TheRevivePopupRedrawsCoinsPriceAndVideoWhenTheStoreCloses) {
    prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, 1);
    SetCoins(50);
    End(false, 0);
    auto* popup = Popup<RevivalPopup>();
    ASSERT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }));
    EXPECT_TRUE(popup->btnVideo->IsLiveSelf());
    popup->OnClickPlay();  // too few coins: the store opens
    Frames(2);
    ASSERT_EQ(Current(), "StorePopup");
    // The coins arrive while the store covers the revive popup: 50 + 300 = 350, which passes the
    // price of 200 and so must also take the video button away.
    Quorvane::Wallet::Gain("coin", 300, "test");
    Popup<StorePopup>()->OnClickClose();
    Frames(3);
    EXPECT_EQ(Current(), "RevivalPopup");
    EXPECT_EQ(popup->coinText->text(), "350");
    EXPECT_FALSE(popup->btnVideo->IsLiveSelf()) << "with 200 coins or more no video is offered";
    EXPECT_FALSE(popup->isClicked);
}

// The decline button's fade, which the popup itself never starts: the buttons wait through it and
// its look ends opaque white; an ordinary showing leaves it hidden and transparent.
TEST_F(PlayFlowTest, TheRevivePopupsDeclineFadeRunsOnlyWhenStarted) {
    prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, 1);
    // Enough coins to pay at once, so an unchanged wallet after the press below can only mean that
    // the buttons wait.
    SetCoins(500);
    End(false, 0);
    auto* popup = Popup<RevivalPopup>();
    ASSERT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }));
    // Longer than the 100 frames in which the fade, once started by hand below, is over; a fade
    // started by the popup itself would have shown by now.
    Frames(120);
    EXPECT_FALSE(popup->btnNoThanks->IsLiveSelf());
    EXPECT_EQ(popup->btnNoThanksBg->color().a, 0.f);
    popup->StartRoutine(popup->CoAnimation());
    EXPECT_TRUE(popup->isAnimation);
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    popup->OnClickPlay();
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins) << "the buttons wait";
    Frames(70);
    EXPECT_TRUE(popup->isAnimation);
    EXPECT_GT(popup->btnNoThanksText->color().a, 0.f) << "the fade has begun after a second";
    Frames(30);
    EXPECT_FALSE(popup->isAnimation);
    EXPECT_EQ(popup->btnNoThanksBg->color(), engine::Color::White());
    EXPECT_EQ(popup->btnNoThanksText->color(), engine::Color::White());
    popup->OnClickPlay();
    Frames(3);
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins - RevivalPopup::revivalCost);
}

TEST_F(PlayFlowTest, TheResultVideoShowsEveryThirdTimeAndPaysTenCoins) {
    struct Case {
        bool fill;
        bool shownOnThird;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        tarnwhistle::SimulatedAdManager::fill = c.fill;
        // The count is static and carries over between popups, so each round must reset it for its
        // third showing to be the one with the video.
        ResultPopup::showCount = 0;
        for (int showing = 1; showing <= 3; ++showing) {
            End(true, 3);
            auto* popup = Popup<ResultPopup>();
            EXPECT_EQ(popup->btnVideo->IsLiveSelf(), showing == 3 && c.shownOnThird) << "showing " << showing;
            // The third popup stays open for the checks after the loop and is answered at the end
            // of the round.
            if (showing < 3) Answer(popup, "retry");
        }
        auto* popup = Popup<ResultPopup>();
        if (c.shownOnThird) {
            ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation; }));
            const int coins = Quorvane::Wallet::GetItemCount("coin");
            popup->OnClickVideo();
            Frames(3);
            EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + 10);
            EXPECT_FALSE(popup->btnVideo->IsLiveSelf()) << "one reward per showing";
        }
        Answer(popup, "retry");
    }
}

TEST_F(PlayFlowTest, AVideoThatNeverOpensLeavesNoRecoverPoint) {
    tarnwhistle::SimulatedAdManager::fill = false;
    prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, 1);
    SetCoins(10);
    End(false, 0);
    auto* popup = Popup<RevivalPopup>();
    ASSERT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }));
    popup->OnClickVideo();  // pressed as the last video ran out
    // Read before any frame runs: the press sets the recover point at once, and the failed opening
    // clears it within the next frames.
    EXPECT_EQ(Quorvane::Context::QVPlatform->recoverPoint.value_or(""), "revivalvideo");
    Frames(3);
    EXPECT_FALSE(Quorvane::Context::QVPlatform->recoverPoint.has_value());
    EXPECT_FALSE(popup->isAnimation) << "the popup answers again";
    EXPECT_EQ(Current(), "RevivalPopup");
}

TEST_F(PlayFlowTest, TheResultPopupShowsThePackProgress) {
    struct Case {
        int levelsBefore;  // the global record before the clear
        int level;         // level cleared
        int k;
        const char* count;
        float fill;
    };
    // The first pack ends at level 10 and later ones span 15. A record of 20 with one reward taken
    // gives 20 - 10 = 10 of 15. In the last case the clear raises the record to 17 while no reward
    // is counted; measured from level 10 it is 7 of 15.
    const Case cases[] = {
        {2, 3, 0, "3/10", 0.3f},  // first clear of level 3
        {7, 3, 0, "7/10", 0.7f},  // a replay at C = 7
        {20, 3, 1, "10/15", 10 / 15.0f},
        {16, 17, 0, "7/15", 7 / 15.0f},  // the counter lags behind: clamped, not "22/15"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Counter and record must both stand before End, as the popup draws its progress from them
        // when it shows.
        prefs->StoreInt("REWARD_GET_COUNT", c.k);
        Root()->gameData->record().currentLevelIndex = c.levelsBefore;
        Play(c.level);
        End(true, 3);
        auto* popup = Popup<ResultPopup>();
        ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation; }));
        EXPECT_EQ(popup->rewardCountText->text(), c.count);
        EXPECT_NEAR(popup->rewardProgress->fillAmount(), c.fill, 0.02f);
        Answer(popup, "retry");
    }
}

TEST_F(PlayFlowTest, CoinsFromTheBoardFlyToTheCoinCounterAndAreCreditedOnArrival) {
    // The coin icon sits in the bottom strip, left of the centre.
    const engine::Vec3 icon = tarnwhistle::UiWorldPoint(Page()->transCoinIcon.Get());
    EXPECT_LT(icon.y, -4.3f);
    EXPECT_GT(icon.y, -5.6f);
    EXPECT_LT(icon.x, -0.5f);
    EXPECT_GT(icon.x, -2.0f);
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    bool credited = false;
    // The second argument runs when the coin arrives, and the credit happens inside it, so the
    // wallet cannot change while the coin is in flight.
    Board()->OnCoinAnimation.Invoke({1, 2, 0}, [&] {
        credited = true;
        Quorvane::Wallet::Gain("coin", 5, "coinblock");
    });
    Frames(10);
    EXPECT_FALSE(credited) << "the coin is still on its way";
    ASSERT_TRUE(RunUntil([&] { return credited; }, 120));
    // One more frame lets the page redraw its counter after the gain.
    Frames(1);
    EXPECT_EQ(Page()->coinText->text(), std::to_string(coins + 5));
}

// Level 1 played on the real board until it is cleared, reviving for free on the way when the
// blocks reach the bottom: the board's own results reach the page, the progress is saved and
// "next" starts level 2.
TEST_F(PlayFlowTest, PlayingLevelOneThroughLeadsToLevelTwo) {
    // Not used as directions but as small offsets from the aim: (120 - 90) * 0.002 is 0.06 radians
    // to one side, 60 gives the same to the other, and 90 aims straight at the block.
    const float angles[] = {90, 70, 110, 80, 100, 60, 120};
    int revives = 0;
    // At most 60 rounds, so a level that never ends fails the test instead of hanging it. A revive
    // uses up a round too.
    for (int shot = 0; shot < 60 && Current() != "ResultPopup"; ++shot) {
        // Waits until the board takes a shot again or a popup appears, for up to 3600 frames,
        // since balls may bounce for long.
        ASSERT_TRUE(
            RunUntil([&] { return Board()->State() == GameManager::STATE::CAN_INPUT || !Current().empty(); },
                     60 * 60));
        if (Current() == "RevivalPopup") {
            auto* revive = Popup<RevivalPopup>();
            ASSERT_TRUE(RunUntil([&] { return !revive->IsPlayingAnimation(); }));
            revive->OnClickPlay();
            ++revives;
            Frames(2);
            continue;
        }
        // Leaves as soon as the result popup is up, before a target is looked for on a board that
        // may have no blocks left.
        if (!Current().empty()) break;
        // Aimed at the lowest block left, a little to one side or the other each time.
        CBlock* target = nullptr;
        for (auto& h : Board()->Blocks())
            if (CBlock* b = h.Get(); b && !b->IsRemove() && (!target || b->Height() < target->Height()))
                target = b;
        ASSERT_NE(target, nullptr);
        GameManager* gm = Board();
        // Without an end point on the board, the shot is aimed from the ball parent's position.
        const engine::Vec3 from = gm->HasEndPoint() ? gm->EndPoint() : gm->ballParent->Position();
        const engine::Vec3 to = target->GetObject()->Position();
        const float angle = std::atan2(to.y - from.y, to.x - from.x) + (angles[shot % 7] - 90) * 0.002f;
        gm->Shoot({std::cos(angle), std::sin(angle), 0});
        // Gives the board time to leave CAN_INPUT; otherwise the wait at the top of the loop could
        // return at once for the same shot.
        Frames(5);
    }
    ASSERT_EQ(Current(), "ResultPopup");
    EXPECT_LE(revives, 1) << "the free revive, then the blocks are cleared";
    EXPECT_TRUE(Level(1)->record().isClear);
    EXPECT_EQ(Root()->gameData->record().currentLevelIndex, 1);
    EXPECT_TRUE(events.Has("af af_level1_clear"));
    Answer(Popup<ResultPopup>(), "next");
    EXPECT_EQ(Page()->currentLevelData(), Level(2));
    EXPECT_EQ(Page()->levelInfo->text(), "关卡 2");
    EXPECT_EQ(Problems(), "");
}

TEST_F(PlayFlowTest, TheBackKeyWaitsForTheStarsThenClosesAndGivesUpOnARevive) {
    const auto pressBack = [&] { PressBack(3); };
    End(true, 3);
    auto* result = Popup<ResultPopup>();
    ASSERT_TRUE(RunUntil([&] { return !result->IsPlayingAnimation(); }));
    // The opening animation is over but the stars are still coming: the two flags differ, and the
    // back key must respect the second one.
    ASSERT_TRUE(result->isAnimation);
    pressBack();
    EXPECT_EQ(Current(), "ResultPopup") << "the stars are still coming";
    ASSERT_TRUE(RunUntil([&] { return !result->isAnimation; }));
    pressBack();
    EXPECT_EQ(Current(), "");
    // The current page can be null during a change, so it is tested before its name is read.
    ASSERT_TRUE(RunUntil([] {
        return !Zozid::APPageManager::IsPlayingTransition() && Zozid::APPageManager::CurrentPage() &&
               Zozid::APPageManager::CurrentPage()->GetObject()->Name() == "LevelPage";
    }));
    Zozid::APPageManager::Change("PlayPage", Level(1));
    ASSERT_TRUE(RunUntil([&] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    EXPECT_EQ(Board()->State(), GameManager::STATE::CAN_INPUT) << "the level list, then the level again";

    prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, 1);
    End(false, 0);
    auto* revive = Popup<RevivalPopup>();
    ASSERT_TRUE(RunUntil([&] { return !revive->IsPlayingAnimation(); }));
    pressBack();
    EXPECT_EQ(Current(), "ResultPopup") << "the back key gives up";
    // The key source is global, so it is emptied to keep these presses out of later tests.
    Zozid::BackKey::SetSource({});
}

TEST_F(PlayFlowTest, ADamagedDataFileIsAMessageNotAnEmptyLevel) {
    // The cast matters: std::any keeps the exact type, so a plain nullptr would be held as
    // nullptr_t and not be found as a LevelData pointer.
    Page()->OnWillEnter(std::any(static_cast<Data::LevelData*>(nullptr)));
    EXPECT_TRUE(Page()->dataError->IsLiveSelf());
    EXPECT_NE(Page()->dataErrorText->text().find("关卡数据"), std::string::npos);
    EXPECT_TRUE(LogHas("the level data file is missing or damaged"));
}

}  // namespace
}  // namespace apptest

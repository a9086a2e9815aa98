// The ball-skin collection: which entries get a cell and in what order, selecting, buying, the
// star unlocks with the reward popup, and the introduction that leads into the grid only after its
// own close has finished.
#include "AppFixture.h"
#include "Zozid/BackKey.h"
#include "data/Contracts.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace apptest {
namespace {

using tarnwhistle::BallWidget;
using tarnwhistle::StarQuestPopup;
using tarnwhistle::StarQuestRewardPopup;
using tarnwhistle::StarQuestTutorialPopup;

// Drives the real popups through a launched app and reads results back from the live cells, the
// quest records, the saved preferences, the wallet and the event log. The helpers look up popups
// and cells afresh on each call, so a test can close and reopen the grid without holding stale
// cell pointers. Show and close are animated, which is why nearly every step is followed by a
// bounded RunUntil before the next check. Launch has to come first in a test, since the quests
// hang off Root and the popups are shown over Page.
class SkinsTest : public AppTest {
protected:
    // The back key source and the star total are static, so they outlive the fixture and would
    // leak into the next test if not reset here.
    void TearDown() override {
        Zozid::BackKey::SetSource(nullptr);
        tarnwhistle::Director::totalStarCount = 0;
        AppTest::TearDown();
    }
    std::vector<std::unique_ptr<Data::StarQuestInfo>>& Quests() { return Root()->starQuest->quests; }
    // Returns null when no quest has the sprite; callers dereference the result directly, so they
    // must name a sprite that is in the data and has not been erased.
    Data::StarQuestInfo* Quest(const std::string& sprite) {
        for (auto& q : Quests())
            if (q->spriteName.value_or("") == sprite) return q.get();
        return nullptr;
    }
    StarQuestPopup* Grid() const { return Popup<StarQuestPopup>(); }
    // The key travels inside std::any as a std::string, so the popup must read it back as that
    // type. An empty key opens the plain grid; a quest key makes it unlock that ball through the
    // reward popup. Plain EXPECT is used because ASSERT macros cannot return from a function that
    // yields a value.
    StarQuestPopup* OpenGrid(const std::string& key = "") {
        EXPECT_TRUE(Zozid::APPopupManager::Show(StarQuestPopup::kName, Page(), std::any(key)));
        StarQuestPopup* p = Grid();
        EXPECT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
        Frames(1);
        return p;
    }
    BallWidget* Cell(const std::string& sprite) {
        for (auto& h : Grid()->ballWidgets)
            if (h && h->SpriteName() == sprite) return h.Get();
        return nullptr;
    }
    // Keeps the order of the grid's own list, which is what the ordering test compares. Unlike
    // Cell, it expects each handle to be live.
    std::vector<std::string> CellSprites() {
        std::vector<std::string> out;
        for (auto& h : Grid()->ballWidgets) out.push_back(h->SpriteName());
        return out;
    }
    // Waits until the reward is on top and has finished animating before clicking, then until the
    // grid is on top again. Any answer other than "use" counts as skip. False means one of the two
    // waits ran out, so callers wrap it in ASSERT_TRUE.
    bool AnswerReward(const char* answer) {
        auto* reward = Popup<StarQuestRewardPopup>();
        if (!RunUntil(
                [&] { return Current() == StarQuestRewardPopup::kName && !reward->IsPlayingAnimation(); },
                120))
            return false;
        std::string(answer) == "use" ? reward->OnClickUse() : reward->OnClickSkip();
        return RunUntil([&] { return Current() == StarQuestPopup::kName; }, 120);
    }
    // A destroyed or unset object reads the same as a hidden one.
    static bool Live(const engine::Handle<engine::SceneObject>& h) { return h && h->IsLiveSelf(); }
    // The fallback text tells a preference that was never written from one holding some value.
    std::string Selected() const { return prefs->TextValue(tarnwhistle::kSelectBallKey, "(absent)"); }
};

TEST_F(SkinsTest, TheGridListsCoinBallsThenTheDefaultBallThenStarAndOwnedEventBalls) {
    Launch();
    // A smaller set of every kind, in a mixed data order.
    Quests().erase(std::remove_if(Quests().begin(), Quests().end(),
                                  [](auto& q) {
                                      // Erasing destroys the quests themselves, so Quest returns
                                      // null afterwards for any sprite but these six.
                                      const std::string s = q->spriteName.value_or("");
                                      return s != "ball_sun" && s != "ball_candy" && s != "ball_xmas" &&
                                             s != "ball_watermelon" && s != "ball_donut" &&
                                             s != "ball_pumpkin";
                                  }),
                   Quests().end());
    Quest("ball_pumpkin")->record().isGet = true;  // an owned event ball
    Quest("ball_donut")->cost = -1;                // not sold at all
    StarQuestPopup* grid = OpenGrid();
    // Two of the six get no cell: ball_donut because its cost is -1, ball_xmas because it is an
    // event ball that is not owned. obj_ball is in the list although no quest left in the data
    // carries that sprite.
    EXPECT_EQ(CellSprites(), (std::vector<std::string>{"ball_candy", "obj_ball", "ball_sun",
                                                       "ball_watermelon", "ball_pumpkin"}));
    // The default ball carries the mark while nothing is chosen; prices and padlocks by kind.
    EXPECT_EQ(Selected(), "(absent)");
    EXPECT_TRUE(Live(Cell("obj_ball")->goCheck));
    struct Case {
        const char* sprite;
        bool lock, starPrice, coinPrice;
        // Compared only when one of the two price flags is set, so the empty strings are
        // placeholders.
        const char* price;
    };
    for (const Case c :
         {Case{"obj_ball", false, false, false, ""}, Case{"ball_candy", false, false, true, "300"},
          Case{"ball_sun", true, true, false, "12"}, Case{"ball_pumpkin", false, false, false, ""}}) {
        SCOPED_TRACE(c.sprite);
        BallWidget* cell = Cell(c.sprite);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Live(cell->goLock), c.lock);
        EXPECT_EQ(Live(cell->goStarCost), c.starPrice);
        EXPECT_EQ(Live(cell->goCoinCost), c.coinPrice);
        if (c.starPrice) {
            EXPECT_EQ(cell->textStarCost->text(), c.price);
        }
        if (c.coinPrice) {
            EXPECT_EQ(cell->textCoinCost->text(), c.price);
        }
    }
    // Tapping a locked star ball does nothing; an owned ball is chosen.
    Cell("ball_sun")->OnClickWidget();
    EXPECT_EQ(Selected(), "(absent)");
    Cell("ball_pumpkin")->OnClickWidget();
    EXPECT_EQ(Selected(), "ball_pumpkin");
    EXPECT_TRUE(Live(Cell("ball_pumpkin")->goCheck));
    EXPECT_FALSE(Live(Cell("obj_ball")->goCheck));
    // The cells go back to the pool on close, and taps reach no popup then.
    grid->OnClickClose();
    // The popup leaves the stack only after its closing animation, and the two checks below hold
    // only from then on.
    ASSERT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    EXPECT_TRUE(grid->ballWidgets.empty());
    EXPECT_FALSE(BallWidget::onClickWidget.HasListeners());
    EXPECT_EQ(Problems(), "");
}

// Both questions are static and read the quest records and the star total, so no popup is opened
// here. At 45 stars the sun ball (12) is within reach too, but the key is that of the ball with
// the higher count.
TEST_F(SkinsTest, WhenAStarBallCanBeTaken) {
    Launch();
    struct Case {
        int stars;
        bool sunOwned;
        // Only the last case uses a negative cost. It pairs it with a star count of -5, which 0
        // stars would satisfy if the count were merely compared with the total.
        int crownCost;  // a star count of 0 or less is no star ball either
        bool takeable;
        const char* keyOf;
    };
    const Case cases[] = {
        {11, false, 5000, false, ""}, {12, false, 5000, true, "ball_sun"},
        {12, true, 5000, false, ""},  {45, false, 5000, true, "ball_watermelon"},
        {0, false, -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars");
        tarnwhistle::Director::totalStarCount = c.stars;
        // The cases share one set of records, so ownership is cleared before each one sets its
        // own.
        for (auto& q : Quests()) q->record().isGet = false;
        Quest("ball_sun")->record().isGet = c.sunOwned;
        Quest("ball_crown")->cost = c.crownCost;
        Quest("ball_crown")->starCount = c.crownCost < 0 ? -5 : 0;
        EXPECT_EQ(StarQuestPopup::HasClearStarQuest(), c.takeable);
        // An empty keyOf means no ball is expected and skips the lookup, which would otherwise
        // search for an empty sprite name.
        const std::string want = *c.keyOf ? Quest(c.keyOf)->key.value_or("?") : "";
        EXPECT_EQ(StarQuestPopup::ReachableQuestKey(), want);
    }
}

TEST_F(SkinsTest, BuyingACoinBall) {
    Launch();
    struct Case {
        int coins;
        bool bought;
    };
    // The ball costs 300: 500 coins leave 200, while 200 coins are too few and lead to the store.
    for (const Case c : {Case{500, true}, Case{200, false}}) {
        SCOPED_TRACE(c.coins);
        Quest("ball_candy")->record().isGet = false;
        // Without this the purchase logged by the first case would still be counted in the second,
        // which expects no BuyBall at all.
        events.lines.clear();
        // Spends whatever the wallet holds, so that the Gain below sets the balance to exactly the
        // case's coins.
        Quorvane::Wallet::Use("coin", Quorvane::Wallet::GetItemCount("coin"), "test");
        Quorvane::Wallet::Gain("coin", c.coins, "test");
        OpenGrid();
        Cell("ball_candy")->OnClickWidget();
        if (c.bought) {
            EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), 200);
            EXPECT_TRUE(Quest("ball_candy")->record().isGet);
            ASSERT_GE(events.lines.size(), 2u);
            EXPECT_TRUE(events.Has("Economy BALL Ball 1 495"));
            EXPECT_TRUE(events.Has("BuyBall 糖果球 500"));
            // The coin label is already up to date while the reward still waits for its answer.
            EXPECT_EQ(Grid()->textCoin->text(), "200");
            ASSERT_TRUE(AnswerReward("skip"));
            EXPECT_FALSE(Live(Cell("ball_candy")->goCoinCost));
            // Buying alone does not choose the ball; skipping the reward leaves the selection
            // unwritten.
            EXPECT_EQ(Selected(), "(absent)");
        } else {
            EXPECT_EQ(Current(), "StorePopup");
            EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), 200);
            EXPECT_FALSE(Quest("ball_candy")->record().isGet);
            EXPECT_EQ(events.Count("BuyBall"), 0);
            // The store opened over the grid, so closing it must bring the grid back to the top.
            Popup<tarnwhistle::StorePopup>()->OnClickClose();
            ASSERT_TRUE(RunUntil([&] { return Current() == StarQuestPopup::kName; }, 120));
        }
        Grid()->OnClickClose();
        ASSERT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    }
}

TEST_F(SkinsTest, StarsUnlockTheLaterBallWithItsRewardAndTheOthersSilently) {
    Launch();
    // With counts of 20 and 30, a total of 30 reaches both balls at once, which is the situation
    // under test.
    Quest("ball_sun")->starCount = 20;
    Quest("ball_watermelon")->starCount = 30;
    struct Case {
        const char* answer;
        const char* selected;
    };
    for (const Case c : {Case{"skip", "(absent)"}, Case{"use", "ball_watermelon"}}) {
        SCOPED_TRACE(c.answer);
        for (auto& q : Quests()) q->record().isGet = false;
        // Each answer starts with nothing chosen, so a selection seen afterwards can only come
        // from this round.
        prefs->RemoveEntry(tarnwhistle::kSelectBallKey);
        tarnwhistle::Director::totalStarCount = 30;
        EXPECT_TRUE(StarQuestPopup::HasClearStarQuest());
        const std::string key = StarQuestPopup::ReachableQuestKey();
        EXPECT_EQ(key, Quest("ball_watermelon")->key.value_or("?"));
        OpenGrid(key);
        ASSERT_TRUE(RunUntil([&] { return Current() == StarQuestRewardPopup::kName; }, 60));
        auto* reward = Popup<StarQuestRewardPopup>();
        EXPECT_EQ(reward->textBallName->text(), "西瓜球 Unlocked!");
        EXPECT_EQ(reward->textStarCount->text(), "30");
        // Ownership is granted when the reward appears, not when it is answered; the answer only
        // decides whether the ball is also selected.
        EXPECT_TRUE(Quest("ball_watermelon")->record().isGet);
        EXPECT_FALSE(Quest("ball_sun")->record().isGet) << "the other one opens after the reward";
        ASSERT_TRUE(AnswerReward(c.answer));
        EXPECT_TRUE(Quest("ball_sun")->record().isGet);
        EXPECT_FALSE(Live(Cell("ball_sun")->goLock));
        EXPECT_FALSE(Quest("ball_soccer")->record().isGet);
        EXPECT_EQ(Selected(), c.selected);
        // With both balls owned nothing is left to claim, so reopening the grid would have no key
        // to pass.
        EXPECT_FALSE(StarQuestPopup::HasClearStarQuest());
        EXPECT_EQ(StarQuestPopup::ReachableQuestKey(), "");
        // The owned flag is stored with the record.
        Quest("ball_sun")->LoadContext();
        EXPECT_TRUE(Quest("ball_sun")->record().isGet);
        Grid()->OnClickClose();
        ASSERT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    }
}

TEST_F(SkinsTest, TheIntroductionCountsStarsAndLeadsIntoTheGridAfterItsClose) {
    Launch();
    const auto pressBack = [&] { PressBack(1); };
    struct Case {
        int stars;
        const char* text;
        bool byBackKey;
    };
    // The number after the slash is the star count of the ball within reach: 12 for the sun ball
    // at 25 stars, 00 at 7 stars where none is. Both numbers are padded to two digits.
    for (const Case c : {Case{25, "25/12", false}, Case{7, "07/00", true}}) {
        SCOPED_TRACE(c.text);
        tarnwhistle::Director::totalStarCount = c.stars;
        for (auto& q : Quests()) q->record().isGet = false;
        // The stored count grows with each round, so the check below compares against this value
        // and not a fixed number.
        const int before = prefs->IntValue(tarnwhistle::kStarQuestTutorialCountKey, 0);
        bool openerAnswered = false;
        // Starts as a value Current would not give for an empty stack, so a callback that never
        // ran cannot pass for one that saw no popup.
        std::string onTopWhenAnswered = "?";
        // The callback holds references to locals of this round, so it has to run before the round
        // ends.
        ASSERT_TRUE(Zozid::APPopupManager::Show(StarQuestTutorialPopup::kName, Page(), [&](const std::any&) {
            openerAnswered = true;
            onTopWhenAnswered = Current();
        }));
        auto* tutorial = Popup<StarQuestTutorialPopup>();
        EXPECT_EQ(tutorial->textStarCount->text(), c.text);
        EXPECT_FALSE(Live(tutorial->goTutorial1));
        EXPECT_TRUE(Live(tutorial->goTutorial2));
        ASSERT_TRUE(RunUntil([&] { return !tutorial->IsPlayingAnimation(); }, 120));
        if (c.byBackKey)
            pressBack();
        else
            tutorial->OnClickQuest();
        // The grid waits for the whole close, the opener's answer included; then it opens over the
        // page, alone on the stack.
        ASSERT_TRUE(RunUntil([&] { return Current() == StarQuestPopup::kName; }, 120));
        EXPECT_TRUE(openerAnswered);
        // The opener is answered when the tutorial has already left the stack and the grid has not
        // yet been shown.
        EXPECT_EQ(onTopWhenAnswered, "");
        EXPECT_EQ(Zozid::APPopupManager::Stack().size(), 1u);
        EXPECT_EQ(prefs->IntValue(tarnwhistle::kStarQuestTutorialCountKey, 0), before + 1);
        // With 25 stars the sun ball (12) opens at once through its reward.
        if (c.stars >= 12) {
            ASSERT_TRUE(AnswerReward("skip"));
        }
        ASSERT_TRUE(RunUntil([&] { return !Grid()->IsPlayingAnimation(); }, 120));
        // The back key closes the grid in both rounds, whichever way the tutorial was left.
        pressBack();
        ASSERT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    }
    // The last round left every quest unowned, so the text names the sun ball's 12 stars. The
    // popup object is still found after its close and can be updated while hidden.
    tarnwhistle::Director::totalStarCount = 0;
    auto* tutorial = Popup<StarQuestTutorialPopup>();
    tutorial->UpdateTutorial1Desc();
    EXPECT_EQ(tutorial->textTutorial1->text(), "Collect 12 stars to get a ball!");
}

TEST_F(SkinsTest, ThePlayPageOpensTheGridAndItsBallsTakeTheChosenSkin) {
    Launch();
    Page()->StartLevel(Level(6));
    // The level must accept input before the page's button is used.
    ASSERT_TRUE(RunUntil([&] { return Board()->State() == GameManager::STATE::CAN_INPUT; }, 300));
    // Must come before the grid opens, because an event ball that is not owned gets no cell.
    Quest("ball_xmas")->record().isGet = true;  // an owned event ball
    Page()->OnClickStarQuest();
    // Fetched right after the click without OpenGrid, since here the page itself has to show the
    // popup.
    StarQuestPopup* grid = Grid();
    ASSERT_TRUE(
        RunUntil([&] { return Current() == StarQuestPopup::kName && !grid->IsPlayingAnimation(); }, 120));
    ASSERT_NE(Cell("ball_xmas"), nullptr);
    Cell("ball_xmas")->OnClickWidget();
    grid->OnClickClose();
    ASSERT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    // The choice was written to the preferences by the tap and is still there once the grid has
    // closed.
    EXPECT_EQ(Selected(), "ball_xmas");
}

}  // namespace
}  // namespace apptest

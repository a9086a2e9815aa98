// The level list: the pack rule, the rows and their level buttons in each state, the cheat bit,
// damaged stored values, the open and close animation of recycled rows, and starting a level.
#include <algorithm>

#include "AppFixture.h"
#include "Quorvane/Profile.h"
#include "Zozid/OptimizedScrollRect.h"
#include "Zozid/Widgets.h"
#include "engine/media/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/HomeButtons.h"
#include "tarnwhistle/LevelPage.h"
#include "tarnwhistle/SettingPopups.h"

namespace apptest {
namespace {

using tarnwhistle::LevelPage;
using tarnwhistle::LevelWidget;
using tarnwhistle::PackageWidget;
using tarnwhistle::PackRule;

// Every test starts from a launched app. It writes progress into the game data records first and
// calls Enter afterwards, then inspects the rows and buttons the page built from those records.
// Rows are recycled, so a test asks RowOf for a pack again after anything that can move the list.
class LevelPageTest : public AppTest {
protected:
    explicit LevelPageTest(bool withWindow = false) : AppTest(withWindow) {}
    void SetUp() override {
        AppTest::SetUp();
        Launch();
    }
    // The user level is static state in Profile and outlives a test. The cheat test ends with the
    // cheat bit set, so it is put back here for the tests that follow.
    void TearDown() override {
        Quorvane::Profile::SetUserLv(Quorvane::Profile::DEFAULT_USER_LV);
        AppTest::TearDown();
    }
    // Takes a zero-based index, while Level and Clear take the level number printed on the button:
    // SetCurrent(3) makes level 4 the current one.
    void SetCurrent(int levelIndex) { Root()->gameData->record().currentLevelIndex = levelIndex; }
    // Marks a level as played without moving the current index, so a test that wants a consistent
    // player also has to call SetCurrent.
    void Clear(int number, int stars) {
        Level(number)->record().isClear = true;
        Level(number)->record().starCount = stars;
    }
    // Changes to the level list and waits for the change to end.
    LevelPage* Enter() {
        Zozid::APPageManager::Change("LevelPage");
        EXPECT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
        Frames(2);
        return Levels();
    }
    LevelPage* Levels() const { return engine::SceneObject::FindFirstOfKind<LevelPage>(true); }
    // Gives an empty string when there is no current page, so a comparison fails cleanly instead
    // of reading through a null pointer.
    std::string PageName() const {
        auto* p = Zozid::APPageManager::CurrentPage();
        return p ? p->GetObject()->Name() : "";
    }
    static float Height(PackageWidget* row) { return row->layoutElement->preferredHeight(); }
    // The index counts within the row, not over all levels: button 7 of pack 1 is level 18, since
    // that pack starts at index 10. The row has to be open, because a closed one has an empty
    // button list and nothing checks the range here.
    static LevelWidget* Button(PackageWidget* row, int i) {
        return row->levelWidgetList[static_cast<std::size_t>(i)].Get();
    }
    static int StarsShown(LevelWidget* w) {
        int n = 0;
        for (auto& s : w->stars) n += s->IsLiveSelf();
        return n;
    }
};

TEST(PackRuleTest, PacksHoldTenThenFifteenLevels) {
    struct Case {
        int pack, start, end;
    };
    // Indexes are zero-based and the end is exclusive. From pack 1 on, a pack starts at 10 + 15 *
    // (pack - 1), so pack 23 starts at 10 + 15 * 22 = 340 and ends before 355.
    for (const Case c :
         {Case{0, 0, 10}, Case{1, 10, 25}, Case{2, 25, 40}, Case{3, 40, 55}, Case{23, 340, 355}}) {
        EXPECT_EQ(PackRule::StartIndex(c.pack), c.start) << "pack " << c.pack;
        EXPECT_EQ(PackRule::EndIndex(c.pack), c.end) << "pack " << c.pack;
    }
    struct Find {
        int level, packs, pack;
    };
    // PackOf is the inverse lookup, limited by the number of packs. The pairs 9 and 10, 24 and 25,
    // 354 and 355 sit on either side of a pack border. Level 30 belongs to pack 2, which does not
    // exist when there are only two packs, so the answer is -1, as it is for a negative level.
    for (const Find f :
         {Find{0, 24, 0}, Find{9, 24, 0}, Find{10, 24, 1}, Find{24, 24, 1}, Find{25, 24, 2},
          Find{354, 24, 23}, Find{355, 24, -1}, Find{30, 2, -1}, Find{-1, 24, -1}, Find{0, 0, -1}})
        EXPECT_EQ(PackRule::PackOf(f.level, f.packs), f.pack) << "level " << f.level << " of " << f.packs;
}

TEST_F(LevelPageTest, TheCurrentPackOpensAtEntryAndLaterPacksAreLocked) {
    struct Case {
        int current;
        int openPack;
    };
    // The values cover the first level of a pack (0, 10, 40) and the last one of a pack (24, still
    // pack 1, whose range ends before 25).
    for (const Case c : {Case{0, 0}, Case{10, 1}, Case{24, 1}, Case{40, 3}}) {
        SetCurrent(c.current);
        // Level 10 has index 9, the last of pack 0. With it cleared, this pass can also check the
        // badge of that pack.
        if (c.current == 10) Clear(10, 3);
        LevelPage* page = Enter();
        ASSERT_NE(page, nullptr);
        // The open list is static and survives from the previous pass. Exactly one entry is
        // expected, so entering must replace the old content and not add to it.
        EXPECT_EQ(LevelPage::packageOpenList, std::vector<int>{c.openPack}) << "current " << c.current;
        // RowOf finds only rows that are present in the list. Starting the list at the open pack
        // brings both that row and the next one in.
        page->rect->RefillCells(c.openPack);
        Frames(1);
        PackageWidget* row = page->RowOf(c.openPack);
        ASSERT_NE(row, nullptr) << "current " << c.current;
        EXPECT_TRUE(row->isOpen);
        EXPECT_FALSE(row->isLock);
        EXPECT_EQ(Height(row), PackageWidget::OpenHeight(c.openPack));
        EXPECT_EQ(static_cast<int>(row->levelWidgetList.size()), c.openPack == 0 ? 10 : 15);
        // The label is one-based: pack 3 starts at index 40, so its first button reads 41.
        EXPECT_EQ(Button(row, 0)->textLevel->text(), std::to_string(PackRule::StartIndex(c.openPack) + 1));
        PackageWidget* next = page->RowOf(c.openPack + 1);
        ASSERT_NE(next, nullptr);
        // The pack after the open one starts beyond the current level. With current 24, pack 2
        // starts at 25 and is still locked.
        EXPECT_TRUE(next->isLock);
        EXPECT_FALSE(next->isOpen);
        EXPECT_TRUE(next->goLock->IsLiveSelf());
        // A locked row shows the lock in place of both the open and the close mark.
        EXPECT_FALSE(next->open->IsLiveSelf() || next->close->IsLiveSelf());
        EXPECT_TRUE(next->levelWidgetList.empty()) << "a closed row holds no buttons";
        EXPECT_EQ(Height(next), PackageWidget::kClosedHeight);
        if (c.current == 10) {
            page->rect->RefillCells(0);
            Frames(1);
            ASSERT_NE(page->RowOf(0), nullptr);
            EXPECT_TRUE(page->RowOf(0)->badge->IsLiveSelf()) << "the last level of pack 0 is cleared";
            EXPECT_FALSE(page->RowOf(1)->badge->IsLiveSelf());
        }
        // The page has to be left before the next pass, so that the next Enter is a real entry
        // that reads the new current level.
        Zozid::APPageManager::Change("PlayPage", Level(1));
        ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
        EXPECT_TRUE(page->widgets.empty()) << "leaving releases every row";
    }
    EXPECT_EQ(Problems(), "");
}

TEST_F(LevelPageTest, LevelButtonsShowTheirState) {
    // Levels 1 to 3 cleared with 3, 1 and 0 stars, level 4 the current one; level 6 pays a reward.
    Clear(1, 3);
    Clear(2, 1);
    Clear(3, 0);
    SetCurrent(3);
    // Level 4 gets a reward too, but it is already unlocked, so its row in the table expects the
    // reward mark to stay hidden. Level 7 has its reward set to 0 and must show the plain lock
    // instead.
    Level(4)->reward = 20;
    Level(6)->reward = 30;
    Level(7)->reward = 0;
    // What a button should show, in the order of the checks below. The squash animation runs on
    // the current level only, and the press effect is enabled on unlocked levels only.
    struct Case {
        int number;
        bool text;
        int stars;
        bool ruby, lock, reward, squash, press;
    };
    const Case cases[] = {
        {1, true, 3, false, false, false, false, true}, {2, true, 1, false, false, false, false, true},
        {3, true, 0, false, false, false, false, true}, {4, true, 0, true, false, false, true, true},
        {6, false, 0, true, false, true, false, false}, {7, false, 0, false, true, false, false, false},
    };
    LevelPage* page = Enter();
    PackageWidget* row = page->RowOf(0);
    ASSERT_NE(row, nullptr);
    for (const Case& c : cases) {
        // Number minus one works as a button index because pack 0 begins with level 1.
        LevelWidget* w = Button(row, c.number - 1);
        SCOPED_TRACE("level " + std::to_string(c.number));
        EXPECT_EQ(w->levelData(), Level(c.number));
        // The text is filled in on locked buttons as well. Only the visibility of its object tells
        // the two states apart.
        EXPECT_EQ(w->textLevel->text(), std::to_string(c.number));
        EXPECT_EQ(w->textLevel->GetObject()->IsLiveSelf(), c.text);
        EXPECT_EQ(StarsShown(w), c.stars);
        EXPECT_EQ(w->ruby->IsLiveSelf(), c.ruby);
        EXPECT_EQ(w->goLock->IsLiveSelf(), c.lock);
        EXPECT_EQ(w->goReward->IsLiveSelf(), c.reward);
        EXPECT_EQ(w->puddingAnimation->IsEnabled(), c.squash);
        EXPECT_EQ(w->buttonScaleUpDown()->IsEnabled(), c.press);
        // A level is locked exactly when its number is hidden. Level 3 shows that zero stars do
        // not lock a cleared level.
        EXPECT_EQ(w->IsLock(), !c.text);
    }
    EXPECT_TRUE(Button(row, 0)->pudding->IsLiveSelf()) << "the decoration of a button in view";
}

TEST_F(LevelPageTest, TheCheatBitOpensLockedPacksAndStartsLockedLevels) {
    struct Case {
        bool cheat;
        bool rowOpens;
        std::string page;
    };
    for (const Case& c : {Case{false, false, "LevelPage"}, Case{true, true, "PlayPage"}}) {
        SCOPED_TRACE(c.cheat ? "cheat" : "no cheat");
        // The cheat is one bit added to the default user level, so the other bits are the same in
        // both passes.
        Quorvane::Profile::SetUserLv(Quorvane::Profile::DEFAULT_USER_LV |
                                     (c.cheat ? Quorvane::Profile::ENABLE_CHEAT : 0));
        SetCurrent(0);
        LevelPage* page = Enter();
        PackageWidget* locked = page->RowOf(1);
        ASSERT_NE(locked, nullptr);
        ASSERT_TRUE(locked->isLock);
        // Pack 1 starts at index 10 and the current index is 0. Without the cheat the click must
        // leave the row closed and without buttons.
        locked->OnClick();
        Frames(30);
        EXPECT_EQ(locked->isOpen, c.rowOpens);
        EXPECT_EQ(locked->levelWidgetList.size(), c.rowOpens ? 15u : 0u);
        // Level 5 has index 4, past the current index 0, so it is locked in both passes. The cheat
        // lets it start but does not change what IsLock reports.
        LevelWidget* level5 = Button(page->RowOf(0), 4);
        ASSERT_TRUE(level5->IsLock());
        level5->OnClickLevelWidget();
        // Without the cheat no page change begins, so this wait ends at once and the list is still
        // the current page.
        ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
        EXPECT_EQ(PageName(), c.page);
        if (c.cheat) {
            EXPECT_EQ(Page()->currentLevelData(), Level(5));
        }
    }
}

TEST_F(LevelPageTest, DamagedStoredValuesAreClamped) {
    struct Case {
        int current;
        int rewardCount;
        std::vector<int> open;
        bool firstLocked;
    };
    // The number of packs comes from the pack names. The third case needs it to store a reward
    // count equal to the row count.
    const int packs = static_cast<int>(Root()->packName->names.size());
    const Case cases[] = {
        {-7, -3, {0}, false},        // below the first level: the first pack, the top of the list
        {1000000, 9999, {}, false},  // past the last level: every pack played, none open
        {0, packs, {0}, false},      // every reward taken: the list starts past its last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("current " + std::to_string(c.current) + " rewards " + std::to_string(c.rewardCount));
        SetCurrent(c.current);
        // The stored reward count decides the row the list starts with, separately from the
        // current level, which decides the open pack.
        prefs->StoreInt("REWARD_GET_COUNT", c.rewardCount);
        LevelPage* page = Enter();
        EXPECT_EQ(LevelPage::packageOpenList, c.open);
        // Without any row the loop below would check nothing and still pass.
        ASSERT_FALSE(page->widgets.empty()) << "the view is filled with rows";
        const int start = std::clamp(c.rewardCount, 0, packs);
        // A count equal to the number of packs is one past the last index. The last row must be
        // present then, so the expected row is packs - 1.
        EXPECT_NE(page->RowOf(start == packs ? packs - 1 : start), nullptr) << "the row the list starts with";
        for (auto& h : page->widgets) {
            PackageWidget* row = h->Attached<PackageWidget>();
            EXPECT_GE(row->index, 0);
            EXPECT_LT(row->index, packs);
            // The upper limit is the number of levels, not the last index: that value means
            // everything is played. An index of 1000000 becomes the level count, which is not
            // below the start of any pack, so no row is locked. An index of -7 becomes 0 and
            // leaves only pack 0 unlocked.
            const int clamped = std::clamp(c.current, 0, static_cast<int>(Root()->pack->levels.size()));
            EXPECT_EQ(row->isLock, clamped < row->startIndex) << "pack " << row->index;
        }
        Zozid::APPageManager::Change("PlayPage", Level(1));
        ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    }
    EXPECT_EQ(Problems(), "");
}

TEST_F(LevelPageTest, ARowOpensAndClosesWithItsHeight) {
    // Index 12 lies in pack 1, which covers 10 to 24, so that row is open at entry.
    SetCurrent(12);
    LevelPage* page = Enter();
    PackageWidget* row = page->RowOf(1);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isOpen);
    // The click flips isOpen and the mark at once, while the height follows over the next frames.
    // Code that needs the final layout has to wait until IsAnimating is false.
    row->OnClick();
    EXPECT_TRUE(row->IsAnimating());
    EXPECT_FALSE(row->isOpen);
    EXPECT_TRUE(row->open->IsLiveSelf());
    Frames(10);
    EXPECT_GT(Height(row), PackageWidget::kClosedHeight) << "on its way";
    EXPECT_LT(Height(row), PackageWidget::OpenHeight(1));
    Frames(40);
    EXPECT_FALSE(row->IsAnimating());
    EXPECT_FLOAT_EQ(Height(row), PackageWidget::kClosedHeight);
    // Once closed, the row hides the button container and the inner background and gives up its
    // buttons. The pack also leaves the open list.
    EXPECT_FALSE(row->levelWidgetTrans->IsLiveSelf());
    EXPECT_FALSE(row->innerbg->GetObject()->IsLiveSelf());
    EXPECT_TRUE(row->levelWidgetList.empty());
    EXPECT_EQ(LevelPage::packageOpenList, std::vector<int>{});

    // Open again, then close and open before the animations end: one set of buttons, fully open.
    row->OnClick();
    // The scale has to come back to 1 along with the height, or the buttons would stay squashed in
    // a row of full height.
    Frames(40);
    EXPECT_FLOAT_EQ(Height(row), PackageWidget::OpenHeight(1));
    EXPECT_FLOAT_EQ(row->levelWidgetTrans->GetLocalScale().y, 1);
    row->OnClick();
    // Five frames are too few for the close to end, so the second click catches it halfway. The
    // end step of the interrupted close must not run later, as it would take the buttons away from
    // a row that is open again.
    Frames(5);
    row->OnClick();
    Frames(40);
    EXPECT_TRUE(row->isOpen);
    EXPECT_EQ(row->levelWidgetList.size(), 15u);
    // The child count is checked besides the list: a second set built over the first would give 30
    // children even if the list held only 15.
    EXPECT_EQ(row->levelWidgetTrans->ChildCount(), 15);
    EXPECT_FLOAT_EQ(Height(row), PackageWidget::OpenHeight(1));
    EXPECT_FLOAT_EQ(row->levelWidgetTrans->GetLocalScale().y, 1);
    EXPECT_FLOAT_EQ(row->innerbg->extraSize().y, PackageWidget::OpenInnerHeight(1));
    // One entry for the pack, although it was opened twice.
    EXPECT_EQ(LevelPage::packageOpenList, std::vector<int>{1});
}

TEST_F(LevelPageTest, AReusedRowDropsTheAnimationOfItsLastPack) {
    SetCurrent(0);
    LevelPage* page = Enter();
    PackageWidget* row = page->RowOf(0);
    ASSERT_NE(row, nullptr);
    row->OnClick();  // closing
    Frames(3);
    ASSERT_TRUE(row->IsAnimating());
    // Every row goes back to the pool and the list is built again while the close runs.
    page->rect->RefillCells(0);
    Frames(1);
    // A leftover animation would write heights into a row that now serves some pack at rest.
    // Checking every row on every frame catches even a single wrong frame, which a check at the
    // end would miss.
    for (int i = 0; i < 60; ++i) {
        for (auto& h : page->widgets) {
            PackageWidget* r = h->Attached<PackageWidget>();
            // The wanted height follows from the state of the row itself, because open rows differ
            // in height by pack.
            const float want = r->isOpen ? PackageWidget::OpenHeight(r->index) : PackageWidget::kClosedHeight;
            ASSERT_FLOAT_EQ(Height(r), want) << "pack " << r->index << " frame " << i;
            ASSERT_FALSE(r->IsAnimating());
        }
        Frames(1);
    }
    PackageWidget* again = page->RowOf(0);
    ASSERT_NE(again, nullptr);
    // The click had already marked the pack as closed before the refill, so the new row starts out
    // closed although the animation never finished.
    EXPECT_FALSE(again->isOpen) << "closed as the player left it";
    EXPECT_TRUE(again->levelWidgetList.empty());

    // Leaving and entering again opens the current pack.
    Zozid::APPageManager::Change("PlayPage", Level(1));
    ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    page = Enter();
    ASSERT_NE(page->RowOf(0), nullptr);
    EXPECT_TRUE(page->RowOf(0)->isOpen);
    EXPECT_EQ(Problems(), "");
}

TEST_F(LevelPageTest, ClosedRowsStayClosedWhenScrolledOutAndBack) {
    SetCurrent(0);
    LevelPage* page = Enter();
    page->RowOf(0)->OnClick();
    Frames(40);
    // Starting at pack 20 pushes the row of pack 0 out. Its widget may serve another pack
    // meanwhile, so the closed state has to be kept apart from the widget.
    page->rect->RefillCells(20);
    Frames(2);
    EXPECT_EQ(page->RowOf(0), nullptr) << "out of view";
    page->rect->RefillCells(0);
    Frames(2);
    ASSERT_NE(page->RowOf(0), nullptr);
    EXPECT_FALSE(page->RowOf(0)->isOpen);
}

// Whenever a row changes its height the rows present cover the view (none missing below, none
// lying past the removal margin), and a list at rest places and releases nothing.
TEST_F(LevelPageTest, RowsCoverTheViewAfterPacksOpenAndClose) {
    SetCurrent(60);  // packs 0 to 4 unlocked, pack 4 open at entry
    LevelPage* page = Enter();
    Zozid::OptimizedScrollRect* list = page->rect.Get();
    ASSERT_NE(list, nullptr);
    list->RefillCells(0);
    Frames(2);
    // Compares the rows present with the view, in one coordinate space where y grows upwards: the
    // top edge is max and the bottom edge is min.
    auto expectRowsCoverTheView = [&](const std::string& when) {
        SCOPED_TRACE(when);
        // Bounds are refreshed first, so that the comparison uses the layout as it is now.
        list->core().UpdateBounds(false);
        const engine::ui::Bounds view = list->core().viewBounds();
        const int first = list->itemTypeStart(), end = list->itemTypeEnd();
        // The range is half open, so the last row is end - 1. A failing ASSERT returns from this
        // lambda only, and the test goes on after it.
        ASSERT_LT(first, end) << "no row at all";
        const engine::ui::Bounds top = list->GetBounds4Item(first), bottom = list->GetBounds4Item(end - 1);
        const std::string rows = std::to_string(end - first) + " rows (" + std::to_string(first) + " to " +
                                 std::to_string(end - 1) + ")";
        if (first > 0) {  // above the first pack lies the list's own padding
            EXPECT_GE(top.max().y, view.max().y - 0.5f) << rows << ": a gap above the first row";
        }
        // When the last pack is already placed there is nothing to add below, so a gap is allowed
        // then.
        if (end < list->totalCount) {
            EXPECT_LE(bottom.min().y, view.min().y + 11) << rows << ": a gap below the last row";
        }
        // The top edge of the last row may lie below the view by the threshold plus the tolerance.
        // Anything further down should have been released.
        EXPECT_GE(bottom.max().y, view.min().y - list->threshold - 11) << rows << ": a row past the margin";
        // The content must hold exactly the rows of the range. A released row that stayed a child
        // would show up here.
        EXPECT_EQ(list->content()->GetObject()->ChildCount(), end - first);
    };
    expectRowsCoverTheView("at entry");
    // Packs 1 and 2 are closed at entry, so they are opened and then closed. Pack 4 is open
    // already and is only closed.
    for (int pack : {1, 2, 4}) {
        PackageWidget* row = page->RowOf(pack);
        ASSERT_NE(row, nullptr) << "pack " << pack;
        if (!row->isOpen) {
            row->OnClick();
            Frames(45);
            expectRowsCoverTheView("pack " + std::to_string(pack) + " opened");
        }
        // Opening a tall row can move others out of the list, so the pointer from before may
        // belong to another pack by now.
        row = page->RowOf(pack);
        ASSERT_NE(row, nullptr) << "pack " << pack;
        row->OnClick();
        Frames(45);
        expectRowsCoverTheView("pack " + std::to_string(pack) + " closed");
    }

    int placed = 0, released = 0;
    // The callbacks are copied and then wrapped. The counting versions still call the originals,
    // so the list keeps working while it is watched.
    auto instantiate = list->OnInstantiate;
    auto release = list->OnRelease;
    list->OnInstantiate = [&] {
        ++placed;
        return instantiate();
    };
    list->OnRelease = [&](engine::ui::RectTransform* item) {
        ++released;
        release(item);
    };
    Frames(30);
    EXPECT_EQ(placed, 0) << "a list at rest makes no row";
    EXPECT_EQ(released, 0);
    // The counting lambdas refer to local variables of this test, so they must be gone from the
    // list before the test returns.
    list->OnInstantiate = instantiate;
    list->OnRelease = release;
    EXPECT_EQ(Problems(), "");
}

TEST_F(LevelPageTest, ALevelButtonStartsItsLevelOnce) {
    Clear(1, 2);
    SetCurrent(1);
    LevelPage* page = Enter();
    PackageWidget* row = page->RowOf(0);
    ASSERT_NE(row, nullptr);
    // With the current index 1, button 2 is level 3 and locked. The tap must not set isClick
    // either, or the valid tap after it would be ignored.
    Button(row, 2)->OnClickLevelWidget();  // locked: nothing
    Frames(1);
    EXPECT_FALSE(page->isClick);
    Button(row, 1)->OnClickLevelWidget();
    // The first accepted tap sets isClick, which shuts out this one until the page is entered
    // again. The checks below expect level 2, not level 1, and no second change left waiting.
    Button(row, 0)->OnClickLevelWidget();  // a second quick tap
    EXPECT_TRUE(page->isClick);
    ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    EXPECT_EQ(PageName(), "PlayPage");
    EXPECT_EQ(Page()->currentLevelData(), Level(2));
    EXPECT_EQ(Page()->levelInfo->text(), "关卡 2");
    EXPECT_EQ(Zozid::APPageManager::Instance()->PendingChanges(), 0u);
    // The click event is static. If the page stayed registered after leaving, each entry would add
    // one more listener and a tap would be handled several times.
    EXPECT_EQ(LevelWidget::OnClickWidget.ListenerCount(), 0) << "the page let go of the buttons";

    // The result popup's "close" comes back to the list, which starts a level again.
    page = Enter();
    // Entering must reset isClick, or no level could be started on a second visit.
    EXPECT_FALSE(page->isClick);
    Button(page->RowOf(0), 0)->OnClickLevelWidget();
    ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    EXPECT_EQ(Page()->currentLevelData(), Level(1));
}

TEST_F(LevelPageTest, TheMissionButtonFollowsTheMissionHooks) {
    struct Case {
        bool open;
        int complete;
        bool markShown;
    };
    // The mark is hidden only when the second hook returns 2. In the first case the button itself
    // is hidden, yet the icon still counts as live, because the check reads the flag of the icon
    // alone.
    for (const Case& c : {Case{false, 0, true}, Case{true, 1, true}, Case{true, 2, false}}) {
        LevelPage::missionIsOpen = [&] { return c.open; };
        LevelPage::missionIsComplete = [&] { return c.complete; };
        LevelPage* page = Enter();
        EXPECT_EQ(page->dailyMissionBtn->GetObject()->IsLiveSelf(), c.open);
        EXPECT_EQ(page->dailyMissionBtn->imgIcon->GetObject()->IsLiveSelf(), c.markShown);
        Zozid::APPageManager::Change("PlayPage", Level(1));
        ASSERT_TRUE(RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }));
    }
    // The hooks are static and their lambdas refer to the case of the loop, so they are cleared as
    // soon as the loop is over. The page must then cope with empty hooks.
    LevelPage::missionIsOpen = nullptr;
    LevelPage::missionIsComplete = nullptr;
    LevelPage* page = Enter();
    EXPECT_FALSE(page->dailyMissionBtn->GetObject()->IsLiveSelf()) << "no mission without the popup";
}

TEST_F(LevelPageTest, TheStoreAndTheSettingsReturnToTheListAndBackLeadsHome) {
    LevelPage* page = Enter();
    EXPECT_EQ(page->coinText->text(), std::to_string(Quorvane::Wallet::GetItemCount("coin")));
    page->OnClickStore();
    ASSERT_TRUE(RunUntil([&] { return Current() == "StorePopup"; }));
    // Coins are gained while the store covers the list, so the label is out of date until the
    // popup closes. The later check passes only if the page refreshes it on return.
    Quorvane::Wallet::Gain("coin", 10, "test");
    auto* store = Popup<tarnwhistle::StorePopup>();
    // The close button is pressed only after the opening animation has ended.
    ASSERT_TRUE(RunUntil([&] { return !store->IsPlayingAnimation(); }));
    store->OnClickClose();
    ASSERT_TRUE(RunUntil([&] { return Current().empty(); }));
    EXPECT_EQ(page->coinText->text(), std::to_string(Quorvane::Wallet::GetItemCount("coin")));

    // The settings popup opens over the list and closes back to it; the back button leads home.
    page->OnClickSetting();
    ASSERT_TRUE(RunUntil([&] { return Current() == "LevelSettingPopup"; }));
    auto* settings = Popup<tarnwhistle::LevelSettingPopup>();
    ASSERT_TRUE(RunUntil([&] { return !settings->IsPlayingAnimation(); }));
    settings->OnClickClose();
    ASSERT_TRUE(RunUntil([&] { return Current().empty(); }));
    EXPECT_EQ(PageName(), "LevelPage");
    page->OnClickBack();
    ASSERT_TRUE(RunUntil([&] { return PageName() == "MainPage"; }));
    EXPECT_EQ(Problems(), "");
}

// Pictures of the list for a person to look at (build/app_screens/levels_*.png).
class LevelScreensTest : public LevelPageTest {
protected:
    // Asks the base fixture for a window. Where none can be opened, the tests skip themselves.
    LevelScreensTest() : LevelPageTest(true) {}
    // A player in the second pack: the first pack and seven levels after it played.
    void PlayedSeventeen() {
        // The stars of level n are at n - 1. Each level has at least one, so every played button
        // in the pictures shows stars.
        const int stars[17] = {3, 3, 2, 3, 1, 3, 2, 3, 3, 2, 3, 2, 3, 1, 3, 2, 3};
        for (int n = 1; n <= 17; ++n) Clear(n, stars[n - 1]);
        // Index 17 is level 18, the eighth button of pack 1 because 17 - 10 = 7.
        SetCurrent(17);
        Quorvane::Wallet::Gain("coin", 1250, "test");
        LevelPage::missionIsOpen = [] { return true; };
        LevelPage::missionIsComplete = [] { return 1; };
    }
    // The mission hooks are static, so leaving them set would show the mission button in later
    // tests.
    void TearDown() override {
        LevelPage::missionIsOpen = nullptr;
        LevelPage::missionIsComplete = nullptr;
        LevelPageTest::TearDown();
    }
};

TEST_F(LevelScreensTest, TheListWithTheCurrentPackOpen) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    PlayedSeventeen();
    LevelPage* page = Enter();
    Frames(20);
    engine::Image shot = Shoot("levels_current_pack.png");
    ASSERT_FALSE(shot.Empty());
    PackageWidget* row = page->RowOf(1);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isOpen);
    EXPECT_FALSE(Button(row, 7)->IsLock()) << "level 18, the one to play";
    EXPECT_TRUE(Button(row, 8)->IsLock());
    EXPECT_EQ(Problems(), "");
}

TEST_F(LevelScreensTest, TwoPacksOpenFromTheTop) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    PlayedSeventeen();
    LevelPage* page = Enter();
    page->rect->RefillCells(0);
    Frames(2);
    ASSERT_NE(page->RowOf(0), nullptr);
    // Only the current pack, pack 1, is open at entry. This click opens pack 0 above it.
    page->RowOf(0)->OnClick();
    // Eight frames into the opening the row is still growing, which is what the first picture is
    // meant to catch.
    Frames(8);
    Shoot("levels_opening.png");
    Frames(40);
    engine::Image shot = Shoot("levels_two_open.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_TRUE(page->RowOf(0)->isOpen);
    EXPECT_TRUE(page->RowOf(0)->badge->IsLiveSelf());
}

// The list after a pack near the top has closed: the rows below it fill the view again.
TEST_F(LevelScreensTest, TheListAfterAPackClosed) {
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    PlayedSeventeen();
    LevelPage* page = Enter();
    page->rect->RefillCells(0);
    Frames(2);
    ASSERT_NE(page->RowOf(1), nullptr);
    ASSERT_TRUE(page->RowOf(1)->isOpen);
    page->RowOf(1)->OnClick();
    Frames(45);
    engine::Image shot = Shoot("levels_after_closing.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_FALSE(page->RowOf(1)->isOpen);
    // The end is exclusive, so 9 means that at least packs 0 to 8 have been placed.
    EXPECT_GE(page->rect->itemTypeEnd(), 9) << "closed rows fill the view again";
}

}  // namespace
}  // namespace apptest

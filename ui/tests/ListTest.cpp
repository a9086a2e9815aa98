// The recycling list and the snapping pager.
#include "ListTestUtil.h"
#include "Zozid/APHorizontalScrollRectSnap.h"
#include "Zozid/APScrollRectLevel.h"
#include "engine/Log.h"
#include "engine/media/Sprite.h"
#include "engine/ui/Image.h"

namespace uifw {
namespace {

// The rig is built by the individual tests, not in a SetUp, so a test can choose its own row total
// and viewport. The two helpers check what has to hold after the list has moved rows: the children
// match the index range, and the rows leave no gap in the view.
class ListTest : public FrameworkFixture {
protected:
    ListRig rig;
    // The list's range is half open: itemTypeStart is the first present index and itemTypeEnd is
    // one past the last. With a range of 40 to 50, the content must hold ten children showing 40,
    // 41 and so on up to 49, in child order. A row without a recorded index reads as -999 and
    // fails here.
    void ExpectConsistent() {
        std::vector<int> shown = rig.Shown();
        // The count is asserted first because the loop below compares by position. A failed ASSERT
        // leaves just this helper, and the calling test goes on.
        ASSERT_EQ(static_cast<int>(shown.size()), rig.list->itemTypeEnd() - rig.list->itemTypeStart());
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i], rig.list->itemTypeStart() + int(i));
    }
    // The viewport is covered by present rows.
    void ExpectCovered() {
        // The y axis points up, so max().y is a top edge and min().y a bottom edge. The first row
        // must reach the top of the view and the last row its bottom, with half a unit allowed for
        // rounding.
        const ui::Bounds v = rig.list->core().viewBounds();
        ui::Bounds first = rig.list->GetBounds4Item(rig.list->itemTypeStart());
        ui::Bounds last = rig.list->GetBounds4Item(rig.list->itemTypeEnd() - 1);
        EXPECT_GE(first.max().y, v.max().y - 0.5f);
        EXPECT_LE(last.min().y, v.min().y + 0.5f);
    }
};

TEST_F(ListTest, FillingPlacesOnlyTheRowsThatCoverTheViewport) {
    rig.Build(1000);
    Frame();
    // Rows are placed inside this call, so the range and the recorded callbacks can be checked
    // without running another frame.
    rig.list->RefillCells(0);
    EXPECT_EQ(rig.list->itemTypeStart(), 0);
    EXPECT_EQ(rig.list->itemTypeEnd(), 10);  // 500 / 50
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back("new");
        expected.push_back("fill " + std::to_string(i));
    }
    EXPECT_EQ(rig.calls, expected) << "each row is asked for, then filled, in order";
    ExpectConsistent();

    // Refill at pack 40: the old rows go back first (last child first), then 40.. are placed.
    rig.calls.clear();
    // The ten releases take calls 0 to 9, so the first "new" is call 10 and its fill is call 11.
    // Since the releases come before the placing, the rig's free list already holds ten rows when
    // the first one is asked for, and made stays at 10.
    rig.list->RefillCells(40);
    ASSERT_GE(rig.calls.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rig.calls[i], "release");
    EXPECT_EQ(rig.calls[10], "new");
    EXPECT_EQ(rig.calls[11], "fill 40");
    EXPECT_EQ(rig.made, 10) << "released rows are reused";
    ExpectConsistent();

    // Clearing also sets totalCount to 0, so a caller who wants rows again has to set the total
    // before the next refill.
    rig.list->ClearCells();
    EXPECT_EQ(rig.list->totalCount, 0);
    EXPECT_EQ(rig.Content()->GetObject()->ChildCount(), 0);
    rig.list->RefillCells(0);  // totalCount not set again: nothing is placed
    EXPECT_EQ(rig.Content()->GetObject()->ChildCount(), 0);
    EXPECT_EQ(rig.Content()->anchorOffset().y, 0);
}

// A row that changes its height without the content moving (a pack row closing) leaves the list to
// fit its rows to the new content: the view stays covered, rows pushed past the margin go, and a
// list at rest asks for nothing.
TEST_F(ListTest, RowsFollowARowThatGrowsOrShrinksInPlace) {
    rig.Build(1000);
    Frame();
    rig.list->RefillCells(0);
    Frame(2);
    // The content has children just for present rows, so the child position is the index minus
    // itemTypeStart. With a start of 5, index 7 is child 2. The lookup is repeated on each call
    // because the range can shift between steps.
    auto heightOf = [&](int index) {
        return rig.list->content()
            ->GetObject()
            ->GetChild(index - rig.list->itemTypeStart())
            ->Attached<ui::LayoutHints>();
    };
    struct Step {
        float height;
        const char* what;
    };
    // Starting from row 0 in a 500 high view, a height of 400 gives 50 + 400 + 50, so three rows
    // fill it. Back at 50 it takes ten rows again. At 10 the first ten rows reach 460, so an
    // eleventh is needed. The steps therefore cover both dropping and adding rows.
    for (const Step step :
         {Step{400, "row 1 grows"}, Step{50, "row 1 shrinks"}, Step{10, "row 1 shrinks further"}}) {
        SCOPED_TRACE(step.what);
        heightOf(1)->SetPreferredHeight(step.height);
        Frame(3);
        ExpectConsistent();
        rig.list->core().UpdateBounds(false);
        ExpectCovered();
        const ui::Bounds v = rig.list->core().viewBounds();
        const ui::Bounds last = rig.list->GetBounds4Item(rig.list->itemTypeEnd() - 1);
        // The last row may lie below the view, but its top must be no further than threshold under
        // the view's bottom edge.
        EXPECT_GE(last.max().y, v.min().y - rig.list->threshold) << "no row lies past the margin";
    }
    // The calls made during the three steps are dropped first, so whatever is recorded in the next
    // twenty frames comes from a list that nobody touches. A list that kept adding and removing
    // the same edge row would show up here.
    rig.calls.clear();
    Frame(20);
    EXPECT_TRUE(rig.calls.empty()) << "a list at rest places and releases nothing";
}

TEST_F(ListTest, ScrollingAThousandRowsRecyclesAHandfulOfObjects) {
    rig.Build(1000);
    Frame();
    rig.list->RefillCells(0);
    // Recording is switched off because the scroll makes thousands of calls that no check reads.
    // The map of shown indices is still kept up to date, which ExpectConsistent relies on.
    rig.record = false;
    // Down to the end in uneven steps, then back up; rows come and go at both edges.
    for (int i = 0; i < 2000 && rig.list->itemTypeEnd() < 1000; ++i) {
        // The content has to travel 50000 - 500 = 49500 units, about 1338 steps of 37, so the
        // limit of 2000 steps leaves room and still ends the loop if the range stops advancing. A
        // step that is no divisor of the row height meets the edges at changing offsets.
        rig.ScrollBy(37);
        ExpectConsistent();
    }
    EXPECT_EQ(rig.list->itemTypeEnd(), 1000);
    rig.list->SetVelocity({0, 1});  // as during a drag: the rows at the top stay while it moves
    rig.ScrollBy(300);              // past the end: no index beyond the data is asked for
    EXPECT_EQ(rig.list->itemTypeEnd(), 1000);
    Frame(120);  // springs back
    ExpectCovered();
    for (int i = 0; i < 2000 && rig.list->itemTypeStart() > 0; ++i) {
        // The way back takes about 934 steps. A step of 53 is larger than a row, so one step can
        // carry a whole row across an edge.
        rig.ScrollBy(-53);
        ExpectConsistent();
    }
    EXPECT_EQ(rig.list->itemTypeStart(), 0);
    // Ten rows fill the view, so the limit leaves six more for the margins. Made counts rows
    // created over the whole run, while the child count below looks at the rows present at the
    // end.
    EXPECT_LE(rig.made, 16) << "a thousand rows are drawn with the objects of one screen and a margin";
    EXPECT_LE(rig.Content()->GetObject()->ChildCount(), 16);
}

TEST_F(ListTest, ScrollToARowBringsItsTopToTheViewportTop) {
    rig.Build(1000);
    Frame();
    rig.list->RefillCells(0);
    // Row 500 begins 500 x 50 = 25000 units below the top and is far outside the present range, so
    // the list has to recycle its way there. The loop stops as soon as the scroll reports its end,
    // and 600 frames, ten seconds, is the limit.
    rig.list->SrollToCell(500, 20000);
    for (int i = 0; i < 600 && rig.list->IsScrollingToCell(); ++i) Frame();
    EXPECT_FALSE(rig.list->IsScrollingToCell());
    ExpectConsistent();
    ui::Bounds item = rig.list->GetBounds4Item(500);
    EXPECT_NEAR(item.max().y, rig.list->core().viewBounds().max().y, 0.5f);
    ExpectCovered();

    // Back up to a row above the present ones.
    rig.list->SrollToCell(3, 20000);
    for (int i = 0; i < 600 && rig.list->IsScrollingToCell(); ++i) Frame();
    EXPECT_NEAR(rig.list->GetBounds4Item(3).max().y, rig.list->core().viewBounds().max().y, 0.5f);

    // Near the end the last row stops at the bottom edge instead.
    rig.list->SrollToCell(998, 20000);
    for (int i = 0; i < 600 && rig.list->IsScrollingToCell(); ++i) Frame();
    EXPECT_EQ(rig.list->itemTypeEnd(), 1000);
    EXPECT_GE(rig.list->GetBounds4Item(999).min().y, rig.list->core().viewBounds().min().y - 60);

    struct Bad {
        int index;
        float speed;
        const char* log;
    };
    // With 1000 rows the valid indices are 0 to 999, so 1000 is the first one past the data. A
    // speed of 0 could never arrive. The log is cleared before each call, so a message that is
    // found belongs to this case.
    for (const Bad& b : {Bad{1000, 100, "invalid index 1000"}, Bad{-1, 100, "invalid index -1"},
                         Bad{5, 0, "invalid speed 0"}}) {
        engine::Log::ClearRecent();
        rig.list->SrollToCell(b.index, b.speed);
        EXPECT_FALSE(rig.list->IsScrollingToCell());
        EXPECT_NE(engine::Log::Recent().find(b.log), std::string::npos) << b.log;
    }
}

TEST_F(ListTest, PausedGameHoldsTheScrollToARow) {
    rig.Build(1000);
    Frame();
    rig.list->RefillCells(0);
    // The frames go on while game time stands still. The scroll must stay pending without moving
    // the rows, and not be given up or jump to its goal.
    Time::setTimeScale(0);
    rig.list->SrollToCell(200, 5000);
    Frame(10);
    EXPECT_TRUE(rig.list->IsScrollingToCell());
    EXPECT_EQ(rig.list->itemTypeStart(), 0);
    // Time has to run again before the loop, which would otherwise use up its 600 frames with the
    // scroll still pending.
    Time::setTimeScale(1);
    for (int i = 0; i < 600 && rig.list->IsScrollingToCell(); ++i) Frame();
    EXPECT_NEAR(rig.list->GetBounds4Item(200).max().y, rig.list->core().viewBounds().max().y, 0.5f);
}

TEST_F(ListTest, ZeroHeightViewportGetsNoRow) {
    rig.Build(1000, {0, 0, 400, 0});
    Frame();
    rig.list->RefillCells(0);
    EXPECT_EQ(rig.Content()->GetObject()->ChildCount(), 0);
    EXPECT_FLOAT_EQ(rig.list->verticalNormalizedPosition(), 0.5f);
    // With no row present there is no extent to turn into a position, so the getter reports 0.5
    // and the setter leaves the content where it is. The frames at the end have no check of their
    // own; they must simply run through with an empty list.
    rig.list->SetVerticalNormalizedPosition(0.7f);  // nothing present: nothing moves
    EXPECT_EQ(rig.Content()->anchorOffset().y, 0);
    Frame(3);
}

// ---------------------------------------------------------------- pager

class PagerTest : public FrameworkFixture {
protected:
    ui::ScrollView* sr = nullptr;
    APHorizontalScrollRectSnap* snap = nullptr;
    // Change events in the order they were raised, as the page index and the page's object name.
    std::vector<std::pair<int, std::string>> changes;

    // The view is 800 wide and a page 600, and the expectations in these tests come from those two
    // numbers.
    void Build(int pages = 3) {
        auto* canvas = ui::StandardControls::CreateCanvas("PagerCanvas");
        sr = ui::StandardControls::CreateScrollView("Pager", canvas->GetObject(), false);
        auto* rt = ui::RectTransform::Of(sr->GetObject());
        rt->SetExtraSize({800, 400});
        sr->viewport()->Stretch();
        sr->SetVertical(false);
        for (int i = 0; i < pages; ++i) {
            SceneObject* p = ui::CreateElement("Page" + std::to_string(i), sr->content()->GetObject());
            ui::RectTransform::Of(p)->SetExtraSize({600, 300});
            p->Attach<ui::Image>();
        }
        snap = sr->GetObject()->Attach<APHorizontalScrollRectSnap>();
        // The listener is added before the first frame runs, so an event raised during the pager's
        // own setup would be recorded too. The test of the side insets depends on that.
        snap->OnChangeItem().AddListener([this](int i, ui::RectTransform* page) {
            changes.push_back({i, page->Name()});
        });
        Frame(2);  // the pager sets itself up at the end of its first frame
    }
    // The content stands at 0 for page 0 and moves left by one page width per page, so page 2 is
    // at -1200.
    float ContentX() const { return sr->content()->anchorOffset().x; }
    ui::PointerInfo At(float x) {
        ui::PointerInfo e;
        e.position = {x, 500};
        return e;
    }
};

TEST_F(PagerTest, SideInsetsCentreTheFirstAndLastPage) {
    Build();
    ASSERT_EQ(snap->Items().size(), 3u);
    // The inset is half of what a page leaves free in the view: (800 - 600) / 2 = 100 on either
    // side.
    EXPECT_FLOAT_EQ(snap->HLG()->padding().left, 100);
    EXPECT_FLOAT_EQ(snap->HLG()->padding().right, 100);
    EXPECT_EQ(snap->LastIndex(), 0);
    EXPECT_TRUE(changes.empty()) << "the first page at start raises no event";
}

TEST_F(PagerTest, SnapHalvesTheDistanceEachFrameThenLandsExactly) {
    Build();
    // The content is pushed 50 units off page 0 by hand, and the target item then starts the snap.
    // The seventh frame lands on 0 where halving alone would give 0.390625, and the target is
    // cleared once the page has arrived.
    sr->content()->SetAnchorOffset({50, 0});
    snap->SetTargetItem(snap->Items()[0].Get());
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        Frame();
        xs.push_back(ContentX());
    }
    const std::vector<float> expected = {25, 12.5f, 6.25f, 3.125f, 1.5625f, 0.78125f, 0, 0};
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-3f) << "frame " << i;
    EXPECT_EQ(snap->TargetItem(), nullptr);
}

TEST_F(PagerTest, SwipesTurnPagesAndSlowDragsSnapToTheClosest) {
    Build();
    struct Case {
        const char* name;
        float fromX, toX;
        int frames;
        int expectIndex;
    };
    // A 300-pixel move to the left in 0.15 s is 2000 px/s, above 0.3 x 800: next page. Over 0.3 s
    // it is no swipe, and a drag without movement is none either.
    const std::vector<Case> cases = {
        {"fast swipe left", 500, 200, 9, 1},
        {"fast swipe right", 200, 500, 9, 0},
        {"slow drag", 500, 200, 18, 0},
        {"no movement", 300, 300, 3, 0},
    };
    // The cases share one pager and depend on their order: the first leaves it on page 1, the
    // second brings it back to page 0, and the last two must stay there. That is why just two
    // changes are recorded after the loop.
    for (const Case& c : cases) {
        auto begin = At(c.fromX);
        snap->OnBeginDrag(begin);
        // The frames between begin and end set the duration of the drag: 9 frames are 0.15 s and
        // 18 are 0.3 s. The 30 frames after the release give the snap time to finish.
        Frame(c.frames);
        auto end = At(c.toX);
        snap->OnEndDrag(end);
        Frame(30);
        EXPECT_EQ(snap->LastIndex(), c.expectIndex) << c.name;
        EXPECT_NEAR(ContentX(), -600.0f * c.expectIndex, 0.01f) << c.name;
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, std::string>>{{1, "Page1"}, {0, "Page0"}}));

    changes.clear();
    snap->Prev();  // on the first page: snaps back, no event
    Frame(30);
    EXPECT_TRUE(changes.empty());
    // With true as the second argument the content is at its goal when Move returns, with no frame
    // in between, and the event has already been raised.
    snap->Move(2, true);
    EXPECT_NEAR(ContentX(), -1200, 0.01f);
    EXPECT_EQ(changes.back().first, 2);
}

// What each setting does, set through its property; every case starts from a fresh pager.
TEST_F(PagerTest, SettingsChangeSwipesAndSnaps) {
    struct Case {
        const char* name;
        std::function<void(APHorizontalScrollRectSnap&)> set;
        float fromX, toX;
        int frames;  // 60 a second
        int expectIndex;
    };
    // The drag covers 300 pixels. With a time limit of 0.5 s, 18 frames still count as a swipe,
    // and 1000 px/s is above 0.3 x 800 = 240. A sensitivity of 5 asks for 5 x 800 = 4000 px/s,
    // which the 2000 px/s of the fast swipe does not reach.
    const std::vector<Case> cases = {
        {"defaults: a fast swipe turns", [](auto&) {}, 500, 200, 9, 1},
        {"swipe by speed off", [](auto& s) { s.SetUseSwipeBySpeed(false); }, 500, 200, 9, 0},
        {"longer swipe time", [](auto& s) { s.SetSwipeThresholdTime(0.5f); }, 500, 200, 18, 1},
        {"higher sensitivity", [](auto& s) { s.SetSwipeSensitivity(5); }, 500, 200, 9, 0},
    };
    for (const Case& c : cases) {
        changes.clear();
        Build();
        c.set(*snap);
        auto begin = At(c.fromX);
        snap->OnBeginDrag(begin);
        Frame(c.frames);
        auto end = At(c.toX);
        snap->OnEndDrag(end);
        Frame(60);
        EXPECT_EQ(snap->LastIndex(), c.expectIndex) << c.name;
        EXPECT_NEAR(ContentX(), -600.0f * c.expectIndex, 0.01f) << c.name;
        // The parent of the scroll view is the canvas, so the whole pager goes before the next
        // Build makes another under the same names.
        SceneObject::DestroyNow(sr->GetObject()->Parent());
        Frame();
    }

    Build();
    // A quarter of 80 is 20, so the first frame leaves the content at 60. With the default, which
    // halves the distance, it would be at 40.
    snap->SetSnapSpeed(0.25f);
    sr->content()->SetAnchorOffset({80, 0});
    snap->SetTargetItem(snap->Items()[0].Get());
    Frame();
    EXPECT_NEAR(ContentX(), 60, 1e-3f) << "a quarter of the way each frame";
}

TEST_F(PagerTest, ScreenSpacingListenerAndIndicatorIcons) {
    // The pager is handed the listener's scene object, not the interface, so the listener has to
    // be a component that also implements IScrollRectSnap.
    struct Listener : engine::Component, IScrollRectSnap {
        std::vector<std::string> calls;
        void OnChangeItem(int i, ui::RectTransform*) override {
            calls.push_back("change " + std::to_string(i));
        }
        void OnUpdateItem(int i, ui::RectTransform*) override {
            calls.push_back("update " + std::to_string(i));
        }
    };
    Build();
    auto* listener = SceneObject::Create("Listener")->Attach<Listener>();
    snap->SetEventListener(listener->GetObject());
    EXPECT_EQ(snap->EventListener(), listener->GetObject());
    snap->SetUseScreenSpacing(true);
    auto dot = [](const char* name) {
        return std::make_shared<const engine::Sprite>(
            name, "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>", engine::Vec2{8, 8},
            engine::SpriteInfo{});
    };
    snap->SetActiveIcon(dot("on"));
    snap->SetDeactiveIcon(dot("off"));
    snap->SetItemIndicatorAlign(APHorizontalScrollRectSnap::ITEM_INDICATOR_ALIGN::BOTTOM);
    // The refresh reports the pages to the listener in index order, and the indicator icons are
    // read after it.
    snap->Refresh();
    EXPECT_FLOAT_EQ(snap->HLG()->spacing(), 100) << "pages stand one side inset apart";
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"update 0", "update 1", "update 2"}));

    // Lists the sprite names of the live indicator images in child order, with a space after each
    // one. Indicators that are switched off are left out, so the string shows just what a player
    // could see.
    auto icons = [&] {
        std::string out;
        SceneObject* holder = snap->IndicatorParent()->GetObject();
        for (int i = 0; i < holder->ChildCount(); ++i)
            if (auto* img = holder->GetChild(i)->Attached<ui::Image>();
                img && holder->GetChild(i)->IsLiveSelf())
                out += img->sprite() ? img->sprite()->Name() + " " : "none ";
        return out;
    };
    EXPECT_EQ(icons(), "on off off ");
    snap->Move(2, true);
    EXPECT_EQ(icons(), "off off on ");
    EXPECT_EQ(listener->calls.back(), "change 2");
}

// ---------------------------------------------------------------- level pages

class LevelPagesTest : public FrameworkFixture {
protected:
    // Keeps the reported (page, level) pairs in call order, so a test can check the order of the
    // slots as well as their number.
    struct Listener : engine::Component, IScrollRectLevel {
        std::vector<std::pair<int, int>> levels;  // (page, level)
        int pages = 0;
        void OnUpdatePage(int, ui::RectTransform*) override { ++pages; }
        void OnUpdateLevel(int pageIndex, int levelIndex, ui::RectTransform*) override {
            levels.push_back({pageIndex, levelIndex});
        }
    };
    APScrollRectLevel* level = nullptr;
    Listener* listener = nullptr;

    // Puts the pager and the level grid on the same scroll view and sets the listener and the slot
    // template. No pages are asked for here; the test calls Rebuild with the sizes it wants.
    void Build() {
        eng->ObjectTemplates().Register("LevelSlot", [](SceneObject& o) { ui::RectTransform::Of(&o); });
        auto* canvas = ui::StandardControls::CreateCanvas("LevelCanvas");
        auto* sr = ui::StandardControls::CreateScrollView("Levels", canvas->GetObject(), false);
        ui::RectTransform::Of(sr->GetObject())->SetExtraSize({800, 400});
        sr->GetObject()->Attach<APHorizontalScrollRectSnap>();
        level = sr->GetObject()->Attach<APScrollRectLevel>();
        listener = SceneObject::Create("LevelListener")->Attach<Listener>();
        level->SetEventListener(listener->GetObject());
        level->SetLevelTemplate("LevelSlot");
    }
    // Level indices start again on each page. Slots(2, 0, 12) is (0,0) to (0,11) followed by (1,0)
    // to (1,11).
    static std::vector<std::pair<int, int>> Slots(int pages, int from, int to) {
        std::vector<std::pair<int, int>> out;
        for (int p = 0; p < pages; ++p)
            for (int l = from; l < to; ++l) out.push_back({p, l});
        return out;
    }
};

TEST_F(LevelPagesTest, GridsReportTheirSlotsAndShrinkingHidesRows) {
    Build();
    EXPECT_EQ(level->LevelTemplate(), "LevelSlot");
    EXPECT_TRUE(level->PageTemplate().empty());
    // The arguments are pages, slots in a row, and rows on a page: 3 x 4 gives 12 slots on each of
    // the two pages.
    level->Rebuild(2, 3, 4);
    ASSERT_EQ(level->Pages().size(), 2u);
    EXPECT_EQ(listener->levels, Slots(2, 0, 12));
    for (auto& page : level->Pages()) {
        auto rows = APScrollRectLevel::GetChildren(page.Get());
        ASSERT_EQ(rows.size(), 4u);
        for (auto* row : rows) EXPECT_EQ(APScrollRectLevel::GetChildren(row).size(), 3u);
    }
    listener->levels.clear();
    // Going from four rows to two keeps the row objects and switches rows 2 and 3 off. GetChildren
    // returns inactive children too, so the count stays at 4 and a listener must expect slots that
    // are not visible.
    level->Rebuild(2, 3, 2);
    EXPECT_EQ(listener->levels, Slots(2, 0, 12)) << "hidden rows still report their slots";
    auto rows = APScrollRectLevel::GetChildren(level->Pages()[0].Get());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[2]->GetObject()->IsLiveSelf());
    EXPECT_FALSE(rows[3]->GetObject()->IsLiveSelf());
    EXPECT_TRUE(rows[1]->GetObject()->IsLiveSelf());

    level->SetLevelTemplate("");  // no template: nothing is built
    level->Rebuild();
    EXPECT_TRUE(level->Pages().empty());
}

}  // namespace
}  // namespace uifw

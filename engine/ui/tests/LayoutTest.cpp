/*
 * Each test builds a small tree of elements under an overlay canvas, has it laid out and compares
 * the resulting rectangles with numbers worked out by hand. The group tests call
 * LayoutPass::RelayoutNow on their root, so no frame has to run. The last two tests go through the
 * rebuild queue instead, which Frame() or FlushCanvases() works off. Children get their wishes
 * from LayoutHints, and the positions of group children are read through FromTopLeft. The table
 * tests share one canvas between their cases, so each case destroys its root before the next one
 * is built.
 */
#include "UiTestUtil.h"

using namespace uitest;

namespace {

class LayoutTest : public UiFixture {
protected:
    Canvas* canvas = nullptr;
    void SetUp() override {
        // The base call comes first: it sets the pointer source and drag threshold on the UI
        // system. The engine itself is a fixture member and is already running here.
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    // A child with a layout element of the given min / preferred / flexible height and width.
    static RectTransform* Item(SceneObject* parent, const std::string& name, Vec2 min, Vec2 pref, Vec2 flex) {
        // CreateElement supplies the RectTransform, but the hints have to be attached here.
        auto* rt = CreateElement(name, parent)->Attached<RectTransform>();
        auto* le = rt->GetObject()->Attach<LayoutHints>();
        le->SetMinWidth(min.x);
        le->SetMinHeight(min.y);
        le->SetPreferredWidth(pref.x);
        le->SetPreferredHeight(pref.y);
        le->SetFlexibleWidth(flex.x);
        le->SetFlexibleHeight(flex.y);
        return rt;
    }
    // Screen rects relative to the group's top-left corner, y down (as a layout reads).
    static Rect FromTopLeft(RectTransform* group, RectTransform* child) {
        Rect g = group->ScreenRect(), c = child->ScreenRect();
        // Screen y grows upwards, so the distance from the top is the gap between the two top
        // edges. In a group spanning 0 to 200, a row from 150 to 190 gives 200 - 190 = 10.
        return {c.x - g.x, g.yMax() - c.yMax(), c.width, c.height};
    }
};

// The group is 200 wide in all the cases, so the rows are 200 - 10 - 10 = 180 wide throughout. The
// list of expected rectangles needs three entries, because the loop indexes it by row.
struct VerticalCase {
    const char* name;
    float groupHeight;
    bool controlHeight, forceExpandHeight;
    BoxAlign alignment;
    std::vector<Rect> expected;  // x, y from the group's top-left corner, y down
};

// With height control, padding and spacing come off first. At 200 that leaves 170 for the rows;
// they prefer 140, and the spare 30 is split 0 : 1 : 2 into 0, 10 and 20. At 130 it leaves 100,
// which is halfway between the total minimum of 60 and the 140, so each row gets its minimum plus
// half of its way to preferred. At 50 only 20 is left, so the rows stay at their minimum and the
// last one ends at 80, outside the group.
TEST_F(LayoutTest, VerticalGroupSharesHeightByMinPreferredAndFlexible) {
    // Three rows: min 20 / preferred 40 / flexible 0, 20/40/1, 20/60/2; padding 10 all round, spacing 5.
    const std::vector<VerticalCase> cases = {
        {"room for preferred, flexible shares the rest",
         200,
         true,
         false,
         BoxAlign::UpperLeft,
         {{10, 10, 180, 40}, {10, 55, 180, 40 + 10}, {10, 110, 180, 60 + 20}}},
        {"between min and preferred",
         130,
         true,
         false,
         BoxAlign::UpperLeft,
         {{10, 10, 180, 20 + 20 * 0.5f}, {10, 45, 180, 30}, {10, 80, 180, 20 + 40 * 0.5f}}},
        {"below min: min sizes overflow",
         50,
         true,
         false,
         BoxAlign::UpperLeft,
         {{10, 10, 180, 20}, {10, 35, 180, 20}, {10, 60, 180, 20}}},
        {"no size control: rows keep 30 and are placed",
         200,
         false,
         false,
         BoxAlign::UpperLeft,
         {{10, 10, 180, 30}, {10, 45, 180, 30}, {10, 80, 180, 30}}},
        {"no control, centred: the block sits in the middle",
         200,
         false,
         false,
         BoxAlign::MiddleCenter,
         {{10, 50, 180, 30}, {10, 85, 180, 30}, {10, 120, 180, 30}}},
        {"force expand without control: cells grow, rows stay at the cell top",
         200,
         false,
         true,
         BoxAlign::UpperLeft,
         {{10, 10, 180, 30},
          {10, 10 + 30 + 80 / 3.0f + 5, 180, 30},
          {10, 10 + 2 * (30 + 80 / 3.0f + 5), 180, 30}}},
    };
    // Without height control the rows and gaps form a block of 3 * 30 + 2 * 5 = 100. Centred in
    // 200, it starts at 50. With forced expansion, the 180 inside the padding has 80 to spare, so
    // each cell grows by 80 / 3 while its row stays 30 high.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* g = Box("Group", canvas->GetObject(), {0, 0, 200, c.groupHeight});
        auto* group = g->GetObject()->Attach<ColumnLayout>();
        group->SetPadding({10, 10, 10, 10});
        group->SetSpacing(5);
        group->sizeChildWidth = true;
        group->sizeChildHeight = c.controlHeight;
        group->stretchChildWidth = true;
        group->stretchChildHeight = c.forceExpandHeight;
        group->SetChildAlign(c.alignment);
        std::vector<RectTransform*> rows = {Item(g->GetObject(), "a", {0, 20}, {0, 40}, {0, 0}),
                                            Item(g->GetObject(), "b", {0, 20}, {0, 40}, {0, 1}),
                                            Item(g->GetObject(), "c", {0, 20}, {0, 60}, {0, 2})};
        // The height of 30 shows up only in the cases without height control. The width of 50
        // should never show, since width is controlled and stretched in every case.
        for (auto* r : rows) r->SetExtraSize({50, 30});
        LayoutPass::RelayoutNow(g);
        for (std::size_t i = 0; i < rows.size(); ++i) ExpectRect(FromTopLeft(g, rows[i]), c.expected[i]);
        // These sums come from the hints, so they are checked only where the hints drive the row
        // heights. They don't depend on the group's own height: the same 170 and 90 are expected
        // at 200, 130 and 50.
        if (c.controlHeight) {
            EXPECT_NEAR(group->preferredHeight(), 10 + 40 + 5 + 40 + 5 + 60 + 10, 0.01f);  // 170
            EXPECT_NEAR(group->minHeight(), 10 + 20 + 5 + 20 + 5 + 20 + 10, 0.01f);
        }
        // Removed at once, so that the next case starts on a canvas without this group.
        SceneObject::DestroyNow(g->GetObject());
    }
}

TEST_F(LayoutTest, HorizontalGroupAlignsAcrossAndSkipsIgnoredAndInactiveChildren) {
    RectTransform* g = Box("Row", canvas->GetObject(), {0, 0, 300, 100});
    auto* group = g->GetObject()->Attach<RowLayout>();
    group->SetSpacing(10);
    group->sizeChildWidth = true;
    group->sizeChildHeight = true;
    group->stretchChildWidth = false;
    group->stretchChildHeight = false;
    // Right alignment applies to the row as a whole, bottom alignment to each child on its own.
    // The children differ in height, so their top edges differ too.
    group->SetChildAlign(BoxAlign::LowerRight);
    auto* a = Item(g->GetObject(), "a", {0, 0}, {50, 40}, {0, 0});
    auto* hidden = Item(g->GetObject(), "hidden", {0, 0}, {70, 40}, {0, 0});
    // This child sits between the two visible ones. If it still counted, it would take 70 plus a
    // gap of 10, and the first child would start at 80 instead of 160.
    hidden->GetObject()->SetLive(false);
    auto* ignored = Item(g->GetObject(), "ignored", {0, 0}, {70, 40}, {0, 0});
    ignored->GetObject()->Attached<LayoutHints>()->SetIgnoreLayout(true);
    // The size differs from the preferred 70 x 40, so the check at the end shows that the group
    // neither counted this child nor resized it.
    ignored->SetExtraSize({5, 5});
    auto* b = Item(g->GetObject(), "b", {0, 0}, {80, 60}, {0, 0});
    LayoutPass::RelayoutNow(g);
    // 50 + 10 + 80 = 140 wide, pushed to the right edge; each child at the bottom, at its height.
    ExpectRect(FromTopLeft(g, a), {160, 60, 50, 40});
    // x is 160 + 50 + 10 = 220, and y is 100 - 60 = 40.
    ExpectRect(FromTopLeft(g, b), {220, 40, 80, 60});
    ExpectVec(ignored->size(), {5, 5});
}

// The expected positions are listed in child order, one for each of the count cells, whichever
// corner the filling starts from.
struct GridCase {
    const char* name;
    GridLayout::Constraint constraint;
    int count;
    GridLayout::Corner corner;
    float groupWidth;
    std::vector<Vec2> expected;  // each cell's top-left from the group's top-left, y down
    float preferredHeight;
};

// A step to the next column is 50 + 10 = 60 and to the next row 40 + 5 = 45, both starting at the
// padding of 5. A width of 190 leaves 180 inside: three columns need 170 and four would need 230,
// so three fit. Five cells in two fixed rows also need three columns. Starting at the upper right
// reverses the columns to 125, 65, 5, but the block itself stays at the left of the 300 wide
// group.
TEST_F(LayoutTest, GridFillsCellsFromTheStartCorner) {
    using C = GridLayout::Constraint;
    using K = GridLayout::Corner;
    // Cells 50 x 40, spacing 10 x 5, padding 5.
    const std::vector<GridCase> cases = {
        {"three fixed columns",
         C::FixedColumnCount,
         5,
         K::UpperLeft,
         300,
         {{5, 5}, {65, 5}, {125, 5}, {5, 50}, {65, 50}},
         5 + 40 + 5 + 40 + 5},
        {"flexible: as many columns as fit",
         C::Flexible,
         5,
         K::UpperLeft,
         190,
         {{5, 5}, {65, 5}, {125, 5}, {5, 50}, {65, 50}},
         5 + 40 + 5 + 40 + 5},
        {"two fixed rows fill row by row",
         C::FixedRowCount,
         5,
         K::UpperLeft,
         300,
         {{5, 5}, {65, 5}, {125, 5}, {5, 50}, {65, 50}},
         5 + 40 + 5 + 40 + 5},
        {"from the upper right",
         C::FixedColumnCount,
         4,
         K::UpperRight,
         300,
         {{125, 5}, {65, 5}, {5, 5}, {125, 50}},
         5 + 40 + 5 + 40 + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* g = Box("Grid", canvas->GetObject(), {0, 0, c.groupWidth, 300});
        auto* grid = g->GetObject()->Attach<GridLayout>();
        grid->SetCellSize({50, 40});
        grid->SetSpacing({10, 5});
        grid->SetPadding({5, 5, 5, 5});
        grid->SetConstraint(c.constraint);
        grid->SetConstraintCount(c.constraint == C::FixedRowCount ? 2 : 3);
        grid->SetStartCorner(c.corner);
        std::vector<RectTransform*> cells;
        // The cells carry no layout hints: their 50 x 40 comes from the grid alone.
        for (int i = 0; i < c.count; ++i)
            cells.push_back(
                CreateElement("cell" + std::to_string(i), g->GetObject())->Attached<RectTransform>());
        LayoutPass::RelayoutNow(g);
        for (int i = 0; i < c.count; ++i) {
            Rect r = FromTopLeft(g, cells[i]);
            ExpectVec({r.x, r.y}, c.expected[i]);
            ExpectVec({r.width, r.height}, {50, 40});
        }
        // Two rows need 95, while the group is 300 high, so the answer has to come from the cells
        // and not from the current rectangle.
        EXPECT_NEAR(LayoutQuery::PreferredHeightOf(g), c.preferredHeight, 0.01f);
        SceneObject::DestroyNow(g->GetObject());
    }
}

struct FitCase {
    const char* name;
    FitToContent::FitMode horizontal, vertical;
    Vec2 expectedSize;
};

// Across the column the widest child counts: max(100, 60) + 20 = 120. Along it the heights add up:
// 30 + 30 + 4 + 20 = 84 preferred, or 10 + 10 + 4 + 20 = 44 at minimum.
TEST_F(LayoutTest, ContentSizeFitterSizesToTheGroupsMinOrPreferredSize) {
    using F = FitToContent::FitMode;
    const std::vector<FitCase> cases = {
        {"preferred both ways", F::PreferredSize, F::PreferredSize, {100 + 20, 2 * 30 + 4 + 20}},
        {"min height only", F::Unconstrained, F::MinSize, {77, 2 * 10 + 4 + 20}},
        {"unconstrained keeps its size", F::Unconstrained, F::Unconstrained, {77, 33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither 77 nor 33 equals a fitted size, so an axis that still has its number was left
        // alone by the fitter.
        RectTransform* g = Box("Content", canvas->GetObject(), {0, 0, 77, 33});
        auto* group = g->GetObject()->Attach<ColumnLayout>();
        group->SetPadding({10, 10, 10, 10});
        group->SetSpacing(4);
        group->sizeChildWidth = group->sizeChildHeight = true;
        // The fitter sits on the same object as the group: the group reports the sizes and the
        // fitter applies them to their shared rectangle.
        auto* fitter = g->GetObject()->Attach<FitToContent>();
        fitter->SetHorizontalFit(c.horizontal);
        fitter->SetVerticalFit(c.vertical);
        Item(g->GetObject(), "a", {40, 10}, {100, 30}, {0, 0});
        Item(g->GetObject(), "b", {40, 10}, {60, 30}, {0, 0});
        LayoutPass::RelayoutNow(g);
        ExpectVec(g->size(), c.expectedSize);
        SceneObject::DestroyNow(g->GetObject());
    }
}

TEST_F(LayoutTest, TheRebuildQueueFollowsChildrenAndSizesFromTheLayoutRoot) {
    // A list: a content with a column group and a fitter; rows with a row group each.
    RectTransform* content = Box("Content", canvas->GetObject(), {0, 0, 300, 10});
    // With the pivot on the top edge, the list grows downwards as the fitter changes its height.
    content->SetPivot({0, 1});
    auto* col = content->GetObject()->Attach<ColumnLayout>();
    col->sizeChildWidth = col->sizeChildHeight = true;
    col->stretchChildHeight = false;
    content->GetObject()->Attach<FitToContent>()->SetVerticalFit(FitToContent::FitMode::PreferredSize);
    auto addRow = [&](const std::string& name, float height) {
        auto* row = Item(content->GetObject(), name, {0, 0}, {0, height}, {0, 0});
        return row;
    };
    addRow("r0", 50);
    addRow("r1", 50);
    Frame();  // the layout phase runs the queue
    EXPECT_NEAR(content->size().y, 100, 0.01f);

    RectTransform* r2 = addRow("r2", 70);
    // The row leaves again before a frame has run, so its 70 must not be counted even though it
    // was a child for a moment.
    r2->GetObject()->SetParent(canvas->GetObject(), false);
    Frame();
    EXPECT_NEAR(content->size().y, 100, 0.01f);
    r2->GetObject()->SetParent(content->GetObject(), false);
    Frame();  // a new child is noticed without anyone marking it
    EXPECT_NEAR(content->size().y, 170, 0.01f);

    r2->GetObject()->Attached<LayoutHints>()->SetPreferredHeight(20);  // marks through the child
    Frame();
    EXPECT_NEAR(content->size().y, 120, 0.01f);

    r2->GetObject()->SetLive(false);
    // An inactive row must still lead to the content as its layout root, because the content is
    // what has to shrink from 120 to 100.
    EXPECT_EQ(LayoutPass::FindLayoutRoot(r2), content);
    FlushCanvases();  // at once, without waiting for the frame
    EXPECT_NEAR(content->size().y, 100, 0.01f);
}

// What an element reports is read from its components as they are now: one added to or
// destroyed on an element that was laid out already counts from the next layout.
TEST_F(LayoutTest, ComponentsAddedOrDestroyedLaterChangeTheLayout) {
    RectTransform* content = Box("Content", canvas->GetObject(), {0, 0, 300, 10});
    auto* col = content->GetObject()->Attach<ColumnLayout>();
    col->sizeChildWidth = col->sizeChildHeight = true;
    col->stretchChildHeight = false;
    content->GetObject()->Attach<FitToContent>()->SetVerticalFit(FitToContent::FitMode::PreferredSize);
    RectTransform* row = Item(content->GetObject(), "row", {0, 0}, {0, 50}, {0, 0});
    Frame();
    EXPECT_NEAR(content->size().y, 50, 0.01f);

    // A second set of hints on the same row. Its higher priority lets its 80 win over the 50 from
    // Item, and the two are not added up.
    auto* over = row->GetObject()->Attach<LayoutHints>();
    over->SetLayoutPriority(2);
    over->SetPreferredHeight(80);
    Frame();
    EXPECT_NEAR(content->size().y, 80, 0.01f);

    // Two frames run before the heights are read. With the second hints gone, the first ones apply
    // again, both to the row and to the content fitted around it.
    SceneObject::Destroy(over);
    Frame(2);
    EXPECT_NEAR(content->size().y, 50, 0.01f);
    EXPECT_NEAR(row->size().y, 50, 0.01f);
}

}  // namespace

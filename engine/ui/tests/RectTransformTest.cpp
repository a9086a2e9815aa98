/*
 * These tests check how anchors, pivot, extra size and anchor offset turn into a rectangle, and
 * how that rectangle follows changes to its parent, its position and its place in the tree. Boxes
 * made by the fixture are anchored and pivoted at the bottom left, so a parent at the origin makes
 * parent space equal to screen space. No test here runs a frame: each read has to reflect the
 * setters called just before it.
 */
#include "UiTestUtil.h"

#include <cmath>

using namespace uitest;

namespace {

// Size is the anchor span times the parent's size, plus extraSize. The pivot lands at the pivot's
// fraction of the anchor span, plus anchorOffset, and the own rectangle starts at minus pivot
// times size. For the top strip, the size is 400 x (0 + 40), the pivot is at (200, 200 - 10) and
// the rectangle starts at (-200, -40).
struct RectCase {
    const char* name;
    Vec2 anchorLow, anchorHigh, pivot, anchorOffset, extraSize;
    Rect expectedRect;   // own space, origin at the pivot
    Vec2 expectedLocal;  // pivot in the parent's space (parent rect 0..400 x 0..200, pivot at 0,0)
};

class RectMathTest : public UiFixture {};

TEST_F(RectMathTest, AnchorsAndPivotsPlaceTheRectangle) {
    const std::vector<RectCase> cases = {
        {"centre point",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {-50, -25, 100, 50},
         {200, 100}},
        {"centre, moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {100, 50},
         {-50, -25, 100, 50},
         {210, 80}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {100, 50}, {0, 0, 100, 50}, {5, 5}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {60, 30}, {-60, -30, 60, 30}, {400, 200}},
        {"stretch all", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-200, -100, 400, 200}, {200, 100}},
        {"stretch with inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {-190, -80, 380, 160},
         {200, 100}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 40}, {-200, -40, 400, 40}, {200, 190}},
        {"left column, pivot top", {0, 0}, {0, 1}, {0, 1}, {8, 0}, {50, 0}, {0, -200, 50, 200}, {8, 200}},
        {"half width",
         {0.25f, 0.5f},
         {0.75f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 20},
         {-100, -10, 200, 20},
         {200, 100}},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Box("Parent", canvas->GetObject(), {0, 0, 400, 200});
    // The children of earlier cases stay under the parent. It has no layout group, so they don't
    // affect one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = CreateElement(c.name, parent->GetObject());
        auto* rt = o->Attached<RectTransform>();
        rt->SetAnchors(c.anchorLow, c.anchorHigh);
        rt->SetPivot(c.pivot);
        rt->SetExtraSize(c.extraSize);
        rt->SetAnchorOffset(c.anchorOffset);
        ExpectRect(rt->rect(), c.expectedRect);
        ExpectVec(o->LocalPosition().xy(), c.expectedLocal);
        // The parent sits at the screen's bottom-left corner: world corners are screen points.
        Rect s = rt->ScreenRect();
        // The pivot's position plus the rectangle's own origin gives the screen corner. For the
        // top strip that is (200 - 200, 190 - 40) = (0, 150).
        ExpectRect(s, {c.expectedLocal.x + c.expectedRect.x, c.expectedLocal.y + c.expectedRect.y,
                       c.expectedRect.width, c.expectedRect.height});
    }
}

TEST_F(RectMathTest, OffsetsAndEdgeInsetsAgreeWithSizeAndPosition) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Box("Parent", canvas->GetObject(), {0, 0, 400, 200});
    auto* rt = CreateElement("Child", parent->GetObject())->Attached<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    // The low corner is measured from the low anchor and the high corner from the high anchor, so
    // a negative high corner lies inside the parent. The size becomes 400 - 10 - 30 = 360 by 200 -
    // 20 - 40 = 140.
    rt->SetCornerLow({10, 20});
    rt->SetCornerHigh({-30, -40});
    ExpectRect(rt->ScreenRect(), {10, 20, 360, 140});
    ExpectVec(rt->cornerLow(), {10, 20});
    ExpectVec(rt->cornerHigh(), {-30, -40});

    // Each call settles one axis: the edge picks the side, followed by the inset and the full
    // size. The child was stretched before, yet 50 and 80 come out as its actual size and not as
    // an addition to the parent's.
    rt->PlaceFromParentEdge(RectEdge::Top, 15, 50);
    rt->PlaceFromParentEdge(RectEdge::Left, 5, 80);
    ExpectRect(rt->ScreenRect(), {5, 200 - 15 - 50, 80, 50});
    // The number is the resulting width, whatever the anchors contribute to it.
    rt->SetSizeKeepAnchors(Axis::Horizontal, 120);
    EXPECT_NEAR(rt->size().x, 120, 0.01f);
}

TEST_F(RectMathTest, ChildrenFollowWhenTheParentResizes) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Box("Parent", canvas->GetObject(), {0, 0, 400, 200});
    auto* child = CreateElement("Child", parent->GetObject())->Attached<RectTransform>();
    child->SetAnchors({0, 0}, {1, 1});
    child->SetExtraSize({-20, -20});
    int sizeChanges = 0;
    // The listener is added after the setup, so only changes caused by the parent are counted.
    // Width and height change together in one call and must raise a single event.
    child->onSizeChanged().AddListener([&] { ++sizeChanges; });
    parent->SetExtraSize({300, 100});
    // 300 - 20 = 280 and 100 - 20 = 80, with the missing 20 split evenly into a margin of 10 on
    // each side.
    ExpectRect(child->ScreenRect(), {10, 10, 280, 80});
    EXPECT_EQ(sizeChanges, 1);
    parent->SetAnchorOffset({50, 50});  // a move is not a size change
    ExpectRect(child->ScreenRect(), {60, 60, 280, 80});
    EXPECT_EQ(sizeChanges, 1);
}

TEST_F(RectMathTest, ScalerFitsTheReferenceWidthAndScreenPointsMapBack) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->GetObject()->Attached<CanvasFit>();
    // ScaleFor only answers for the size it is given. The canvas keeps its 640 x 1136, as the
    // check on its size shows. Before the blend is set the width alone decides, giving 1.6875; at
    // 1 the height alone decides, giving about 1.690.
    EXPECT_NEAR(scaler->ScaleFor({1080, 1920}), 1080.0f / 640, 1e-4f);
    scaler->widthHeightBlend = 1;
    EXPECT_NEAR(scaler->ScaleFor({1080, 1920}), 1920.0f / 1136, 1e-4f);
    ExpectVec(canvas->Size(), {640, 1136});

    RectTransform* box = Box("Box", canvas->GetObject(), {100, 100, 200, 100});
    Vec2 local;
    ASSERT_TRUE(box->ScreenPointToLocalPoint({150, 120}, nullptr, local));
    // The local point is measured from the box's pivot, its bottom-left corner at (100, 100).
    ExpectVec(local, {50, 20});
    // Turned edge-on about the vertical axis (a coin flip at 90 degrees): no point maps.
    box->GetObject()->SetLocalAngles({0, 90, 0});
    EXPECT_FALSE(box->ScreenPointToLocalPoint({150, 120}, nullptr, local));
    box->GetObject()->SetLocalAngles({0, 60, 0});
    // The box turns about its pivot at x = 100, so a point 50 along it appears only 50 * 0.5 = 25
    // to the right on screen. Mapping back has to undo that.
    ASSERT_TRUE(box->ScreenPointToLocalPoint({100 + 25, 120}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 0.05f);  // x is foreshortened by cos 60
}

TEST_F(RectMathTest, DirectMovesAndReparentingKeepTheAnchorOffsetConsistent) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* a = Box("A", canvas->GetObject(), {0, 0, 400, 200});
    RectTransform* b = Box("B", canvas->GetObject(), {0, 300, 200, 100});
    auto* item = CreateElement("Item", a->GetObject())->Attached<RectTransform>();
    item->SetAnchorOffset({10, 0});                      // centre anchor of A: (200, 100)
    // The offset is worked out again from the new position: 250 - 200 = 50.
    item->GetObject()->SetLocalPosition({250, 100, 0});  // a tween moving the object directly
    ExpectVec(item->anchorOffset(), {50, 0});
    // Kept local layout values, the way pooled list items are re-parented.
    item->GetObject()->SetParent(b->GetObject(), false);
    ExpectVec(item->anchorOffset(), {50, 0});
    // The centre of B is (100, 50), and the kept offset of 50 is added to it.
    ExpectVec(item->GetObject()->LocalPosition().xy(), {150, 50});
    // Kept world position.
    Vec2 world = item->GetObject()->Position().xy();
    // The item stands at (150, 350) in the world, as B starts at y = 300. A starts at the origin,
    // so keeping that point gives an offset of (150 - 200, 350 - 100) = (-50, 250).
    item->GetObject()->SetParent(a->GetObject(), true);
    ExpectVec(item->GetObject()->Position().xy(), world);
    ExpectVec(item->anchorOffset(), world - Vec2{200, 100});
}

// Reads are answered from the last placement while nothing above changed; a re-parent two
// levels up must still show in the grandchild's very next read.
TEST_F(RectMathTest, ReparentingAnAncestorReachesTheGrandchildsNextRead) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* a = Box("A", canvas->GetObject(), {0, 0, 400, 200});
    RectTransform* b = Box("B", canvas->GetObject(), {0, 300, 200, 100});
    auto stretched = [](const std::string& name, SceneObject* parent) {
        auto* rt = CreateElement(name, parent)->Attached<RectTransform>();
        // Every link in the chain fills its parent, so the leaf's size is that of the box at the
        // top.
        rt->Stretch();
        return rt;
    };
    RectTransform* g = stretched("G", a->GetObject());
    RectTransform* m = stretched("M", g->GetObject());
    RectTransform* leaf = stretched("Leaf", m->GetObject());
    // This read matters beyond its own check: it settles a placement for the leaf, which the move
    // below must make outdated.
    ExpectVec(leaf->size(), {400, 200});
    // Only G is moved; M and the leaf are not touched themselves. Its stretched layout values are
    // kept, so it takes on the size of B.
    g->GetObject()->SetParent(b->GetObject(), false);
    ExpectVec(leaf->size(), {200, 100});
    // A resize of the box at the top must reach the leaf's next read in the same way.
    b->SetExtraSize({120, 60});
    ExpectVec(leaf->size(), {120, 60});
}

}  // namespace

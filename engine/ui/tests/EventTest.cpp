/*
 * Checks how pointer input reaches objects: which one lies on top at a point, how events climb to
 * the nearest handler, when a press becomes a click or a drag, and when objects learn that they
 * are shown or hidden. The tests place panels at known coordinates, move a simulated finger or a
 * window's mouse, and step frames. Handlers log what they receive, so the order of events is
 * checked as well as their targets.
 */
#include "UiTestUtil.h"

#include "engine/media/Input.h"
#include "engine/media/Window.h"

using namespace uitest;

namespace {

class EventTest : public UiFixture {};

TEST_F(EventTest, RaycastsGoByCanvasSortOrderThenDrawOrderAndOnlyHitTargets) {
    Canvas* page = MakeCanvas("Page", 0);
    Canvas* popup = MakeCanvas("Popup", 10);
    Image* pageButton = Panel("PageButton", page->GetObject(), {100, 100, 200, 100});
    Image* label = Panel("Label", pageButton->GetObject(), {0, 0, 50, 50});  // drawn after its parent
    Image* curtain = Panel("Curtain", popup->GetObject(), {0, 0, 640, 1136});
    auto& es = UiSystem::Get()->Events();
    // A frame brings the layout up to date before the first query.
    Frame();

    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string expectedTop;
    };
    // The cases run in order on the same canvases, and each setup builds on the state the last one
    // left, so moving or removing one changes those after it.
    const std::vector<Case> cases = {
        {"a full-screen panel on the higher canvas blocks", [] {}, "Curtain"},
        {"a curtain that is no raycast target lets touches through", [&] { curtain->SetHitTarget(false); },
         "Label"},
        {"the label drawn after the button is on top", [&] { label->SetHitTarget(true); }, "Label"},
        {"a label without a target passes to the button", [&] { label->SetHitTarget(false); }, "PageButton"},
        {"a group that does not block raycasts",
         [&] {
             // The curtain is made a target again so that only the group's flag can let the touch
             // through.
             curtain->SetHitTarget(true);
             popup->GetObject()->Attach<FadeGroup>()->SetCatchesPointer(false);
         },
         "PageButton"},
        {"a switched-off raycaster ignores its canvas",
         [&] {
             popup->GetObject()->Attached<FadeGroup>()->SetCatchesPointer(true);
             popup->GetObject()->Attached<CanvasHitTester>()->SetEnabled(false);
         },
         "PageButton"},
        {"sort order decides, not creation order",
         [&] {
             popup->GetObject()->Attached<CanvasHitTester>()->SetEnabled(true);
             // At -1 the popup falls below the page at 0, so the button wins although its canvas
             // was created first.
             popup->SetSortingOrder(-1);
         },
         "PageButton"},
        {"nothing above: the lower layer answers", [&] { pageButton->GetObject()->SetLive(false); },
         "Curtain"},
        {"outside every target: nothing", [&] { curtain->GetObject()->SetLive(false); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        // The point lies in all three panels: the button spans 100 to 300 by 100 to 200, and the
        // label inside it 100 to 150 both ways. No frame runs after a setup, so its change must
        // count at the very next query.
        SceneObject* top = es.ObjectUnderPoint({120, 120});
        EXPECT_EQ(top ? top->Name() : std::string(), c.expectedTop);
    }
}

TEST_F(EventTest, EventsBubbleToTheFirstHandlerAndEnterExitWalkTheHierarchy) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* outer = Panel("Outer", canvas->GetObject(), {100, 100, 300, 300});
    Image* inner = Panel("Inner", outer->GetObject(), {50, 50, 100, 100});
    Image* other = Panel("Other", canvas->GetObject(), {450, 100, 100, 100});
    std::vector<std::string> seen;
    using K = EventKind;
    // Outer takes every kind used here and Inner only enter and exit, so a press on Inner must
    // climb to Outer.
    Record(outer->GetObject(), seen,
           {K::PointerEnter, K::PointerExit, K::PointerDown, K::PointerUp, K::PointerClick});
    Record(inner->GetObject(), seen, {K::PointerEnter, K::PointerExit});
    Record(other->GetObject(), seen, {K::PointerEnter, K::PointerExit});

    Press({200, 200});  // on Inner: it has no down/up/click handler, Outer gets them
    Release();
    // Enter runs from the inner object outwards and is logged as hoverTarget. The exits follow the
    // release because a lifted finger no longer hovers over anything.
    EXPECT_EQ(seen, (std::vector<std::string>{"Inner.hoverTarget", "Outer.hoverTarget", "Outer.pointerDown",
                                              "Outer.pointerUp", "Outer.pointerClick", "Inner.pointerExit",
                                              "Outer.pointerExit"}));

    // A mouse hovering from Inner to Outer leaves only Inner; then to Other leaves Outer.
    seen.clear();
    finger = {true, false, {200, 200}, {}};
    Frame();
    finger.position = {120, 120};
    Frame();
    finger.position = {500, 150};
    Frame();
    // Outer gets no second enter at (120, 120): it was already entered along with Inner, and only
    // the part of the chain that changes is told.
    EXPECT_EQ(seen, (std::vector<std::string>{"Inner.hoverTarget", "Outer.hoverTarget", "Inner.pointerExit",
                                              "Outer.pointerExit", "Other.hoverTarget"}));
}

TEST_F(EventTest, PressAndReleaseOnDifferentObjectsIsNoClick) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* a = StandardControls::CreateButton("A", canvas->GetObject(), "a");
    RectTransform::Of(a->GetObject())->SetAnchorOffset({-100, 0});
    auto* b = StandardControls::CreateButton("B", canvas->GetObject(), "b");
    RectTransform::Of(b->GetObject())->SetAnchorOffset({100, 0});
    UiSystem::Get()->Events().SetDragThreshold(1000);  // no drag handler here anyway
    int clicksA = 0, clicksB = 0;
    a->onClick().AddListener([&] { ++clicksA; });
    b->onClick().AddListener([&] { ++clicksB; });
    Vec2 pa = RectTransform::Of(a->GetObject())->ScreenRect().Center();
    Vec2 pb = RectTransform::Of(b->GetObject())->ScreenRect().Center();
    Press(pa);
    // The pointer ends on B after being pressed on A, so neither button may count a click.
    MoveTo(pb, 3);
    Release();
    EXPECT_EQ(clicksA + clicksB, 0);
    Tap(pb);
    EXPECT_EQ(clicksB, 1);
    // A test driver clicks an object directly, through its label.
    EXPECT_TRUE(UiSystem::Get()->Events().Click(a->GetObject()->Find("Text")));
    EXPECT_EQ(clicksA, 1);
    a->SetInteractable(false);
    // A direct click respects the disabled state too, so the count stays at 1.
    UiSystem::Get()->Events().Click(a->GetObject());
    EXPECT_EQ(clicksA, 1);
}

TEST_F(EventTest, ADragStartsOnlyPastTheThresholdAndThenCancelsTheClick) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* area = Panel("Area", canvas->GetObject(), {0, 0, 640, 1136});
    Image* tile = Panel("Tile", area->GetObject(), {200, 200, 200, 200});
    std::vector<std::string> seen;
    using K = EventKind;
    Record(area->GetObject(), seen, {K::InitializePotentialDrag, K::BeginDrag, K::Drag, K::EndDrag});
    Record(tile->GetObject(), seen, {K::PointerClick, K::PointerUp});
    auto& es = UiSystem::Get()->Events();
    // A negative threshold selects one derived from the screen density: 160 / 2.54 * 0.5 is about
    // 31.5 pixels.
    es.SetDragThreshold(-1);
    // Half a centimetre at the default density of 160 dpi.
    EXPECT_NEAR(es.dragThreshold(), 160 / 2.54f * 0.5f, 1e-3f);
    EXPECT_FALSE(InputRouter::ShouldStartDrag({0, 0}, {31, 0}, 31.5f, true));
    EXPECT_TRUE(InputRouter::ShouldStartDrag({0, 0}, {0, 32}, 31.5f, true));
    // With the last argument false the threshold is not applied, and a single pixel starts a drag.
    EXPECT_TRUE(InputRouter::ShouldStartDrag({0, 0}, {1, 0}, 31.5f, false));

    Press({300, 300});
    MoveTo({330, 300}, 3);  // 30 pixels: still a press
    Release();
    EXPECT_EQ(seen, (std::vector<std::string>{"Area.initializePotentialDrag", "Tile.pointerUp",
                                              "Tile.pointerClick"}));

    seen.clear();
    Press({300, 300});
    // Each step is 10 pixels, so the third, at 30, is still below 31.5 and the fourth reaches 40.
    MoveTo({300, 340}, 4);  // the fourth step passes the threshold
    Release();
    // When the drag begins, the press is ended with a pointerUp but no pointerClick, and this
    // comes before the first drag event. Tile has no drag handler, so Area receives the drag.
    EXPECT_EQ(seen, (std::vector<std::string>{"Area.initializePotentialDrag", "Area.beginDrag",
                                              "Tile.pointerUp", "Area.drag", "Area.endDrag"}));
}

TEST_F(EventTest, VisibilityHooksFollowActivityAlphaAndTheScreen) {
    struct Watch : UiComponent {
        int shown = 0, hidden = 0;
        void OnShownOnScreen() override { ++shown; }
        void OnHiddenFromScreen() override { ++hidden; }
    };
    // Visibility is decided while drawing, and the render phase does nothing without an open
    // window.
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = Panel("Img", canvas->GetObject(), {10, 10, 50, 50});
    auto* w = img->GetObject()->Attach<Watch>();
    Frame();
    EXPECT_EQ(w->shown, 1);
    img->SetAlpha(0);
    Frame();
    EXPECT_EQ(w->hidden, 1);
    img->SetAlpha(1);
    // Alpha is back, but at x = -500 the panel, 50 wide, misses the screen, so it stays hidden and
    // the shown count does not move.
    RectTransform::Of(img->GetObject())->SetAnchorOffset({-500, 10});  // off screen
    Frame();
    EXPECT_EQ(w->shown, 1);
    RectTransform::Of(img->GetObject())->SetAnchorOffset({10, 10});
    Frame();
    EXPECT_EQ(w->shown, 2);
}

// The window's mouse hovers only once it has been seen: before its first move nothing sits
// under it (its position is a default, not a place on the screen).
TEST_F(EventTest, AWindowMouseHoversOnlyOnceItHasMoved) {
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    // Clearing the source replaces the simulated finger with the window's own mouse.
    UiSystem::Get()->Events().SetPointerSource({});
    Canvas* canvas = MakeCanvas("Canvas");
    Image* corner = Panel("Corner", canvas->GetObject(), {0, 0, 100, 100});
    std::vector<std::string> seen;
    Record(corner->GetObject(), seen, {EventKind::PointerEnter, EventKind::PointerExit});
    Frame(3);
    EXPECT_TRUE(seen.empty());
    window.Input().OnMouseMove({50, 50});
    Frame();
    window.Input().OnMouseMove({300, 300});
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"Corner.hoverTarget", "Corner.pointerExit"}));
}

}  // namespace

#pragma once
// Pointer events: the data they carry, the handler interfaces, and how they are sent.
//
// A component handles an event by deriving from its interface (TapReceiver, ...).
// EventDispatch::Execute sends to the handlers on one object; DispatchUpward sends to the
// first object, from the given one up through its parents, that has an active handler — so a
// click on a button's label reaches the button.
#include <functional>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Visual;
class CanvasHitTester;

struct PointerHit {
    Handle<SceneObject> hitObject;
    Handle<CanvasHitTester> module;
    Vec2 screenPosition{};
    int drawOrder = 0;  // of the canvas layer hit
    int depth = 0;      // draw order within that layer: later draws are on top
    bool IsValid() const { return static_cast<bool>(hitObject); }
    SceneObject* Object() const { return hitObject.Get(); }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

struct PointerInfo {
    InputButton button = InputButton::Left;
    int pointerId = -1;
    Vec2 position{};     // game-view pixels, origin bottom-left, y up
    Vec2 delta{};        // since the last frame
    Vec2 pressPoint{};   // where the press began
    Vec2 scrollDelta{};  // the wheel this frame
    float clickTime = 0;
    int clickCount = 0;
    bool clickPending = false;
    bool dragging = false;
    bool dragThresholdOn = true;
    bool used = false;

    PointerHit currentHit;
    PointerHit pressHit;
    Handle<SceneObject> hoverTarget;     // the object hovered
    Handle<SceneObject> pressTarget;     // the object that took the press
    Handle<SceneObject> rawPressTarget;  // the object hit at the press
    Handle<SceneObject> dragTarget;      // the object that takes the drag
    Handle<SceneObject> lastPress;
    std::vector<Handle<SceneObject>> hovered;

    // The camera of the canvas hit now / at the press (none for overlay canvases).
    Camera* hoverCamera() const;
    Camera* pressCamera() const;
    bool IsPointerMoving() const { return delta.SqrLength() > 0; }
    void Use() { used = true; }
};

// ---------------------------------------------------------------- handler interfaces

enum class EventKind;
struct EventReceiver {
    virtual ~EventReceiver() = default;
    // A handler that implements many interfaces may decline some kinds (they bubble on).
    virtual bool AcceptsEvent(EventKind) const { return true; }
};
struct HoverInReceiver : virtual EventReceiver {
    virtual void OnHoverIn(PointerInfo& e) = 0;
};
struct HoverOutReceiver : virtual EventReceiver {
    virtual void OnHoverOut(PointerInfo& e) = 0;
};
struct PressReceiver : virtual EventReceiver {
    virtual void OnPress(PointerInfo& e) = 0;
};
struct LiftReceiver : virtual EventReceiver {
    virtual void OnLift(PointerInfo& e) = 0;
};
struct TapReceiver : virtual EventReceiver {
    virtual void OnTap(PointerInfo& e) = 0;
};
struct DragArmReceiver : virtual EventReceiver {
    virtual void OnInitializePotentialDrag(PointerInfo& e) = 0;
};
struct DragStartReceiver : virtual EventReceiver {
    virtual void OnBeginDrag(PointerInfo& e) = 0;
};
struct DragReceiver : virtual EventReceiver {
    virtual void OnDrag(PointerInfo& e) = 0;
};
struct DragEndReceiver : virtual EventReceiver {
    virtual void OnEndDrag(PointerInfo& e) = 0;
};
struct DropReceiver : virtual EventReceiver {
    virtual void OnDrop(PointerInfo& e) = 0;
};
struct WheelReceiver : virtual EventReceiver {
    virtual void OnScroll(PointerInfo& e) = 0;
};

// The event kinds by value, for dispatching by name (test drivers, EventHooks).
enum class EventKind {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
};
const char* ToString(EventKind kind);

class EventDispatch {
public:
    // Sends to every active handler of `kind` on `target`; true when one was found.
    static bool Execute(SceneObject* target, PointerInfo& data, EventKind kind);
    // Sends to the first object from `root` upward with a handler; returns it (or none).
    static SceneObject* DispatchUpward(SceneObject* root, PointerInfo& data, EventKind kind);
    // The first object from `root` upward with an active handler of `kind`.
    static SceneObject* FindHandler(SceneObject* root, EventKind kind);
    static bool CanHandle(const SceneObject* obj, EventKind kind);
};

// Lambdas for events on one object (tests, glue code, effects that are not components).
class EventHooks : public Component,
                   public HoverInReceiver,
                   public HoverOutReceiver,
                   public PressReceiver,
                   public LiftReceiver,
                   public TapReceiver,
                   public DragArmReceiver,
                   public DragStartReceiver,
                   public DragReceiver,
                   public DragEndReceiver,
                   public DropReceiver,
                   public WheelReceiver {
public:
    using Callback = std::function<void(PointerInfo&)>;
    void On(EventKind kind, Callback fn) { callbacks_[static_cast<int>(kind)].push_back(std::move(fn)); }
    bool AcceptsEvent(EventKind kind) const override { return !callbacks_[static_cast<int>(kind)].empty(); }

    void OnHoverIn(PointerInfo& e) override { Fire(EventKind::PointerEnter, e); }
    void OnHoverOut(PointerInfo& e) override { Fire(EventKind::PointerExit, e); }
    void OnPress(PointerInfo& e) override { Fire(EventKind::PointerDown, e); }
    void OnLift(PointerInfo& e) override { Fire(EventKind::PointerUp, e); }
    void OnTap(PointerInfo& e) override { Fire(EventKind::PointerClick, e); }
    void OnInitializePotentialDrag(PointerInfo& e) override { Fire(EventKind::InitializePotentialDrag, e); }
    void OnBeginDrag(PointerInfo& e) override { Fire(EventKind::BeginDrag, e); }
    void OnDrag(PointerInfo& e) override { Fire(EventKind::Drag, e); }
    void OnEndDrag(PointerInfo& e) override { Fire(EventKind::EndDrag, e); }
    void OnDrop(PointerInfo& e) override { Fire(EventKind::Drop, e); }
    void OnScroll(PointerInfo& e) override { Fire(EventKind::Scroll, e); }

private:
    void Fire(EventKind kind, PointerInfo& e);
    std::vector<Callback> callbacks_[11];
};

}  // namespace engine::ui

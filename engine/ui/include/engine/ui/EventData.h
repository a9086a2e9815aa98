#pragma once
// Pointer events: the data they carry, the handler interfaces, and how they are sent.
//
// A component handles an event by deriving from its interface (IPointerClickHandler, ...).
// ExecuteEvents::Execute sends to the handlers on one object; ExecuteHierarchy sends to the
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

class Graphic;
class GraphicRaycaster;

struct RaycastResult {
    Handle<SceneObject> gameObject;
    Handle<GraphicRaycaster> module;
    Vec2 screenPosition{};
    int sortingOrder = 0;  // of the canvas layer hit
    int depth = 0;         // draw order within that layer: later draws are on top
    bool IsValid() const { return static_cast<bool>(gameObject); }
    SceneObject* Object() const { return gameObject.Get(); }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
    InputButton button = InputButton::Left;
    int pointerId = -1;
    Vec2 position{};       // game-view pixels, origin bottom-left, y up
    Vec2 delta{};          // since the last frame
    Vec2 pressPosition{};  // where the press began
    Vec2 scrollDelta{};    // the wheel this frame
    float clickTime = 0;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    bool used = false;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Handle<SceneObject> pointerEnter;    // the object hovered
    Handle<SceneObject> pointerPress;    // the object that took the press
    Handle<SceneObject> rawPointerPress; // the object hit at the press
    Handle<SceneObject> pointerDrag;     // the object that takes the drag
    Handle<SceneObject> lastPress;
    std::vector<Handle<SceneObject>> hovered;

    // The camera of the canvas hit now / at the press (none for overlay canvases).
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
    bool IsPointerMoving() const { return delta.SqrLength() > 0; }
    void Use() { used = true; }
};

// ---------------------------------------------------------------- handler interfaces

enum class EventKind;
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
    // A handler that implements many interfaces may decline some kinds (they bubble on).
    virtual bool AcceptsEvent(EventKind) const { return true; }
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
    virtual void OnDrop(PointerEventData& e) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
    virtual void OnScroll(PointerEventData& e) = 0;
};

// The event kinds by value, for dispatching by name (test drivers, EventTrigger).
enum class EventKind {
    PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
    InitializePotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll,
};
const char* ToString(EventKind kind);

class ExecuteEvents {
public:
    // Sends to every active handler of `kind` on `target`; true when one was found.
    static bool Execute(SceneObject* target, PointerEventData& data, EventKind kind);
    // Sends to the first object from `root` upward with a handler; returns it (or none).
    static SceneObject* ExecuteHierarchy(SceneObject* root, PointerEventData& data, EventKind kind);
    // The first object from `root` upward with an active handler of `kind`.
    static SceneObject* GetEventHandler(SceneObject* root, EventKind kind);
    static bool CanHandle(const SceneObject* obj, EventKind kind);
};

// Lambdas for events on one object (tests, glue code, effects that are not components).
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler {
public:
    using Callback = std::function<void(PointerEventData&)>;
    void On(EventKind kind, Callback fn) { callbacks_[static_cast<int>(kind)].push_back(std::move(fn)); }
    bool AcceptsEvent(EventKind kind) const override { return !callbacks_[static_cast<int>(kind)].empty(); }

    void OnPointerEnter(PointerEventData& e) override { Fire(EventKind::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventKind::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventKind::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventKind::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventKind::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Fire(EventKind::InitializePotentialDrag, e); }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventKind::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventKind::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventKind::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Fire(EventKind::Drop, e); }
    void OnScroll(PointerEventData& e) override { Fire(EventKind::Scroll, e); }

private:
    void Fire(EventKind kind, PointerEventData& e);
    std::vector<Callback> callbacks_[11];
};

}  // namespace engine::ui

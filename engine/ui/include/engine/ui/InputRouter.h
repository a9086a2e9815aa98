#pragma once
// The event system: turns the pointer into UI events once a frame (FramePhase::Input, after the
// window read the device).
//
// Each frame: a raycast under the pointer finds the object on top; enter and exit go to the
// objects the pointer came into and left (each object of the hierarchy between them and their
// common ancestor). A press sends initialise-potential-drag to the drag handler above the object
// hit and pointer-down to the first handler above it. Moving past the drag threshold (half a
// centimetre on the screen's density) begins a drag; once dragging, the pressed object gets its
// pointer-up and will not be clicked. A release sends pointer-up, then a click when the press
// and release reached the same click handler and no drag took the press, then end-drag.
// The wheel goes to the first scroll handler under the pointer.
//
// A press on a UI raycast target claims the pointer from gameplay (InputSystem's UI hit test).
#include <functional>
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/EventData.h"

namespace engine::ui {

// One frame of the pointer as the event system reads it.
struct PointerInput {
    bool present = false;  // a mouse over the view, or a finger down
    bool held = false;
    Vec2 position{};
    Vec2 scrollDelta{};
};

class InputRouter {
public:
    InputRouter();

    // The event system of the running UI (made with the UI system on first use).
    static InputRouter* current();

    // Pixels the pointer must move before a press becomes a drag; by default half a centimetre
    // of the screen (Screen::dpi). A value >= 0 overrides it.
    float dragThreshold() const;
    void SetDragThreshold(float pixels) { dragThresholdOverride_ = pixels; }
    static bool ShouldStartDrag(Vec2 pressPos, Vec2 currentPos, float threshold, bool dragThresholdOn);

    // Where the pointer comes from: the window's input unless replaced (tests fake a finger).
    void SetPointerSource(std::function<PointerInput()> source) { source_ = std::move(source); }
    // One frame of processing with the given pointer (the Input phase calls it with the source's).
    void Process(const PointerInput& input);
    void Tick();

    // Every UI hit under a screen point, top first.
    std::vector<PointerHit> CastRayAll(Vec2 screenPoint) const;
    // The object on top under a screen point, or none.
    SceneObject* ObjectUnderPoint(Vec2 screenPoint) const;
    bool PointerOverUi() const;
    const PointerInfo& pointerData() const { return pointer_; }
    // Forgets the press and hover state (a scene change, focus lost).
    void Reset();

    // --- dispatch to one given object, as a test driver does. The event data are built at the
    // centre of the object's screen rectangle; each kind bubbles like a real one.
    // Pointer down, up and click on `target`; true when a click handler got the click.
    bool Click(SceneObject* target);
    // One event of `kind` on `target`; true when a handler took it.
    bool Send(SceneObject* target, EventKind kind);
    PointerInfo NewPointerInfo(SceneObject* target) const;

private:
    void ProcessPress(PointerInfo& e, bool pressed, bool released);
    void ProcessMove(PointerInfo& e);
    void ProcessDrag(PointerInfo& e);
    void HandleEnterExit(PointerInfo& e, SceneObject* newEnter);

    PointerInfo pointer_;
    bool wasHeld_ = false;
    bool hasPosition_ = false;
    float dragThresholdOverride_ = -1;
    std::function<PointerInput()> source_;
};

}  // namespace engine::ui

/*
 * Turns one pointer sample per Tick into enter, exit, press, release, click, drag, drop and scroll
 * events for UI objects. Process compares the sample with the previous one, casts through the
 * canvas layers, then handles press or release, hover, drag and scroll in that order. These steps
 * share pointer_, where a press records the objects that later get the release, click and drag
 * events. Send and Click leave that state alone and build event data around a given target, so
 * code can drive the UI without a pointer.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/media/Input.h"
#include "engine/media/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
// Measured from press to press, in unscaled time, so a paused or slowed game does not change it. A
// gap of exactly this length already starts a new count.
constexpr float kDoubleClickSeconds = 0.3f;

PointerInput ReadWindowPointer() {
    PointerInput in;
    InputSystem* input = Input::Current();
    if (!input) return in;
    const PointerState& p = input->RawPointer();
    in.held = p.held;
    in.position = p.position;
    // A mouse hovers; a finger is there only while down.
    in.present = p.held || !p.fromTouch;
    in.scrollDelta = input->MouseScrollDelta();
    return in;
}

// Nearest object that is in both parent chains; an object counts as part of its own chain. Null
// when either argument is null or the two have no ancestor in common.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}
}  // namespace

EventSystem::EventSystem() = default;

EventSystem* EventSystem::current() {
    auto* ui = UiSystem::Get();
    return ui ? &ui->Events() : nullptr;
}

float EventSystem::dragThreshold() const {
    // A negative override means none is set. Zero is a real override and lets a drag start without
    // a minimum distance.
    if (dragThresholdOverride_ >= 0) return dragThresholdOverride_;
    // Half a centimetre of travel at any screen density: 40 pixels per centimetre give a threshold
    // of 20 pixels.
    return Screen::PixelsPerCentimetre() * 0.5f;
}

bool EventSystem::ShouldStartDrag(Vec2 pressPos, Vec2 currentPos, float threshold, bool useDragThreshold) {
    if (!useDragThreshold) return true;
    // Squared lengths spare a square root. With a threshold of 20, a move of (12, 16) gives 144 +
    // 256 = 400, which equals 20 * 20 and starts the drag.
    return (pressPos - currentPos).SqrLength() >= threshold * threshold;
}

// A source function, when set, replaces the window pointer entirely, so samples can come from
// elsewhere.
void EventSystem::Tick() { Process(source_ ? source_() : ReadWindowPointer()); }

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPoint) const {
    std::vector<RaycastResult> hits;
    auto* ui = UiSystem::Find();
    if (!ui) return hits;
    auto layers = ui->CanvasLayers();
    std::vector<std::pair<int, RaycastResult>> ranked;
    for (int rank = 0; rank < static_cast<int>(layers.size()); ++rank) {
        auto* rc = layers[rank]->GetObject()->GetComponent<GraphicRaycaster>();
        if (!rc || !rc->IsActive()) continue;
        std::vector<RaycastResult> layerHits;
        rc->Raycast(screenPoint, layerHits);
        for (auto& h : layerHits) ranked.push_back({rank, h});
    }
    // Top first: later canvas layers, then later draws.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // The layer decides before depth does: a hit of depth 1 in layer 2 comes ahead of one of
        // depth 50 in layer 1. Equal hits keep the order their raycaster gave them.
        if (a.first != b.first) return a.first > b.first;
        return a.second.depth > b.second.depth;
    });
    for (auto& [rank, h] : ranked) hits.push_back(h);
    return hits;
}

SceneObject* EventSystem::ObjectUnderPoint(Vec2 screenPoint) const {
    auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().Object();
}

// Answers from the hover state left by the last Process, without a new raycast.
bool EventSystem::IsPointerOverGameObject() const { return static_cast<bool>(pointer_.pointerEnter); }

void EventSystem::Reset() {
    PointerEventData fresh;
    // The position is kept so that the next delta is not measured from the origin. No exit,
    // release or end-of-drag events are sent for what is dropped here.
    fresh.position = pointer_.position;
    pointer_ = fresh;
    // A button still held at the next Process therefore counts as a new press.
    wasHeld_ = false;
}

void EventSystem::Process(const PointerInput& input) {
    PointerEventData& e = pointer_;
    bool pressed = input.held && !wasHeld_;
    bool released = !input.held && wasHeld_;
    // When a finger lifts, the sample is neither present nor held, yet its position is still
    // needed to find what lies under the release.
    bool here = input.present || input.held || released;
    // The first sample after an absence has no delta; otherwise a finger landing far from the last
    // touch would report a huge jump.
    e.delta = hasPosition_ && here ? input.position - e.position : Vec2{};
    if (here) e.position = input.position;
    hasPosition_ = input.present || input.held;
    e.scrollDelta = input.scrollDelta;
    e.button = InputButton::Left;
    e.pointerId = -1;
    e.used = false;

    RaycastResult hit;
    if (here) {
        auto hits = RaycastAll(e.position);
        if (!hits.empty()) hit = hits.front();
    }
    e.pointerCurrentRaycast = hit;
    SceneObject* current = hit.Object();

    // Press comes before drag because it chooses the drag object, and before the hover update so
    // that a lifted finger's release and click precede its exit events.
    ProcessPress(e, pressed, released);
    // A lifted finger passes null here and so leaves everything it hovered, although the hit was
    // still used for the release above.
    HandleEnterExit(e, input.present || input.held ? current : nullptr);
    if (input.held) ProcessDrag(e);
    if (e.scrollDelta.SqrLength() > 0 && current) ExecuteEvents::ExecuteHierarchy(current, e, EventKind::Scroll);
    wasHeld_ = input.held;
}

void EventSystem::ProcessPress(PointerEventData& e, bool pressed, bool released) {
    SceneObject* current = e.pointerCurrentRaycast.Object();
    if (pressed) {
        e.eligibleForClick = true;
        // Movement made before the press is not part of it.
        e.delta = {};
        e.dragging = false;
        e.useDragThreshold = true;
        e.pressPosition = e.position;
        e.pointerPressRaycast = e.pointerCurrentRaycast;
        // A finger enters what it touches before it presses it.
        if (e.pointerEnter.Get() != current) HandleEnterExit(e, current);
        SceneObject* newPressed = ExecuteEvents::ExecuteHierarchy(current, e, EventKind::PointerDown);
        // An object that handles only clicks still becomes the press target, which the release
        // needs before it can send a click.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler(current, EventKind::PointerClick);
        float now = Time::unscaledTime();
        // Each press renews clickTime, so quick presses and releases on one object at 1.0, 1.2 and
        // 1.4 seconds count 1, 2 and 3.
        if (newPressed && newPressed == e.lastPress.Get() && now - e.clickTime < kDoubleClickSeconds)
            ++e.clickCount;
        else
            e.clickCount = 1;
        e.clickTime = now;
        e.pointerPress = Handle<SceneObject>(newPressed);
        e.rawPointerPress = Handle<SceneObject>(current);
        SceneObject* drag = ExecuteEvents::GetEventHandler(current, EventKind::Drag);
        e.pointerDrag = Handle<SceneObject>(drag);
        // Sent on every press over a draggable object, before it is known whether a drag will
        // follow. If the threshold is never crossed, neither BeginDrag nor EndDrag comes.
        if (drag) ExecuteEvents::Execute(drag, e, EventKind::InitializePotentialDrag);
    }
    if (released) {
        // The release goes to the object that took the press, wherever the pointer is now.
        SceneObject* press = e.pointerPress.Get();
        if (press) ExecuteEvents::Execute(press, e, EventKind::PointerUp);
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler(current, EventKind::PointerClick);
        // Pressing one button and lifting over another gives PointerUp to the first and a click to
        // neither.
        if (press && press == clickHandler && e.eligibleForClick) ExecuteEvents::Execute(press, e, EventKind::PointerClick);
        // Drop precedes EndDrag and the clearing of pointerDrag, so the receiver can still read
        // which object is being dragged.
        if (e.pointerDrag && e.dragging && current) ExecuteEvents::ExecuteHierarchy(current, e, EventKind::Drop);
        e.eligibleForClick = false;
        // Null if a drag took the press over, so the next press starts at a click count of 1.
        e.lastPress = e.pointerPress;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
        // The handle is read again because a handler above may have destroyed the dragged object.
        if (SceneObject* drag = e.pointerDrag.Get(); drag && e.dragging)
            ExecuteEvents::Execute(drag, e, EventKind::EndDrag);
        e.dragging = false;
        e.pointerDrag = nullptr;
    }
}

void EventSystem::ProcessDrag(PointerEventData& e) {
    SceneObject* drag = e.pointerDrag.Get();
    if (!drag || !e.IsPointerMoving()) return;
    if (!e.dragging && ShouldStartDrag(e.pressPosition, e.position, dragThreshold(), e.useDragThreshold)) {
        // BeginDrag handlers still see dragging as false; the flag is set afterwards, and the
        // first Drag follows in the same call.
        ExecuteEvents::Execute(drag, e, EventKind::BeginDrag);
        e.dragging = true;
    }
    if (!e.dragging) return;
    // A drag takes the press over: the pressed object is released and will not be clicked.
    if (SceneObject* press = e.pointerPress.Get(); press && press != drag) {
        // Reached only when press and drag are different objects. One that takes both keeps its
        // press until the button is released.
        ExecuteEvents::Execute(press, e, EventKind::PointerUp);
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
    }
    if (e.pointerDrag) ExecuteEvents::Execute(e.pointerDrag.Get(), e, EventKind::Drag);
}

void EventSystem::HandleEnterExit(PointerEventData& e, SceneObject* newEnter) {
    // Also covers a hovered object that was destroyed: its surviving ancestors are told to exit
    // here, then entered afresh below with the new chain.
    if (!newEnter || !e.pointerEnter) {
        auto hovered = e.hovered;
        for (auto& h : hovered)
            if (h) ExecuteEvents::Execute(h.Get(), e, EventKind::PointerExit);
        e.hovered.clear();
        if (!newEnter) {
            e.pointerEnter = nullptr;
            return;
        }
    }
    if (e.pointerEnter.Get() == newEnter) return;
    // Ancestors shared by the old and new object get neither event: going from one button to
    // another in the same panel leaves the panel entered.
    SceneObject* common = CommonRoot(e.pointerEnter.Get(), newEnter);
    for (SceneObject* t = e.pointerEnter.Get(); t && t != common; t = t->Parent()) {
        ExecuteEvents::Execute(t, e, EventKind::PointerExit);
        // Handles of destroyed objects are swept out along with the one just left.
        std::erase_if(e.hovered, [t](const Handle<SceneObject>& h) { return h.Get() == t || !h; });
    }
    // Set before the enter handlers run, so they see the new target. They are called from the
    // innermost object outwards.
    e.pointerEnter = Handle<SceneObject>(newEnter);
    for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
        ExecuteEvents::Execute(t, e, EventKind::PointerEnter);
        e.hovered.emplace_back(t);
    }
}

PointerEventData EventSystem::MakeEventData(SceneObject* target) const {
    PointerEventData e;
    if (!target) return e;
    Vec2 pos{};
    // Uses the centre of the target's rectangle; a target without a RectTransform is placed at (0,
    // 0).
    if (auto* rt = target->GetComponent<RectTransform>()) pos = rt->ScreenRect().Center();
    e.position = e.pressPosition = pos;
    RaycastResult r;
    r.gameObject = Handle<SceneObject>(target);
    r.screenPosition = pos;
    // The nearest raycaster at or above the target becomes the hit's module.
    for (SceneObject* o = target; o; o = o->Parent())
        if (auto* rc = o->GetComponent<GraphicRaycaster>()) {
            r.module = Handle<GraphicRaycaster>(rc);
            break;
        }
    e.pointerCurrentRaycast = e.pointerPressRaycast = r;
    e.pointerEnter = e.rawPointerPress = Handle<SceneObject>(target);
    e.eligibleForClick = true;
    e.clickCount = 1;
    e.clickTime = Time::unscaledTime();
    return e;
}

bool EventSystem::Send(SceneObject* target, EventKind kind) {
    if (!target) return false;
    PointerEventData e = MakeEventData(target);
    return ExecuteEvents::ExecuteHierarchy(target, e, kind) != nullptr;
}

bool EventSystem::Click(SceneObject* target) {
    if (!target || !target->ActiveInHierarchy()) return false;
    PointerEventData e = MakeEventData(target);
    // A press or release handler may destroy the target, for instance by closing its dialog; the
    // handle shows this before the click is sent.
    Handle<SceneObject> alive(target);
    SceneObject* pressed = ExecuteEvents::ExecuteHierarchy(target, e, EventKind::PointerDown);
    e.pointerPress = Handle<SceneObject>(pressed);
    if (pressed) ExecuteEvents::Execute(pressed, e, EventKind::PointerUp);
    if (!alive) return false;
    // The click goes to the nearest click handler above the target, even if another object took
    // the press.
    return ExecuteEvents::ExecuteHierarchy(target, e, EventKind::PointerClick) != nullptr;
}

}  // namespace engine::ui

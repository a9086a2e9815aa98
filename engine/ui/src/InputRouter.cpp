/*
 * Follows a single pointer from sample to sample and tells UI objects what it does to them. Each
 * Tick takes a sample and hands it to Process, which finds the topmost hit and then updates press,
 * hover, drag and scroll, in an order the steps depend on. What must outlast a tick, such as the
 * press, drag and hover targets, sits in pointer_ as handles, because handlers may destroy objects
 * at any point. Send and Click make their own PointerInfo and so do not disturb a real press or
 * hover.
 */
#include "engine/ui/InputRouter.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/media/Input.h"
#include "engine/media/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
// Presses must be closer together than this to raise the click count; the time of the release
// plays no part.
constexpr float kDoubleClickSeconds = 0.3f;

PointerInput ReadWindowPointer() {
    PointerInput in;
    InputSystem* input = Input::Current();
    // Without an input system the default sample is returned.
    if (!input) return in;
    const PointerState& p = input->RawPointer();
    in.held = p.held;
    in.position = p.position;
    // A mouse hovers once it has been seen; a finger is there only while down.
    in.present = p.held || (!p.fromTouch && input->PointerPresent());
    in.scrollDelta = input->WheelDelta();
    return in;
}

// Used to find where two hover chains join. Both walks start at the objects themselves, so if one
// is an ancestor of the other, that ancestor is the result.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}
}  // namespace

InputRouter::InputRouter() = default;

InputRouter* InputRouter::current() {
    auto* ui = UiSystem::Get();
    return ui ? &ui->Events() : nullptr;
}

float InputRouter::dragThreshold() const {
    // Zero or more is taken as pixels and used as it is; a negative value falls back to a physical
    // distance.
    if (dragThresholdOverride_ >= 0) return dragThresholdOverride_;
    return Screen::PixelsPerCentimetre() * 0.5f;
}

bool InputRouter::ShouldStartDrag(Vec2 pressPos, Vec2 currentPos, float threshold, bool dragThresholdOn) {
    if (!dragThresholdOn) return true;
    // Reaching the threshold is enough: at 10 pixels, a move of (6, 8) gives 36 + 64 = 100 and
    // starts the drag.
    return (pressPos - currentPos).SqrLength() >= threshold * threshold;
}

void InputRouter::Tick() { Process(source_ ? source_() : ReadWindowPointer()); }

std::vector<PointerHit> InputRouter::CastRayAll(Vec2 screenPoint) const {
    std::vector<PointerHit> hits;
    auto* ui = UiSystem::Find();
    if (!ui) return hits;
    auto layers = ui->CanvasLayers();
    std::vector<std::pair<int, PointerHit>> ranked;
    for (int rank = 0; rank < static_cast<int>(layers.size()); ++rank) {
        auto* rc = layers[rank]->GetObject()->Attached<CanvasHitTester>();
        // A canvas without an active hit tester adds no hits, so the pointer passes through to the
        // layers below.
        if (!rc || !rc->IsActive()) continue;
        std::vector<PointerHit> layerHits;
        rc->CastRay(screenPoint, layerHits);
        for (auto& h : layerHits) ranked.push_back({rank, h});
    }
    // Top first: later canvas layers, then later draws.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // Ranks follow the order of CanvasLayers, so any hit in a later canvas beats every hit in
        // an earlier one, whatever their depths.
        if (a.first != b.first) return a.first > b.first;
        return a.second.depth > b.second.depth;
    });
    for (auto& [rank, h] : ranked) hits.push_back(h);
    return hits;
}

SceneObject* InputRouter::ObjectUnderPoint(Vec2 screenPoint) const {
    auto hits = CastRayAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().Object();
}

// Reflects the last processed sample. After a finger lifts it is false, since the hover target has
// been cleared.
bool InputRouter::PointerOverUi() const { return static_cast<bool>(pointer_.hoverTarget); }

void InputRouter::Reset() {
    PointerInfo fresh;
    // Only the position survives. Targets are forgotten without any closing events, so handlers
    // waiting for a release or exit do not get one.
    fresh.position = pointer_.position;
    pointer_ = fresh;
    wasHeld_ = false;
}

void InputRouter::Process(const PointerInput& input) {
    PointerInfo& e = pointer_;
    bool pressed = input.held && !wasHeld_;
    bool released = !input.held && wasHeld_;
    // The tick of a release counts as here even for a finger already gone; without it there would
    // be no hit to click or drop on.
    bool here = input.present || input.held || released;
    // Zero when there was no position in the previous sample, so a new touch does not seem to have
    // travelled from the old one.
    e.delta = hasPosition_ && here ? input.position - e.position : Vec2{};
    if (here) e.position = input.position;
    hasPosition_ = input.present || input.held;
    e.scrollDelta = input.scrollDelta;
    e.button = InputButton::Left;
    e.pointerId = -1;
    e.used = false;

    PointerHit hit;
    if (here) {
        auto hits = CastRayAll(e.position);
        if (!hits.empty()) hit = hits.front();
    }
    e.currentHit = hit;
    SceneObject* current = hit.Object();

    // Must run before ProcessDrag, which uses the drag target and press point set here, and before
    // wasHeld_ is updated below.
    ProcessPress(e, pressed, released);
    // With a finger gone the hover target becomes null, which sends exits to the whole hovered
    // chain after its click was delivered.
    HandleEnterExit(e, input.present || input.held ? current : nullptr);
    if (input.held) ProcessDrag(e);
    if (e.scrollDelta.SqrLength() > 0 && current)
        EventDispatch::DispatchUpward(current, e, EventKind::Scroll);
    wasHeld_ = input.held;
}

void InputRouter::ProcessPress(PointerInfo& e, bool pressed, bool released) {
    SceneObject* current = e.currentHit.Object();
    if (pressed) {
        e.clickPending = true;
        // Travel up to the moment of the press must not count towards a drag.
        e.delta = {};
        e.dragging = false;
        e.dragThresholdOn = true;
        e.pressPoint = e.position;
        e.pressHit = e.currentHit;
        // A finger enters what it touches before it presses it.
        if (e.hoverTarget.Get() != current) HandleEnterExit(e, current);
        SceneObject* newPressed = EventDispatch::DispatchUpward(current, e, EventKind::PointerDown);
        // When no object takes the press itself, the nearest click handler stands in, so that a
        // release over it can still become a click.
        if (!newPressed) newPressed = EventDispatch::FindHandler(current, EventKind::PointerClick);
        float now = Time::realTime();
        // Needs the same object as the last completed press. Two quick presses on different
        // buttons each count as 1.
        if (newPressed && newPressed == e.lastPress.Get() && now - e.clickTime < kDoubleClickSeconds)
            ++e.clickCount;
        else
            e.clickCount = 1;
        e.clickTime = now;
        e.pressTarget = Handle<SceneObject>(newPressed);
        // Keeps the object actually hit, which can be a child of the one that took the press.
        e.rawPressTarget = Handle<SceneObject>(current);
        SceneObject* drag = EventDispatch::FindHandler(current, EventKind::Drag);
        e.dragTarget = Handle<SceneObject>(drag);
        // Lets the object prepare for a possible drag; dragThresholdOn was set before this, so a
        // handler can switch the threshold off for this press.
        if (drag) EventDispatch::Execute(drag, e, EventKind::InitializePotentialDrag);
    }
    if (released) {
        SceneObject* press = e.pressTarget.Get();
        if (press) EventDispatch::Execute(press, e, EventKind::PointerUp);
        // Looked up afresh under the pointer: only if it is the pressed object does the click go
        // out. Leaving and coming back before the release still clicks.
        SceneObject* clickHandler = EventDispatch::FindHandler(current, EventKind::PointerClick);
        if (press && press == clickHandler && e.clickPending)
            EventDispatch::Execute(press, e, EventKind::PointerClick);
        // The drop target hears first, while dragTarget is still set and dragging is still true.
        if (e.dragTarget && e.dragging && current) EventDispatch::DispatchUpward(current, e, EventKind::Drop);
        e.clickPending = false;
        e.lastPress = e.pressTarget;
        e.pressTarget = nullptr;
        e.rawPressTarget = nullptr;
        // Read through the handle again, since the release, click or drop handlers may have
        // destroyed the object.
        if (SceneObject* drag = e.dragTarget.Get(); drag && e.dragging)
            EventDispatch::Execute(drag, e, EventKind::EndDrag);
        e.dragging = false;
        e.dragTarget = nullptr;
    }
}

void InputRouter::ProcessDrag(PointerInfo& e) {
    SceneObject* drag = e.dragTarget.Get();
    // A held but resting pointer sends no Drag events.
    if (!drag || !e.IsPointerMoving()) return;
    if (!e.dragging && ShouldStartDrag(e.pressPoint, e.position, dragThreshold(), e.dragThresholdOn)) {
        // Comes once per drag, as dragging then stays true until the release.
        EventDispatch::Execute(drag, e, EventKind::BeginDrag);
        e.dragging = true;
    }
    if (!e.dragging) return;
    // A drag takes the press over: the pressed object is released and will not be clicked.
    if (SceneObject* press = e.pressTarget.Get(); press && press != drag) {
        EventDispatch::Execute(press, e, EventKind::PointerUp);
        // Clearing pressTarget also makes lastPress null at the release, so this press cannot be
        // the first half of a double click.
        e.clickPending = false;
        e.pressTarget = nullptr;
        e.rawPressTarget = nullptr;
    }
    // BeginDrag or PointerUp handlers may have destroyed the object, so the handle is tested
    // again.
    if (e.dragTarget) EventDispatch::Execute(e.dragTarget.Get(), e, EventKind::Drag);
}

void InputRouter::HandleEnterExit(PointerInfo& e, SceneObject* newEnter) {
    if (!newEnter || !e.hoverTarget) {
        // A copy is walked because handlers run inside the loop and could change the list.
        auto hovered = e.hovered;
        for (auto& h : hovered)
            if (h) EventDispatch::Execute(h.Get(), e, EventKind::PointerExit);
        e.hovered.clear();
        if (!newEnter) {
            e.hoverTarget = nullptr;
            return;
        }
    }
    if (e.hoverTarget.Get() == newEnter) return;
    // With a label inside a button, moving from the label to the button itself makes the button
    // the common root: the label exits and the button gets no event.
    SceneObject* common = CommonRoot(e.hoverTarget.Get(), newEnter);
    for (SceneObject* t = e.hoverTarget.Get(); t && t != common; t = t->Parent()) {
        EventDispatch::Execute(t, e, EventKind::PointerExit);
        std::erase_if(e.hovered, [t](const Handle<SceneObject>& h) { return h.Get() == t || !h; });
    }
    // Stored ahead of the enter events, so handlers reading the hover target find the new object,
    // not the one just left.
    e.hoverTarget = Handle<SceneObject>(newEnter);
    for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
        EventDispatch::Execute(t, e, EventKind::PointerEnter);
        e.hovered.emplace_back(t);
    }
}

PointerInfo InputRouter::NewPointerInfo(SceneObject* target) const {
    PointerInfo e;
    if (!target) return e;
    // Stays at (0, 0) for a target that has no RectTransform.
    Vec2 pos{};
    if (auto* rt = target->Attached<RectTransform>()) pos = rt->ScreenRect().Center();
    e.position = e.pressPoint = pos;
    PointerHit r;
    r.hitObject = Handle<SceneObject>(target);
    r.screenPosition = pos;
    for (SceneObject* o = target; o; o = o->Parent())
        if (auto* rc = o->Attached<CanvasHitTester>()) {
            r.module = Handle<CanvasHitTester>(rc);
            break;
        }
    e.currentHit = e.pressHit = r;
    // The event looks as if the pointer had hovered and hit the target, whether or not something
    // else covers it on screen. Press and drag targets stay empty.
    e.hoverTarget = e.rawPressTarget = Handle<SceneObject>(target);
    e.clickPending = true;
    e.clickCount = 1;
    e.clickTime = Time::realTime();
    return e;
}

// True when the target or an ancestor had a handler for the kind.
bool InputRouter::Send(SceneObject* target, EventKind kind) {
    if (!target) return false;
    PointerInfo e = NewPointerInfo(target);
    return EventDispatch::DispatchUpward(target, e, kind) != nullptr;
}

bool InputRouter::Click(SceneObject* target) {
    if (!target || !target->IsLive()) return false;
    PointerInfo e = NewPointerInfo(target);
    // Press and release handlers run first and may destroy the target, which must not be walked
    // for a click after that.
    Handle<SceneObject> alive(target);
    SceneObject* pressed = EventDispatch::DispatchUpward(target, e, EventKind::PointerDown);
    e.pressTarget = Handle<SceneObject>(pressed);
    if (pressed) EventDispatch::Execute(pressed, e, EventKind::PointerUp);
    if (!alive) return false;
    // Starts again from the target, so the click handler may be a different object from the one
    // that took the press. No hover or drag events are sent.
    return EventDispatch::DispatchUpward(target, e, EventKind::PointerClick) != nullptr;
}

}  // namespace engine::ui

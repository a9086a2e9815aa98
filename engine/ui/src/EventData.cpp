/*
 * Finds which components of a scene object can take a pointer event and delivers it to them. The
 * event kind selects a receiver interface by dynamic_cast, and the component's own AcceptsEvent
 * has the last word. CanHandle tests one object, FindHandler repeats that test up the parent
 * chain, Execute delivers to one object, and DispatchUpward joins the search to the delivery.
 * EventHooks::Fire is a separate route that runs stored callbacks by kind. Both switches over the
 * kind must name the same interface for each value.
 */
#include "engine/ui/EventData.h"

#include "engine/Engine.h"
#include "engine/ui/CanvasHitTester.h"

namespace engine::ui {

Camera* PointerInfo::hoverCamera() const {
    auto* m = currentHit.module.Get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerInfo::pressCamera() const {
    auto* m = pressHit.module.Get();
    return m ? m->eventCamera() : nullptr;
}

const char* ToString(EventKind kind) {
    switch (kind) {
        case EventKind::PointerEnter: return "hoverTarget";
        case EventKind::PointerExit: return "pointerExit";
        case EventKind::PointerDown: return "pointerDown";
        case EventKind::PointerUp: return "pointerUp";
        case EventKind::PointerClick: return "pointerClick";
        case EventKind::InitializePotentialDrag: return "initializePotentialDrag";
        case EventKind::BeginDrag: return "beginDrag";
        case EventKind::Drag: return "drag";
        case EventKind::EndDrag: return "endDrag";
        case EventKind::Drop: return "drop";
        case EventKind::Scroll: return "scroll";
    }
    return "?";
}

namespace {

// The handler of `kind` in a component, or none.
EventReceiver* HandlerOf(Component* c, EventKind kind) {
    EventReceiver* h = nullptr;
    switch (kind) {
        case EventKind::PointerEnter: h = dynamic_cast<HoverInReceiver*>(c); break;
        case EventKind::PointerExit: h = dynamic_cast<HoverOutReceiver*>(c); break;
        case EventKind::PointerDown: h = dynamic_cast<PressReceiver*>(c); break;
        case EventKind::PointerUp: h = dynamic_cast<LiftReceiver*>(c); break;
        case EventKind::PointerClick: h = dynamic_cast<TapReceiver*>(c); break;
        case EventKind::InitializePotentialDrag: h = dynamic_cast<DragArmReceiver*>(c); break;
        case EventKind::BeginDrag: h = dynamic_cast<DragStartReceiver*>(c); break;
        case EventKind::Drag: h = dynamic_cast<DragReceiver*>(c); break;
        case EventKind::EndDrag: h = dynamic_cast<DragEndReceiver*>(c); break;
        case EventKind::Drop: h = dynamic_cast<DropReceiver*>(c); break;
        case EventKind::Scroll: h = dynamic_cast<WheelReceiver*>(c); break;
    }
    // Having the interface is not enough: a component can still turn this kind down, and it then
    // counts as no handler at all, so the search goes on to the parent.
    return h && h->AcceptsEvent(kind) ? h : nullptr;
}

// Needs a non-null HandlerOf for the same component and kind beforehand. The casts are used
// unchecked, so a component without the interface would mean a call through null.
void Call(Component* c, EventKind kind, PointerInfo& e) {
    switch (kind) {
        case EventKind::PointerEnter: dynamic_cast<HoverInReceiver*>(c)->OnHoverIn(e); break;
        case EventKind::PointerExit: dynamic_cast<HoverOutReceiver*>(c)->OnHoverOut(e); break;
        case EventKind::PointerDown: dynamic_cast<PressReceiver*>(c)->OnPress(e); break;
        case EventKind::PointerUp: dynamic_cast<LiftReceiver*>(c)->OnLift(e); break;
        case EventKind::PointerClick: dynamic_cast<TapReceiver*>(c)->OnTap(e); break;
        case EventKind::InitializePotentialDrag:
            dynamic_cast<DragArmReceiver*>(c)->OnInitializePotentialDrag(e);
            break;
        case EventKind::BeginDrag: dynamic_cast<DragStartReceiver*>(c)->OnBeginDrag(e); break;
        case EventKind::Drag: dynamic_cast<DragReceiver*>(c)->OnDrag(e); break;
        case EventKind::EndDrag: dynamic_cast<DragEndReceiver*>(c)->OnEndDrag(e); break;
        case EventKind::Drop: dynamic_cast<DropReceiver*>(c)->OnDrop(e); break;
        case EventKind::Scroll: dynamic_cast<WheelReceiver*>(c)->OnScroll(e); break;
    }
}

}  // namespace

bool EventDispatch::CanHandle(const SceneObject* obj, EventKind kind) {
    if (!obj || !obj->IsLive()) return false;
    for (int i = 0; i < obj->ComponentCount(); ++i) {
        Component* c = obj->AttachedAt(i);
        if (c->IsLiveAndEnabled() && HandlerOf(c, kind)) return true;
    }
    return false;
}

bool EventDispatch::Execute(SceneObject* target, PointerInfo& data, EventKind kind) {
    if (!target || !target->IsLive()) return false;
    // Handlers are gathered before the first one runs, because a handler may add, remove or
    // destroy components and upset a walk by index. Handles let the second loop notice those that
    // are gone.
    std::vector<Handle<Component>> handlers;
    for (int i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->AttachedAt(i);
        if (c->IsLiveAndEnabled() && HandlerOf(c, kind)) handlers.emplace_back(c);
    }
    for (auto& h : handlers) {
        Component* c = h.Get();
        if (!c || !c->IsLiveAndEnabled()) continue;  // an earlier handler switched it off
        Engine::Guard(ToString(kind), c, [&] { Call(c, kind, data); });
    }
    // Tells that handlers were found, not that all of them ran: if the first of two disables the
    // second, the result is still true.
    return !handlers.empty();
}

SceneObject* EventDispatch::FindHandler(SceneObject* root, EventKind kind) {
    // The root itself is tried first, so the nearest handler wins. A null root gives null.
    for (SceneObject* o = root; o; o = o->Parent())
        if (CanHandle(o, kind)) return o;
    return nullptr;
}

// One object at most gets the event; ancestors that could also handle it hear nothing. The object
// is returned so that a caller can remember who took a press.
SceneObject* EventDispatch::DispatchUpward(SceneObject* root, PointerInfo& data, EventKind kind) {
    SceneObject* h = FindHandler(root, kind);
    if (h) Execute(h, data, kind);
    return h;
}

void EventHooks::Fire(EventKind kind, PointerInfo& e) {
    // Works on a copy of the list, so a callback may change the registered ones during the loop;
    // such changes count from the next Fire.
    auto list = callbacks_[static_cast<int>(kind)];
    for (auto& fn : list)
        if (fn) fn(e);
}

}  // namespace engine::ui

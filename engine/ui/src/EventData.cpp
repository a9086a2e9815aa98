#include "engine/ui/EventData.h"

#include "engine/Engine.h"
#include "engine/ui/GraphicRaycaster.h"

namespace engine::ui {

Camera* PointerEventData::enterEventCamera() const {
    auto* m = pointerCurrentRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    auto* m = pointerPressRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

const char* ToString(EventKind kind) {
    switch (kind) {
        case EventKind::PointerEnter: return "pointerEnter";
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
IEventSystemHandler* HandlerOf(Component* c, EventKind kind) {
    IEventSystemHandler* h = nullptr;
    switch (kind) {
        case EventKind::PointerEnter: h = dynamic_cast<IPointerEnterHandler*>(c); break;
        case EventKind::PointerExit: h = dynamic_cast<IPointerExitHandler*>(c); break;
        case EventKind::PointerDown: h = dynamic_cast<IPointerDownHandler*>(c); break;
        case EventKind::PointerUp: h = dynamic_cast<IPointerUpHandler*>(c); break;
        case EventKind::PointerClick: h = dynamic_cast<IPointerClickHandler*>(c); break;
        case EventKind::InitializePotentialDrag: h = dynamic_cast<IInitializePotentialDragHandler*>(c); break;
        case EventKind::BeginDrag: h = dynamic_cast<IBeginDragHandler*>(c); break;
        case EventKind::Drag: h = dynamic_cast<IDragHandler*>(c); break;
        case EventKind::EndDrag: h = dynamic_cast<IEndDragHandler*>(c); break;
        case EventKind::Drop: h = dynamic_cast<IDropHandler*>(c); break;
        case EventKind::Scroll: h = dynamic_cast<IScrollHandler*>(c); break;
    }
    return h && h->AcceptsEvent(kind) ? h : nullptr;
}

void Call(Component* c, EventKind kind, PointerEventData& e) {
    switch (kind) {
        case EventKind::PointerEnter: dynamic_cast<IPointerEnterHandler*>(c)->OnPointerEnter(e); break;
        case EventKind::PointerExit: dynamic_cast<IPointerExitHandler*>(c)->OnPointerExit(e); break;
        case EventKind::PointerDown: dynamic_cast<IPointerDownHandler*>(c)->OnPointerDown(e); break;
        case EventKind::PointerUp: dynamic_cast<IPointerUpHandler*>(c)->OnPointerUp(e); break;
        case EventKind::PointerClick: dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(e); break;
        case EventKind::InitializePotentialDrag:
            dynamic_cast<IInitializePotentialDragHandler*>(c)->OnInitializePotentialDrag(e);
            break;
        case EventKind::BeginDrag: dynamic_cast<IBeginDragHandler*>(c)->OnBeginDrag(e); break;
        case EventKind::Drag: dynamic_cast<IDragHandler*>(c)->OnDrag(e); break;
        case EventKind::EndDrag: dynamic_cast<IEndDragHandler*>(c)->OnEndDrag(e); break;
        case EventKind::Drop: dynamic_cast<IDropHandler*>(c)->OnDrop(e); break;
        case EventKind::Scroll: dynamic_cast<IScrollHandler*>(c)->OnScroll(e); break;
    }
}

}  // namespace

bool ExecuteEvents::CanHandle(const SceneObject* obj, EventKind kind) {
    if (!obj || !obj->ActiveInHierarchy()) return false;
    for (int i = 0; i < obj->ComponentCount(); ++i) {
        Component* c = obj->GetComponentAt(i);
        if (c->IsActiveAndEnabled() && HandlerOf(c, kind)) return true;
    }
    return false;
}

bool ExecuteEvents::Execute(SceneObject* target, PointerEventData& data, EventKind kind) {
    if (!target || !target->ActiveInHierarchy()) return false;
    std::vector<Handle<Component>> handlers;
    for (int i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        if (c->IsActiveAndEnabled() && HandlerOf(c, kind)) handlers.emplace_back(c);
    }
    for (auto& h : handlers) {
        Component* c = h.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;  // an earlier handler switched it off
        Engine::Guard(ToString(kind), c, [&] { Call(c, kind, data); });
    }
    return !handlers.empty();
}

SceneObject* ExecuteEvents::GetEventHandler(SceneObject* root, EventKind kind) {
    for (SceneObject* o = root; o; o = o->Parent())
        if (CanHandle(o, kind)) return o;
    return nullptr;
}

SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* root, PointerEventData& data, EventKind kind) {
    SceneObject* h = GetEventHandler(root, kind);
    if (h) Execute(h, data, kind);
    return h;
}

void EventTrigger::Fire(EventKind kind, PointerEventData& e) {
    auto list = callbacks_[static_cast<int>(kind)];
    for (auto& fn : list)
        if (fn) fn(e);
}

}  // namespace engine::ui

#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {

bool ComponentActive(const Component* c) { return c->IsActiveAndEnabled(); }

template <class T>
std::vector<T*> ActiveOf(const SceneObject* obj) {
    std::vector<T*> out;
    for (int i = 0; i < obj->ComponentCount(); ++i) {
        Component* c = obj->GetComponentAt(i);
        if (!ComponentActive(c)) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

bool HasActive(const SceneObject* obj, bool groupsOnly) {
    for (int i = 0; i < obj->ComponentCount(); ++i) {
        Component* c = obj->GetComponentAt(i);
        if (!ComponentActive(c)) continue;
        if (groupsOnly ? dynamic_cast<ILayoutGroup*>(c) != nullptr : dynamic_cast<ILayoutController*>(c) != nullptr)
            return true;
    }
    return false;
}

void CalculateTree(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    SceneObject* o = rect->GetObject();
    if (!o->ActiveInHierarchy()) return;
    auto elements = ActiveOf<ILayoutElement>(o);
    if (elements.empty() && !HasActive(o, true)) return;
    // Children first: a parent's sizes are made of its children's.
    for (int i = 0; i < o->ChildCount(); ++i)
        CalculateTree(o->GetChild(i)->GetComponent<RectTransform>(), horizontal);
    for (auto* e : elements) {
        auto* c = dynamic_cast<Component*>(e);
        Engine::Guard("layout input", c, [&] {
            if (horizontal)
                e->CalculateLayoutInputHorizontal();
            else
                e->CalculateLayoutInputVertical();
        });
    }
}

void ControlTree(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    SceneObject* o = rect->GetObject();
    if (!o->ActiveInHierarchy()) return;
    auto controllers = ActiveOf<ILayoutController>(o);
    if (controllers.empty()) return;
    auto run = [&](ILayoutController* c) {
        Engine::Guard("layout", dynamic_cast<Component*>(c), [&] {
            if (horizontal)
                c->SetLayoutHorizontal();
            else
                c->SetLayoutVertical();
        });
    };
    // An element fits itself before it places its children.
    for (auto* c : controllers)
        if (dynamic_cast<ILayoutSelfController*>(c)) run(c);
    for (auto* c : controllers)
        if (!dynamic_cast<ILayoutSelfController*>(c)) run(c);
    for (int i = 0; i < o->ChildCount(); ++i)
        ControlTree(o->GetChild(i)->GetComponent<RectTransform>(), horizontal);
}

int Depth(const SceneObject* o) {
    int d = 0;
    for (; o; o = o->Parent()) ++d;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- LayoutElement

void LayoutElement::SetDirty() {
    if (!GetObject() || !GetObject()->ActiveInHierarchy()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// ---------------------------------------------------------------- LayoutUtility

bool LayoutUtility::TakesPartInLayout(const SceneObject* obj) {
    if (!obj || !obj->ActiveInHierarchy() || !obj->GetComponent<RectTransform>()) return false;
    for (auto* ig : ActiveOf<ILayoutIgnorer>(obj))
        if (ig->ignoreLayout()) return false;
    return true;
}

float LayoutUtility::GetLayoutProperty(const RectTransform* rect, Property property, float fallback) {
    if (!rect || !rect->GetObject()) return 0;
    float value = fallback;
    int best = INT32_MIN;
    for (auto* e : ActiveOf<ILayoutElement>(rect->GetObject())) {
        int priority = e->layoutPriority();
        if (priority < best) continue;
        float v = (e->*property)();
        if (v < 0) continue;  // no opinion
        if (priority > best) {
            value = v;
            best = priority;
        } else if (v > value) {
            value = v;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    float mn = GetMinSize(rect, axis);
    float pref = GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
    return std::max(mn, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

// ---------------------------------------------------------------- LayoutRebuilder

RectTransform* LayoutRebuilder::FindLayoutRoot(RectTransform* rect) {
    if (!rect || !rect->GetObject()) return nullptr;
    RectTransform* root = rect;
    for (;;) {
        SceneObject* parent = root->GetObject()->Parent();
        if (!parent || !parent->GetComponent<RectTransform>() || !HasActive(parent, true)) break;
        root = parent->GetComponent<RectTransform>();
    }
    if (root == rect && !HasActive(rect->GetObject(), false)) return nullptr;
    return root;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    RectTransform* root = FindLayoutRoot(rect);
    if (!root) return;
    if (auto* ui = UiSystem::Get()) ui->Registry().QueueLayoutRoot(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root || !root->GetObject()) return;
    root->Refresh();
    CalculateTree(root, true);
    ControlTree(root, true);
    CalculateTree(root, false);
    ControlTree(root, false);
}

// ---------------------------------------------------------------- CanvasUpdateRegistry

bool CanvasUpdateRegistry::RegisterLayoutRebuild(ICanvasElement* element, std::shared_ptr<LifeToken> token) {
    for (auto& e : layout_)
        if (e.element == element && e.Alive()) return false;
    layout_.push_back({element, std::move(token)});
    return true;
}

bool CanvasUpdateRegistry::RegisterGraphicRebuild(ICanvasElement* element, std::shared_ptr<LifeToken> token) {
    if (rebuildingGraphics_) return false;  // a graphic pass never queues into itself
    for (auto& e : graphic_)
        if (e.element == element && e.Alive()) return false;
    graphic_.push_back({element, std::move(token)});
    return true;
}

void CanvasUpdateRegistry::QueueLayoutRoot(RectTransform* root) {
    // Sizes set by the layout pass itself do not queue it again (it would never settle).
    if (rebuildingLayout_ || !root) return;
    for (auto& r : roots_)
        if (r.Get() == root) return;
    roots_.push_back(Handle<RectTransform>(root));
}

void CanvasUpdateRegistry::PerformUpdate() {
    if (rebuildingLayout_ || rebuildingGraphics_) return;
    rebuildingLayout_ = true;
    auto layout = std::move(layout_);
    layout_.clear();
    auto roots = std::move(roots_);
    roots_.clear();
    std::erase_if(layout, [](const Entry& e) { return !e.Alive(); });
    std::erase_if(roots, [](const Handle<RectTransform>& h) { return !h; });
    // Shallow first: a parent's layout runs before a nested root's that it may resize.
    std::stable_sort(layout.begin(), layout.end(), [](const Entry& a, const Entry& b) {
        return Depth(a.element->ElementObject()) < Depth(b.element->ElementObject());
    });
    std::stable_sort(roots.begin(), roots.end(), [](const Handle<RectTransform>& a, const Handle<RectTransform>& b) {
        return Depth(a->GetObject()) < Depth(b->GetObject());
    });
    auto runPhase = [&](CanvasUpdate phase) {
        for (auto& e : layout)
            if (e.Alive()) Engine::Guard("canvas rebuild", dynamic_cast<Component*>(e.element), [&] { e.element->Rebuild(phase); });
    };
    runPhase(CanvasUpdate::Prelayout);
    for (auto& r : roots)
        if (r && r->GetObject()->ActiveInHierarchy()) LayoutRebuilder::ForceRebuildLayoutImmediate(r.Get());
    runPhase(CanvasUpdate::Layout);
    runPhase(CanvasUpdate::PostLayout);
    for (auto& e : layout)
        if (e.Alive()) e.element->LayoutComplete();
    rebuildingLayout_ = false;

    rebuildingGraphics_ = true;
    auto graphic = std::move(graphic_);
    graphic_.clear();
    for (CanvasUpdate phase : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender})
        for (auto& e : graphic)
            if (e.Alive()) Engine::Guard("graphic rebuild", dynamic_cast<Component*>(e.element), [&] { e.element->Rebuild(phase); });
    for (auto& e : graphic)
        if (e.Alive()) e.element->GraphicUpdateComplete();
    rebuildingGraphics_ = false;
}

void ForceUpdateCanvases() {
    if (auto* ui = UiSystem::Get()) ui->UpdateCanvases();
}

}  // namespace engine::ui

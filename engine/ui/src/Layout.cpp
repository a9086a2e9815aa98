/*
 * Turns layout changes into queued work and runs it in fixed passes. A change climbs through
 * enclosing active groups to the outermost one, which is queued once per run. RunCanvasPasses then
 * takes the queued roots shallowest first and, for each, measures widths from the leaves up, sets
 * them from the root down, and repeats both steps for heights. Redraws follow once layout has
 * settled. Measuring asks an object's active components for sizes, and their priorities decide
 * whose answer counts.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cstdint>

#include "ComponentKinds.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {

using detail::ComponentKinds;
using detail::KindsOf;
using detail::RectOf;

// A few pointers without a heap allocation in the common case (an object has a handful of
// components); copied out of the sorted kinds so hooks may change the object meanwhile.
template <class T>
class SmallList {
public:
    // The first eight pointers go inline and later ones to the vector, so index 8 reads more_[0].
    void push_back(T* t) {
        if (n_ < kInline)
            inline_[n_] = t;
        else
            more_.push_back(t);
        ++n_;
    }
    int size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* operator[](int i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

private:
    static constexpr int kInline = 8;
    T* inline_[kInline];
    std::vector<T*> more_;
    int n_ = 0;
};

// With groupsOnly it looks for a layout group, otherwise for any controller. A component that is
// present but inactive does not count.
bool HasActive(const SceneObject* obj, bool groupsOnly) {
    ComponentKinds scratch;
    const ComponentKinds& kinds = KindsOf(obj, scratch);
    if (groupsOnly ? !kinds.AnyGroup() : !kinds.AnyController()) return false;
    for (auto& k : kinds.All())
        if ((groupsOnly ? k.group : k.controller != nullptr) && k.Active()) return true;
    return false;
}

// Walks depth first and measures an object after its children. The walk ends at an object with no
// active element or group, so whatever lies below such an object is not measured from here.
void CalculateTree(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    SceneObject* o = rect->GetObject();
    if (!o->IsLive()) return;
    // Copies: the calls below may change the object's components.
    SmallList<LayoutSizeSource> calls;
    SmallList<Component> owners;
    {
        ComponentKinds scratch;
        const ComponentKinds& kinds = KindsOf(o, scratch);
        if (!kinds.AnyElement() && !kinds.AnyGroup()) return;
        bool group = false;
        for (auto& k : kinds.All()) {
            if (!(k.element || k.group) || !k.Active()) continue;
            if (k.element) {
                calls.push_back(k.element);
                owners.push_back(k.component);
            }
            group |= k.group;
        }
        // A group without an element of its own has nothing to call here, yet its children still
        // have to be measured, so it must not end the walk.
        if (calls.empty() && !group) return;
    }
    // Children first: a parent's sizes are made of its children's.
    for (int i = 0; i < o->ChildCount(); ++i) CalculateTree(RectOf(o->GetChild(i)), horizontal);
    // calls and owners are filled together, so index i names the same component in both.
    for (int i = 0; i < calls.size(); ++i) {
        LayoutSizeSource* e = calls[i];
        Engine::Guard("layout input", owners[i], [e, horizontal] {
            if (horizontal)
                e->CalculateLayoutInputHorizontal();
            else
                e->CalculateLayoutInputVertical();
        });
    }
}

// The reverse order of CalculateTree: an object is laid out before its children, because they work
// with the size their parent has just given them. It ends at an object without an active
// controller.
void ControlTree(RectTransform* rect, bool horizontal) {
    if (!rect) return;
    SceneObject* o = rect->GetObject();
    if (!o->IsLive()) return;
    // An element fits itself before it places its children.
    SmallList<LayoutDriver> controllers;
    SmallList<Component> owners;
    {
        ComponentKinds scratch;
        const ComponentKinds& kinds = KindsOf(o, scratch);
        if (!kinds.AnyController()) return;
        // Pass 0 takes the controllers that size their own object, pass 1 the rest. With a group
        // listed before a fitter, the fitter still runs first, and the group then places children
        // inside the final size.
        for (int pass = 0; pass < 2; ++pass)
            for (auto& k : kinds.All())
                if (k.controller && k.selfController == (pass == 0) && k.Active()) {
                    controllers.push_back(k.controller);
                    owners.push_back(k.component);
                }
    }
    if (controllers.empty()) return;
    for (int i = 0; i < controllers.size(); ++i) {
        LayoutDriver* c = controllers[i];
        Engine::Guard("layout", owners[i], [c, horizontal] {
            if (horizontal)
                c->SetLayoutHorizontal();
            else
                c->SetLayoutVertical();
        });
    }
    for (int i = 0; i < o->ChildCount(); ++i) ControlTree(RectOf(o->GetChild(i)), horizontal);
}

// Counts the object itself, so a top-level object has depth 1 and null has 0.
int Depth(const SceneObject* o) {
    int d = 0;
    for (; o; o = o->Parent()) ++d;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- LayoutHints

void LayoutHints::SetDirty() {
    if (!GetObject() || !GetObject()->IsLive()) return;
    LayoutPass::QueueRelayout(rectTransform());
}

// ---------------------------------------------------------------- LayoutQuery

bool LayoutQuery::TakesPartInLayout(const SceneObject* obj) {
    if (!obj || !obj->IsLive() || !RectOf(obj)) return false;
    ComponentKinds scratch;
    // One active component that asks to be ignored is enough to leave the object out.
    for (auto& k : KindsOf(obj, scratch).All())
        if (k.ignorer && k.Active() && k.ignorer->ignoreLayout()) return false;
    return true;
}

// The highest priority wins, and among equals the largest value. A negative value neither wins nor
// raises the bar: with -1 at priority 1 and 30 and 50 at priority 0, the result is 50. The
// fallback comes back when nobody answers, but a missing rect or object gives 0.
float LayoutQuery::GetLayoutProperty(const RectTransform* rect, Property property, float fallback) {
    if (!rect || !rect->GetObject()) return 0;
    float value = fallback;
    // Starting this low lets the first real answer replace the fallback even when it is smaller.
    int best = INT32_MIN;
    ComponentKinds scratch;
    const ComponentKinds& kinds = KindsOf(rect->GetObject(), scratch);
    if (!kinds.AnyElement()) return value;
    for (auto& k : kinds.All()) {
        LayoutSizeSource* e = k.element;
        if (!e || !k.Active()) continue;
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

namespace detail {

void LayoutSizes(const RectTransform* rect, int axis, float& min, float& preferred, float& flexible) {
    // Cleared up front so that the early returns below leave defined outputs.
    min = preferred = flexible = 0;
    if (!rect || !rect->GetObject()) return;
    ComponentKinds scratch;
    const ComponentKinds& kinds = KindsOf(rect->GetObject(), scratch);
    if (!kinds.AnyElement()) return;
    // The three properties in one walk, each won as GetLayoutProperty wins it.
    float value[3] = {0, 0, 0};
    // Each property keeps its own best priority, so different components can win them. If priority
    // 2 gives min 10 and preferred -1, and priority 1 gives preferred 80, the result is min 10 and
    // preferred 80.
    int best[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (auto& k : kinds.All()) {
        LayoutSizeSource* e = k.element;
        if (!e || !k.Active()) continue;
        int priority = e->layoutPriority();
        float v[3];
        if (axis == 0)
            v[0] = e->minWidth(), v[1] = e->preferredWidth(), v[2] = e->flexibleWidth();
        else
            v[0] = e->minHeight(), v[1] = e->preferredHeight(), v[2] = e->flexibleHeight();
        for (int p = 0; p < 3; ++p) {
            if (priority < best[p] || v[p] < 0) continue;
            if (priority > best[p]) {
                value[p] = v[p];
                best[p] = priority;
            } else if (v[p] > value[p]) {
                value[p] = v[p];
            }
        }
    }
    min = value[0];
    // Preferred never drops below min: min 40 with preferred 25 yields 40, matching
    // PreferredOnAxis.
    preferred = std::max(value[0], value[1]);
    flexible = value[2];
}

}  // namespace detail

float LayoutQuery::MinOnAxis(const RectTransform* rect, int axis) {
    return GetLayoutProperty(rect, axis == 0 ? &LayoutSizeSource::minWidth : &LayoutSizeSource::minHeight, 0);
}

float LayoutQuery::PreferredOnAxis(const RectTransform* rect, int axis) {
    float mn = MinOnAxis(rect, axis);
    float pref = GetLayoutProperty(
        rect, axis == 0 ? &LayoutSizeSource::preferredWidth : &LayoutSizeSource::preferredHeight, 0);
    return std::max(mn, pref);
}

float LayoutQuery::FlexibleOnAxis(const RectTransform* rect, int axis) {
    return GetLayoutProperty(
        rect, axis == 0 ? &LayoutSizeSource::flexibleWidth : &LayoutSizeSource::flexibleHeight, 0);
}

// ---------------------------------------------------------------- LayoutPass

RectTransform* LayoutPass::FindLayoutRoot(RectTransform* rect) {
    if (!rect || !rect->GetObject()) return nullptr;
    RectTransform* root = rect;
    // Climbs only while the direct parent has a rect and an active group. For a label in a group
    // inside another group this ends at the outer group; a plain object in between would stop it
    // earlier.
    for (;;) {
        SceneObject* parent = root->GetObject()->Parent();
        RectTransform* parentRect = parent ? RectOf(parent) : nullptr;
        if (!parentRect || !HasActive(parent, true)) break;
        root = parentRect;
    }
    // If the climb went nowhere, the rect is a root only when it has an active controller itself.
    // Otherwise no layout depends on it and null keeps it out of the queue.
    if (root == rect && !HasActive(rect->GetObject(), false)) return nullptr;
    return root;
}

// Only records the root; the work waits for RunCanvasPasses. Without a UiSystem the request is
// dropped.
void LayoutPass::QueueRelayout(RectTransform* rect) {
    RectTransform* root = FindLayoutRoot(rect);
    if (!root) return;
    if (auto* ui = UiSystem::Get()) ui->Registry().QueueLayoutRoot(root);
}

// Widths must be final before heights are measured, since a height can depend on the width: a grid
// without a fixed count derives its rows from the width it was given.
void LayoutPass::RelayoutNow(RectTransform* root) {
    if (!root || !root->GetObject()) return;
    root->Refresh();
    CalculateTree(root, true);
    ControlTree(root, true);
    CalculateTree(root, false);
    ControlTree(root, false);
}

// ---------------------------------------------------------------- CanvasRebuildQueue

bool CanvasRebuildQueue::EnqueueLayout(CanvasRebuildable* element, std::shared_ptr<LifeToken> token) {
    // Only a live entry counts as a duplicate. A dead one may hold an address that a new element
    // now reuses, and must not block it.
    for (auto& e : layout_)
        if (e.element == element && e.Alive()) return false;
    layout_.push_back({element, std::move(token)});
    return true;
}

bool CanvasRebuildQueue::QueueRedraw(CanvasRebuildable* element, std::shared_ptr<LifeToken> token) {
    if (rebuildingGraphics_) return false;  // a graphic pass never queues into itself
    for (auto& e : graphic_)
        if (e.element == element && e.Alive()) return false;
    graphic_.push_back({element, std::move(token)});
    return true;
}

void CanvasRebuildQueue::QueueLayoutRoot(RectTransform* root) {
    // Sizes set by the layout pass itself do not queue it again (it would never settle).
    if (rebuildingLayout_ || !root) return;
    for (auto& r : roots_)
        if (r.Get() == root) return;
    // Kept as a handle so that a rect destroyed before the pass can be recognised and dropped.
    roots_.push_back(Handle<RectTransform>(root));
}

void CanvasRebuildQueue::RunCanvasPasses() {
    // A call made from within a running pass returns at once.
    if (rebuildingLayout_ || rebuildingGraphics_) return;
    rebuildingLayout_ = true;
    // The queues are moved out before any callback runs, so a Rebuild that enqueues an element
    // does not disturb the loops; that element waits for the next run.
    auto layout = std::move(layout_);
    layout_.clear();
    auto roots = std::move(roots_);
    roots_.clear();
    // Dead entries must go before sorting, because the comparators dereference what they compare.
    std::erase_if(layout, [](const Entry& e) { return !e.Alive(); });
    std::erase_if(roots, [](const Handle<RectTransform>& h) { return !h; });
    // Shallow first: a parent's layout runs before a nested root's that it may resize.
    std::stable_sort(layout.begin(), layout.end(), [](const Entry& a, const Entry& b) {
        return Depth(a.element->ElementObject()) < Depth(b.element->ElementObject());
    });
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Handle<RectTransform>& a, const Handle<RectTransform>& b) {
                         return Depth(a->GetObject()) < Depth(b->GetObject());
                     });
    // Liveness is tested again before each call, as an earlier rebuild may have destroyed a later
    // element.
    auto runPhase = [&](CanvasPass phase) {
        for (auto& e : layout)
            if (e.Alive())
                Engine::Guard("canvas rebuild", dynamic_cast<Component*>(e.element),
                              [&] { e.element->Rebuild(phase); });
    };
    runPhase(CanvasPass::Prelayout);
    for (auto& r : roots)
        if (r && r->GetObject()->IsLive()) LayoutPass::RelayoutNow(r.Get());
    runPhase(CanvasPass::Layout);
    runPhase(CanvasPass::PostLayout);
    for (auto& e : layout)
        if (e.Alive()) e.element->LayoutComplete();
    rebuildingLayout_ = false;

    rebuildingGraphics_ = true;
    // Taken only after layout, so redraws queued by layout callbacks are handled in this same run.
    auto graphic = std::move(graphic_);
    graphic_.clear();
    for (CanvasPass phase : {CanvasPass::PreRender, CanvasPass::LatePreRender})
        for (auto& e : graphic)
            if (e.Alive())
                Engine::Guard("graphic rebuild", dynamic_cast<Component*>(e.element),
                              [&] { e.element->Rebuild(phase); });
    for (auto& e : graphic)
        if (e.Alive()) e.element->GraphicUpdateComplete();
    rebuildingGraphics_ = false;
}

void FlushCanvases() {
    if (auto* ui = UiSystem::Get()) ui->RefreshCanvases();
}

}  // namespace engine::ui

/*
 * Ties scroll movement, layout and scrollbars together for one scrolling area. Bounds and velocity
 * live in core_ and the bars in bars_, while the methods here decide when each is refreshed.
 * Changes to cached data queue a rebuild, whose last phase recomputes the bounds, updates the bars
 * and marks the layout as usable. Positions are fractions of the hidden part of the content, so
 * bounds are refreshed before one is read or written.
 */
#include "engine/ui/ScrollView.h"

#include <cmath>

#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

RectTransform* ScrollView::viewRect() const {
    if (auto* v = viewport_.Get()) return v;
    return rectTransform();
}

void ScrollView::SetContent(RectTransform* c) { content_ = Handle<RectTransform>(c); }

void ScrollView::SetViewport(RectTransform* v) {
    viewport_ = Handle<RectTransform>(v);
    SetDirtyCaching();
}

void ScrollView::OnActivate() {
    bars_.Listen();
    SetDirtyCaching();
}

void ScrollView::OnDeactivate() {
    bars_.StopListening();
    hasRebuiltLayout_ = false;
    core_.StopMovement();
    SetDirty();
}

void ScrollView::SetDirty() {
    if (!IsActive()) return;
    LayoutPass::QueueRelayout(rectTransform());
}

void ScrollView::SetDirtyCaching() {
    if (!IsActive()) return;
    if (auto* ui = UiSystem::Get()) ui->Registry().EnqueueLayout(this, Token());
    SetDirty();
}

void ScrollView::EnsureLayoutHasRebuilt() {
    auto* ui = UiSystem::Get();
    // Bounds read before the first rebuild would be stale, so the canvases are flushed. During a
    // layout pass this is skipped, since it would start layout from inside itself.
    if (!hasRebuiltLayout_ && ui && !ui->Registry().IsLayingOut()) FlushCanvases();
}

void ScrollView::Rebuild(CanvasPass phase) {
    if (phase == CanvasPass::Prelayout) UpdateCachedData();
    if (phase == CanvasPass::PostLayout) {
        core_.UpdateBounds(false);
        UpdateScrollbars({});
        core_.UpdatePrevData();
        hasRebuiltLayout_ = true;
    }
}

// Refreshes the bounds through a const_cast, so this const getter still changes core_. With
// content 300 wide, a view 100 wide and 50 hidden on the left, the result is 50 / 200 = 0.25.
// Content that fits has nothing to divide by and reports 0 or 1.
float ScrollView::horizontalNormalizedPosition() const {
    auto& core = const_cast<ScrollCore&>(core_);
    core.UpdateBounds(false);
    const Bounds &c = core.contentBounds(), &v = core.viewBounds();
    if (c.size.x <= v.size.x || std::fabs(c.size.x - v.size.x) < 1e-4f)
        return v.min().x > c.min().x ? 1.0f : 0.0f;
    return (v.min().x - c.min().x) / (c.size.x - v.size.x);
}

float ScrollView::verticalNormalizedPosition() const {
    auto& core = const_cast<ScrollCore&>(core_);
    core.UpdateBounds(false);
    const Bounds &c = core.contentBounds(), &v = core.viewBounds();
    if (c.size.y <= v.size.y || std::fabs(c.size.y - v.size.y) < 1e-4f)
        return v.min().y > c.min().y ? 1.0f : 0.0f;
    return (v.min().y - c.min().y) / (c.size.y - v.size.y);
}

void ScrollView::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    core_.UpdateBounds(false);
    float hidden = Get(core_.contentBounds().size, axis) - Get(core_.viewBounds().size, axis);
    // With 200 hidden and value 0.25, the content's low edge belongs 50 below the view's. The
    // anchor offset is then shifted by the gap between that and the current edge.
    float contentMin = Get(core_.viewBounds().min(), axis) - value * hidden;
    Vec2 ap = c->anchorOffset();
    float now = Get(ap, axis);
    float want = now + contentMin - Get(core_.contentBounds().min(), axis);
    if (std::fabs(now - want) <= 0.01f) return;
    (axis == 0 ? ap.x : ap.y) = want;
    c->SetAnchorOffset(ap);
    // Leftover velocity on this axis would carry the content away from the new position.
    Vec2 vel = core_.velocity();
    (axis == 0 ? vel.x : vel.y) = 0;
    core_.SetVelocity(vel);
    core_.UpdateBounds(true);
}

void ScrollView::UpdateScrollbars(Vec2 offset) {
    const Bounds &c = core_.contentBounds(), &v = core_.viewBounds();
    bars_.Show(
        [&](int axis) {
            float len = Get(c.size, axis);
            // An offset shortens the handle: a view of 100 over content of 300 gives 0.33, but 80
            // / 300 = 0.27 with an offset of 20.
            return len > 0 ? math::ClampUnit((Get(v.size, axis) - std::fabs(Get(offset, axis))) / len) : 1.0f;
        },
        [this](int axis) {
            return axis == 0 ? horizontalNormalizedPosition() : verticalNormalizedPosition();
        });
}

void ScrollView::OnScrollChanged(Vec2 offset) {
    UpdateScrollbars(offset);
    onValueChanged_.Invoke(normalizedPosition());
}

void ScrollView::AfterUpdate() { core_.Step(Time::realDeltaTime()); }

}  // namespace engine::ui

/*
 * Connects the scrolling core to scrollbars and to the layout system. A bar's value change sets
 * the content position through a listener held while the view is enabled; in the other direction,
 * core changes are written to the bars without notifying, so the two don't call each other in a
 * loop. During a layout pass Rebuild measures the bars, the layout methods make room for them, and
 * the last phase brings bars and core to the same state. LateUpdate then moves the core on.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// Without a separate viewport the view's own rectangle is the window onto the content.
RectTransform* ScrollRect::viewRect() const {
    if (auto* v = viewport_.Get()) return v;
    return rectTransform();
}

void ScrollRect::SetContent(RectTransform* c) { content_ = Handle<RectTransform>(c); }

void ScrollRect::SetViewport(RectTransform* v) {
    viewport_ = Handle<RectTransform>(v);
    SetDirtyCaching();
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* s) {
    // The old bar must be released before the handle is replaced, or it would go on moving this
    // view. A listener id of 0 means not subscribed; on an inactive view it stays 0 and OnEnable
    // subscribes later.
    if (auto* old = hbar_.Get()) old->onValueChanged().RemoveListener(hbarListener_);
    hbar_ = Handle<Scrollbar>(s);
    hbarListener_ = 0;
    if (s && IsActive()) hbarListener_ = s->onValueChanged().AddListener([this](float v) { SetHorizontalNormalizedPosition(v); });
    SetDirtyCaching();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* s) {
    if (auto* old = vbar_.Get()) old->onValueChanged().RemoveListener(vbarListener_);
    vbar_ = Handle<Scrollbar>(s);
    vbarListener_ = 0;
    if (s && IsActive()) vbarListener_ = s->onValueChanged().AddListener([this](float v) { SetVerticalNormalizedPosition(v); });
    SetDirtyCaching();
}

void ScrollRect::OnEnable() {
    // The id is tested so that a bar already subscribed isn't given a second listener.
    if (auto* h = hbar_.Get(); h && !hbarListener_)
        hbarListener_ = h->onValueChanged().AddListener([this](float v) { SetHorizontalNormalizedPosition(v); });
    if (auto* v = vbar_.Get(); v && !vbarListener_)
        vbarListener_ = v->onValueChanged().AddListener([this](float f) { SetVerticalNormalizedPosition(f); });
    SetDirtyCaching();
}

void ScrollRect::OnDisable() {
    if (auto* h = hbar_.Get()) h->onValueChanged().RemoveListener(hbarListener_);
    if (auto* v = vbar_.Get()) v->onValueChanged().RemoveListener(vbarListener_);
    hbarListener_ = vbarListener_ = 0;
    // Makes the next EnsureLayoutHasRebuilt force a layout again, since sizes may change while the
    // view is disabled.
    hasRebuiltLayout_ = false;
    core_.StopMovement();
    SetDirty();
}

void ScrollRect::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Beyond marking the layout this registers the view for Rebuild, which is needed when the bars or
// the viewport change, because their cached sizes and expand flags are worked out there.
void ScrollRect::SetDirtyCaching() {
    if (!IsActive()) return;
    if (auto* ui = UiSystem::Get()) ui->Registry().RegisterLayoutRebuild(this, Token());
    SetDirty();
}

// Forces a full layout until the first one has finished. While a layout is already being rebuilt
// it does nothing, as forcing one from inside would start it again.
void ScrollRect::EnsureLayoutHasRebuilt() {
    auto* ui = UiSystem::Get();
    if (!hasRebuiltLayout_ && ui && !ui->Registry().IsRebuildingLayout()) ForceUpdateCanvases();
}

void ScrollRect::Rebuild(CanvasUpdate phase) {
    if (phase == CanvasUpdate::Prelayout) {
        // A scrollbar gives its room to the viewport only when both sit directly under this view.
        SceneObject* self = GetObject();
        auto directChild = [self](RectTransform* r) { return r && r->GetObject()->Parent() == self; };
        bool viewOk = directChild(viewRect()) || viewRect() == rectTransform();
        // Besides the right mode this needs a viewport of its own: the view's rectangle can't be
        // shrunk to make room for a bar inside it.
        hExpand_ = hbar_ && horizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport && viewOk &&
                   directChild(hbar_->rectTransform()) && viewport_;
        vExpand_ = vbar_ && verticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport && viewOk &&
                   directChild(vbar_->rectTransform()) && viewport_;
        // Sizes are taken before layout, so the steps that follow all reckon with the same values;
        // a missing bar counts as 0.
        hbarHeight_ = hbar_ && hbar_->rectTransform() ? hbar_->rectTransform()->size().y : 0;
        vbarWidth_ = vbar_ && vbar_->rectTransform() ? vbar_->rectTransform()->size().x : 0;
    }
    if (phase == CanvasUpdate::PostLayout) {
        core_.UpdateBounds(false);
        UpdateScrollbars({});
        // Takes the boxes after layout as the starting point, so the next Step doesn't report the
        // layout's own changes as scrolling.
        core_.UpdatePrevData();
        hasRebuiltLayout_ = true;
    }
}

// Finds out which bars are needed by trial: the viewport starts at full size, then shrinks for
// each bar that proves necessary. Each shrink is followed by a new measurement, because the next
// decision depends on it.
void ScrollRect::SetLayoutHorizontal() {
    RectTransform* view = viewRect();
    if (!(hExpand_ || vExpand_) || !view) return;
    view->SetAnchors({0, 0}, {1, 1});
    view->SetSizeDelta({0, 0});
    view->SetAnchoredPosition({0, 0});
    if (content()) LayoutRebuilder::ForceRebuildLayoutImmediate(content());
    core_.UpdateBounds(false);
    if (vExpand_ && vScrollingNeeded()) {
        view->SetSizeDelta({-(vbarWidth_ + verticalScrollbarSpacing), view->sizeDelta().y});
        // A narrower viewport can make the content taller or wider, for example through wrapping,
        // so it is laid out again before measuring.
        if (content()) LayoutRebuilder::ForceRebuildLayoutImmediate(content());
        core_.UpdateBounds(false);
    }
    if (hExpand_ && hScrollingNeeded()) {
        view->SetSizeDelta({view->sizeDelta().x, -(hbarHeight_ + horizontalScrollbarSpacing)});
        core_.UpdateBounds(false);
    }
    // The horizontal bar takes height and can make the vertical one necessary after all: content
    // 290 high fits in 300, but not in the 280 left by a bar of 20. A width change of 0 shows that
    // the first check had not made room yet.
    if (vExpand_ && vScrollingNeeded() && view->sizeDelta().x == 0 && view->sizeDelta().y < 0) {
        view->SetSizeDelta({-(vbarWidth_ + verticalScrollbarSpacing), view->sizeDelta().y});
    }
}

void ScrollRect::SetLayoutVertical() {
    // The scrollbars span the side they sit on, shortened by the other one while it shows.
    if (vExpand_ && hbar_ && hbar_->rectTransform()) {
        RectTransform* h = hbar_->rectTransform();
        h->SetAnchors({0, h->anchorMin().y}, {1, h->anchorMax().y});
        h->SetAnchoredX(0);
        // The bar stops short of the corner where the other one sits: a vertical bar 20 wide with
        // spacing 2 shortens it by 22.
        h->SetSizeDelta({vScrollingNeeded() ? -(vbarWidth_ + verticalScrollbarSpacing) : 0, h->sizeDelta().y});
    }
    if (hExpand_ && vbar_ && vbar_->rectTransform()) {
        RectTransform* v = vbar_->rectTransform();
        v->SetAnchors({v->anchorMin().x, 0}, {v->anchorMax().x, 1});
        v->SetAnchoredY(0);
        v->SetSizeDelta({v->sizeDelta().x, hScrollingNeeded() ? -(hbarHeight_ + horizontalScrollbarSpacing) : 0});
    }
    core_.UpdateBounds(false);
}

// Content smaller than the view has been grown to the view's size by UpdateBounds, so it compares
// as equal and needs no bar. The margin keeps rounding from switching a bar on.
bool ScrollRect::hScrollingNeeded() const { return core_.contentBounds().size.x > core_.viewBounds().size.x + 0.01f; }
bool ScrollRect::vScrollingNeeded() const { return core_.contentBounds().size.y > core_.viewBounds().size.y + 0.01f; }

// The hidden part to the left as a share of all that is hidden: a view from 0 to 100 over content
// from -50 to 250 gives 50 / 200 = 0.25. When nothing is hidden the division is avoided and the
// result is 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    auto& core = const_cast<ScrollCore&>(core_);
    core.UpdateBounds(false);
    const Bounds &c = core.contentBounds(), &v = core.viewBounds();
    if (c.size.x <= v.size.x || std::fabs(c.size.x - v.size.x) < 1e-4f) return v.min().x > c.min().x ? 1.0f : 0.0f;
    return (v.min().x - c.min().x) / (c.size.x - v.size.x);
}

float ScrollRect::verticalNormalizedPosition() const {
    auto& core = const_cast<ScrollCore&>(core_);
    // Measured from the min edge, so 0 is the lower end of the content and 1 the upper.
    core.UpdateBounds(false);
    const Bounds &c = core.contentBounds(), &v = core.viewBounds();
    if (c.size.y <= v.size.y || std::fabs(c.size.y - v.size.y) < 1e-4f) return v.min().y > c.min().y ? 1.0f : 0.0f;
    return (v.min().y - c.min().y) / (c.size.y - v.size.y);
}

// The reverse of the two getters: for value 0.25, a view starting at 0 and 200 hidden, the
// content's min edge has to lie at -50, and the anchor offset moves by the difference from where
// that edge is now.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    core_.UpdateBounds(false);
    float hidden = Get(core_.contentBounds().size, axis) - Get(core_.viewBounds().size, axis);
    float contentMin = Get(core_.viewBounds().min(), axis) - value * hidden;
    Vec2 ap = c->anchoredPosition();
    float now = Get(ap, axis);
    float want = now + contentMin - Get(core_.contentBounds().min(), axis);
    if (std::fabs(now - want) <= 0.01f) return;
    (axis == 0 ? ap.x : ap.y) = want;
    c->SetAnchoredPosition(ap);
    // Stops the glide on this axis, which would otherwise carry the content away from the position
    // just set; the other axis keeps its speed.
    Vec2 vel = core_.velocity();
    (axis == 0 ? vel.x : vel.y) = 0;
    core_.SetVelocity(vel);
    // The content was moved without SetContentAnchoredPosition, so the host's items are fitted
    // here.
    core_.UpdateBounds(true);
}

// A handle's size is the visible share of the content, less any overshoot: a view of 100 over
// content of 400 gives 0.25, and 0.2 when pulled 20 past the end. Content without extent gives a
// full handle.
void ScrollRect::UpdateScrollbars(Vec2 offset) {
    const Bounds &c = core_.contentBounds(), &v = core_.viewBounds();
    if (auto* h = hbar_.Get()) {
        h->SetSize(c.size.x > 0 ? math::Clamp01((v.size.x - std::fabs(offset.x)) / c.size.x) : 1);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (auto* s = vbar_.Get()) {
        s->SetSize(c.size.y > 0 ? math::Clamp01((v.size.y - std::fabs(offset.y)) / c.size.y) : 1);
        s->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

void ScrollRect::UpdateScrollbarVisibility() {
    auto apply = [](Scrollbar* bar, ScrollbarVisibility vis, bool needed) {
        if (!bar || vis == ScrollbarVisibility::Permanent) return;
        // The active flag is written only when it differs, so an unchanged bar isn't switched
        // again.
        if (bar->GetObject()->ActiveSelf() != needed) bar->GetObject()->SetActive(needed);
    };
    apply(hbar_.Get(), horizontalScrollbarVisibility, hScrollingNeeded());
    apply(vbar_.Get(), verticalScrollbarVisibility, vScrollingNeeded());
}

void ScrollRect::OnScrollChanged(Vec2 offset) {
    // The bars are updated first, so listeners of the event find them at the new position.
    UpdateScrollbars(offset);
    onValueChanged_.Invoke(normalizedPosition());
}

// Inertia, the spring back and the call to OnScrollChanged all come out of this step; without
// content it returns at once.
void ScrollRect::LateUpdate() { core_.Step(Time::unscaledDeltaTime()); }

}  // namespace engine::ui

/*
 * Manages up to two scrollbars, index 0 horizontal and 1 vertical, for a scrolling area. It
 * forwards bar movement to a callback, hides bars that have nothing to scroll, and can shrink the
 * viewport to make room for them. Measure has to come before ExpandViewport and SpanBars, which
 * read the flags and thicknesses it stores.
 */
#include "engine/ui/ScrollbarLayout.h"

#include "engine/SceneObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine::ui {

// The callback captures this, so the listener must be removed before this object goes away. Its id
// is kept for that purpose, and 0 stands for no listener.
void ScrollbarLayout::Follow(int axis) {
    listeners_[axis] =
        bars_[axis]->onValueChanged().AddListener([this, axis](float v) { onBarMoved_(axis, v); });
}

void ScrollbarLayout::SetBar(int axis, Scrollbar* s, bool listen) {
    if (auto* old = bars_[axis].Get()) old->onValueChanged().RemoveListener(listeners_[axis]);
    bars_[axis] = Handle<Scrollbar>(s);
    listeners_[axis] = 0;
    if (s && listen) Follow(axis);
}

void ScrollbarLayout::Listen() {
    // Skipping an axis that already has an id keeps a second call from subscribing twice.
    for (int axis = 0; axis < 2; ++axis)
        if (bars_[axis] && !listeners_[axis]) Follow(axis);
}

void ScrollbarLayout::StopListening() {
    for (int axis = 0; axis < 2; ++axis)
        if (auto* b = bars_[axis].Get()) b->onValueChanged().RemoveListener(listeners_[axis]);
    listeners_[0] = listeners_[1] = 0;
}

// The 0.01 margin keeps rounding noise in the bounds from switching a bar on.
bool ScrollbarLayout::ScrollingNeeded(int axis) const {
    return axis == 0 ? core_.contentBounds().size.x > core_.viewBounds().size.x + 0.01f
                     : core_.contentBounds().size.y > core_.viewBounds().size.y + 0.01f;
}

void ScrollbarLayout::UpdateVisibility(const Policy& p) const {
    const ScrollbarVisibility vis[2] = {p.horizontalVisibility, p.verticalVisibility};
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* b = bars_[axis].Get();
        if (!b || vis[axis] == ScrollbarVisibility::Permanent) continue;
        bool needed = ScrollingNeeded(axis);
        if (b->GetObject()->IsLiveSelf() != needed) b->GetObject()->SetLive(needed);
    }
}

void ScrollbarLayout::Measure(SceneObject* owner, RectTransform* viewport, const Policy& p) {
    auto directChild = [owner](RectTransform* r) { return r && r->GetObject()->Parent() == owner; };
    const bool viewOk = directChild(viewport);
    const ScrollbarVisibility vis[2] = {p.horizontalVisibility, p.verticalVisibility};
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* b = bars_[axis].Get();
        // A bar may resize the viewport only if both are direct children of the owner, since the
        // sizes set later are relative to that shared parent.
        expand_[axis] = b && viewOk && directChild(b->rectTransform()) &&
                        vis[axis] == ScrollbarVisibility::AutoHideAndExpandViewport;
    }
    hbarHeight_ = bars_[0] && bars_[0]->rectTransform() ? bars_[0]->rectTransform()->size().y : 0;
    vbarWidth_ = bars_[1] && bars_[1]->rectTransform() ? bars_[1]->rectTransform()->size().x : 0;
}

void ScrollbarLayout::ExpandViewport(const Policy& p) {
    RectTransform* view = host_.ScrollViewRect();
    if (!(expand_[0] || expand_[1]) || !view) return;
    auto rebuildContent = [this] {
        if (RectTransform* c = host_.ScrollContent()) LayoutPass::RelayoutNow(c);
    };
    // Starts from the full area, so room given to a bar last time doesn't affect whether it is
    // needed now.
    view->SetAnchors({0, 0}, {1, 1});
    view->SetExtraSize({0, 0});
    view->SetAnchorOffset({0, 0});
    rebuildContent();
    core_.UpdateBounds(false);
    // Narrowing the view can change the content's size, so the content is laid out again before
    // the horizontal test. A bar 20 wide with spacing -3 gives an extra size of -17, which leaves
    // 183 of a 200 wide parent.
    if (expand_[1] && ScrollingNeeded(1)) {
        view->SetExtraSize({-(vbarWidth_ + p.verticalSpacing), view->extraSize().y});
        rebuildContent();
        core_.UpdateBounds(false);
    }
    if (expand_[0] && ScrollingNeeded(0)) {
        view->SetExtraSize({view->extraSize().x, -(hbarHeight_ + p.horizontalSpacing)});
        core_.UpdateBounds(false);
    }
    // The horizontal bar may have made vertical scrolling needed after all.
    if (expand_[1] && ScrollingNeeded(1) && view->extraSize().x == 0 && view->extraSize().y < 0)
        view->SetExtraSize({-(vbarWidth_ + p.verticalSpacing), view->extraSize().y});
}

void ScrollbarLayout::SpanBars(const Policy& p) {
    // Expansion for one bar changes the length of the other: the horizontal bar spans the parent's
    // width and gives up the corner only while vertical scrolling is needed.
    if (expand_[1] && bars_[0] && bars_[0]->rectTransform()) {
        RectTransform* h = bars_[0]->rectTransform();
        h->SetAnchors({0, h->anchorLow().y}, {1, h->anchorHigh().y});
        h->SetAnchorOffsetX(0);
        h->SetExtraSize({ScrollingNeeded(1) ? -(vbarWidth_ + p.verticalSpacing) : 0, h->extraSize().y});
    }
    if (expand_[0] && bars_[1] && bars_[1]->rectTransform()) {
        RectTransform* v = bars_[1]->rectTransform();
        v->SetAnchors({v->anchorLow().x, 0}, {v->anchorHigh().x, 1});
        v->SetAnchorOffsetY(0);
        v->SetExtraSize({v->extraSize().x, ScrollingNeeded(0) ? -(hbarHeight_ + p.horizontalSpacing) : 0});
    }
    core_.UpdateBounds(false);
}

void ScrollbarLayout::Show(const std::function<float(int axis)>& size,
                           const std::function<float(int axis)>& value) {
    for (int axis = 0; axis < 2; ++axis) {
        if (Scrollbar* b = bars_[axis].Get()) {
            b->SetSize(size(axis));
            // The quiet setter is used because a notification here would go back out through
            // onBarMoved_.
            b->SetValueQuietly(value(axis));
        }
    }
}

}  // namespace engine::ui

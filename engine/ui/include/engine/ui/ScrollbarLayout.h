#pragma once
// The scrollbars of a scroll view, shared by the standard ScrollView and the recycling lists: one
// bar per axis (0 horizontal, 1 vertical) that drives the view while the owner is enabled, hides
// itself when nothing needs scrolling (AutoHide), and with AutoHideAndExpandViewport gives its room
// to the viewport while hidden. The owner keeps the policy and says how long and where the bars are.
#include <functional>

#include "engine/Handle.h"
#include "engine/ui/ScrollCore.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

class Scrollbar;

enum class ScrollbarVisibility { Permanent, AutoHide, AutoHideAndExpandViewport };

class ScrollbarLayout {
public:
    // How the owner shows its bars and the gap each keeps from the viewport.
    struct Policy {
        ScrollbarVisibility horizontalVisibility = ScrollbarVisibility::Permanent;
        ScrollbarVisibility verticalVisibility = ScrollbarVisibility::Permanent;
        float horizontalSpacing = 0, verticalSpacing = 0;
    };
    // A bar was moved by the user to `value` (0..1) along `axis`.
    using BarMoved = std::function<void(int axis, float value)>;

    ScrollbarLayout(ScrollCore::Host& host, ScrollCore& core, BarMoved onBarMoved)
        : host_(host), core_(core), onBarMoved_(std::move(onBarMoved)) {}

    Scrollbar* bar(int axis) const { return bars_[axis].Get(); }
    // Replaces the bar of an axis; `listen` (the owner is active) follows the new one at once.
    void SetBar(int axis, Scrollbar* s, bool listen);
    // Follows the bars while the owner is enabled, and lets go of them when it is disabled.
    void Listen();
    void StopListening();

    // The content is longer than the view along `axis`.
    bool ScrollingNeeded(int axis) const;
    // Shows or hides the bars that are not permanent.
    void UpdateVisibility(const Policy& p) const;

    // Prelayout: which bars give their room to the viewport, and how much room that is. A bar does
    // so only when it and the viewport both sit directly under `owner`.
    void Measure(SceneObject* owner, RectTransform* viewport, const Policy& p);
    // SetLayoutHorizontal: the viewport fills the view, less the room of the bars that show.
    void ExpandViewport(const Policy& p);
    // SetLayoutVertical: the bars span the side they sit on, shortened by the other one while it shows.
    void SpanBars(const Policy& p);

    // Sets each present bar's size and value, asked in the order h size, h value, v size, v value.
    void Show(const std::function<float(int axis)>& size, const std::function<float(int axis)>& value);

private:
    void Follow(int axis);

    ScrollCore::Host& host_;
    ScrollCore& core_;
    BarMoved onBarMoved_;
    Handle<Scrollbar> bars_[2];
    int listeners_[2] = {0, 0};
    bool expand_[2] = {false, false};
    float hbarHeight_ = 0, vbarWidth_ = 0;
};

}  // namespace engine::ui

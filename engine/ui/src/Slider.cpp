/*
 * Holds a value between two limits and shows it as a fill and a handle inside their parent
 * rectangles. Pointer input becomes a fraction of the container and then a value, while Set stores
 * a changed value, redraws and can notify. Either visual may be absent.
 */
#include "engine/ui/Slider.h"

#include <cmath>

namespace engine::ui {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void Slider::OnActivate() {
    Pressable::OnActivate();
    // Applies the limits to a value stored earlier, without telling listeners.
    Set(value_, false);
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // The limits may come in either order, but std::clamp needs the lower one first.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

float Slider::value() const { return whole_ ? std::round(value_) : value_; }

float Slider::normalizedValue() const {
    // Equal limits would divide by zero, so the position is reported as 0.
    if (std::fabs(max_ - min_) < 1e-6f) return 0;
    return math::ClampUnit((value() - min_) / (max_ - min_));
}

// Swapped limits work too: min 10, max 0 and fraction 0.25 give 10 - 2.5 = 7.5.
void Slider::SetNormalizedValue(float v) { SetValue(min_ + (max_ - min_) * math::ClampUnit(v)); }

void Slider::Set(float v, bool notify) {
    float nv = ClampValue(v);
    if (value_ == nv) {
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged_.Invoke(nv);
}

void Slider::UpdateVisuals() {
    int axis = AxisIndex();
    float n = normalizedValue();
    if (auto* fill = fill_.Get()) {
        Vec2 amin = fill->anchorLow(), amax = fill->anchorHigh();
        if (Reversed()) {
            // A reversed fill grows from the high end: at 0.3 it spans 0.7 to 1.
            At(amin, axis) = 1 - n;
            At(amax, axis) = 1;
        } else {
            At(amin, axis) = 0;
            At(amax, axis) = n;
        }
        fill->SetAnchors(amin, amax);
    }
    if (auto* handle = handle_.Get()) {
        Vec2 amin = handle->anchorLow(), amax = handle->anchorHigh();
        At(amin, axis) = At(amax, axis) = Reversed() ? 1 - n : n;
        handle->SetAnchors(amin, amax);
    }
}

void Slider::UpdateDrag(PointerInfo& e, const Camera* cam) {
    RectTransform* container = nullptr;
    if (auto* h = handle_.Get()) container = h->ParentRect();
    if (!container)
        if (auto* f = fill_.Get()) container = f->ParentRect();
    if (!container) return;
    int axis = AxisIndex();
    Rect r = container->rect();
    float size = Get({r.width, r.height}, axis);
    if (size <= 0) return;
    Vec2 local;
    if (!container->ScreenPointToLocalPoint(e.position, cam, local)) return;
    local = local - Vec2{r.x, r.y} - offset_;
    // With a container 200 long starting at -100 and no grip offset, a pointer at 50 is 150 / 200
    // = 0.75 of the way, or 0.25 when reversed.
    float v = math::ClampUnit(Get(local, axis) / size);
    SetNormalizedValue(Reversed() ? 1 - v : v);
}

void Slider::OnPress(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    Pressable::OnPress(e);
    offset_ = {};
    Camera* cam = e.pressCamera();
    if (auto* h = handle_.Get(); h && h->ContainsScreenPoint(e.position, cam)) {
        // Grabbing the handle keeps the grip point under the finger.
        Vec2 local;
        if (h->ScreenPointToLocalPoint(e.position, cam, local)) offset_ = local - h->rect().Center();
        return;
    }
    // A press off the handle moves the value to the pointer at once.
    UpdateDrag(e, cam);
}

void Slider::OnDrag(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    UpdateDrag(e, e.pressCamera());
}

}  // namespace engine::ui

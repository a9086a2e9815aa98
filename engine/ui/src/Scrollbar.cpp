/*
 * Maps a value between 0 and 1 to the place of a handle along a track, and pointer input back to a
 * value. Presses and drags change the value through Set, which clamps, snaps to steps, moves the
 * handle and then notifies. The handle is placed through its anchors, so it follows its container
 * when that is resized.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>

namespace engine::ui {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void Scrollbar::OnActivate() {
    Pressable::OnActivate();
    UpdateVisuals();
}

RectTransform* Scrollbar::Container() const {
    auto* h = handle_.Get();
    return h ? h->ParentRect() : nullptr;
}

float Scrollbar::value() const {
    float v = value_;
    // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. The check also keeps the divisor from being
    // zero at one step.
    if (steps_ > 1) v = std::round(v * (steps_ - 1)) / (steps_ - 1);
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    float nv = math::ClampUnit(v);
    if (steps_ > 1) nv = std::round(nv * (steps_ - 1)) / (steps_ - 1);
    if (nv == value_) {
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged_.Invoke(nv);
}

void Scrollbar::UpdateVisuals() {
    auto* h = handle_.Get();
    if (!h) return;
    int axis = AxisIndex();
    // The handle takes size_ of the track, so only the rest is travel. Value 0.25 with size 0.2
    // moves it by 0.2, giving anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    float movement = math::ClampUnit(value()) * (1 - size_);
    Vec2 amin = h->anchorLow(), amax = h->anchorHigh();
    if (Reversed()) {
        At(amin, axis) = 1 - movement - size_;
        At(amax, axis) = 1 - movement;
    } else {
        At(amin, axis) = movement;
        At(amax, axis) = movement + size_;
    }
    h->SetAnchors(amin, amax);
}

void Scrollbar::UpdateDrag(PointerInfo& e) {
    RectTransform* c = Container();
    auto* h = handle_.Get();
    if (!c || !h) return;
    int axis = AxisIndex();
    Vec2 local;
    if (!c->ScreenPointToLocalPoint(e.position, e.pressCamera(), local)) return;
    Rect r = c->rect();
    Rect hr = h->rect();
    // Finds the handle's low corner, measured from the container's. On a track 200 long starting
    // at -100, with a handle 50 long and no grip offset, a pointer at 0 gives 75, and 75 of the
    // 150 remaining is 0.5.
    Vec2 handleCorner = local - offset_ - Vec2{r.x, r.y} - Vec2{hr.width, hr.height} * 0.5f;
    float remaining = Get({r.width, r.height}, axis) * (1 - size_);
    if (remaining <= 0) {
        Set(0, true);
        return;
    }
    float v = Get(handleCorner, axis) / remaining;
    Set(Reversed() ? 1 - v : v, true);
}

void Scrollbar::OnPress(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    Pressable::OnPress(e);
    offset_ = {};
    auto* h = handle_.Get();
    if (!h) return;
    Camera* cam = e.pressCamera();
    if (h->ContainsScreenPoint(e.position, cam)) {
        Vec2 local;
        // Remembers the grip point relative to the handle's centre, so the first drag doesn't make
        // the handle jump to the pointer.
        if (h->ScreenPointToLocalPoint(e.position, cam, local)) offset_ = local - h->rect().Center();
        return;
    }
    // A press on the track moves one handle's length toward the pointer.
    RectTransform* c = Container();
    Vec2 local;
    if (!c || !c->ScreenPointToLocalPoint(e.position, cam, local)) return;
    Vec2 handleLocal;
    Vec3 hp = h->GetObject()->LocalPosition();
    handleLocal = Vec2{hp.x, hp.y} + h->rect().Center();
    int axis = AxisIndex();
    float dir = Get(local, axis) > Get(handleLocal, axis) ? 1.0f : -1.0f;
    if (Reversed()) dir = -dir;
    float step = size_ > 0 ? size_ : 0.1f;
    Set(value_ + dir * step, true);
}

void Scrollbar::OnBeginDrag(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    dragging_ = true;
}

void Scrollbar::OnDrag(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    auto* h = handle_.Get();
    if (!h) return;
    // Only a drag that took hold of the handle moves it.
    UpdateDrag(e);
}

}  // namespace engine::ui

/*
 * Scrolls a content rectangle inside a view by changing the content's anchor offset. Drags and the
 * wheel set the position directly, while Step, run with the elapsed time, adds inertia, pulls
 * overshoot back and reports changes to the host. Both boxes are measured in the view's local
 * space and cached, so UpdateBounds has to run before CalculateOffset whenever something may have
 * moved. The host supplies the rectangles and may rearrange its items when the boxes change.
 */
#include "engine/ui/ScrollCore.h"

#include <cmath>
#include <limits>

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// A critically damped spring: the value nears the target without swinging, and velocity carries
// its motion from call to call. Example: from 100 to 0 at rest, with smoothTime 0.1 and dt 0.016,
// the first call gives about 95.9 and a velocity of about -465.
float ScrollCore::SpringToward(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A cheap approximation of e to the power -x that stays between 0 and 1 for any positive step,
    // so long frames don't blow up.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // Never overshoot the target.
    if ((original - current > 0) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0;
    }
    return out;
}

// How far the content may follow when pulled past its limit: nearly proportional at first, then
// ever less, staying below viewSize. 100 past the limit in a view of 200 gives about 43. The sign
// follows the input.
float ScrollCore::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    float sign = overStretching < 0 ? -1.0f : (overStretching > 0 ? 1.0f : 0.0f);
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

// The content's corners are taken through the world into the view's space, so differences in scale
// or rotation are included. Gives an empty box if either rectangle is missing.
Bounds ScrollCore::GetBounds() const {
    RectTransform* content = host_.ScrollContent();
    RectTransform* view = host_.ScrollViewRect();
    if (!content || !view) return {};
    auto corners = content->WorldCorners();
    Affine toView = view->GetObject()->WorldMatrix().Inverse();
    Vec2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 mx{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (auto& c : corners) {
        Vec2 p = toView.Apply(c.xy());
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Bounds::FromMinMax(mn, mx);
}

// With updateItems the host may add or remove items for the new boxes; when it reports a change
// the content is measured again. Without it this is a plain measurement.
void ScrollCore::UpdateBounds(bool updateItems) {
    RectTransform* view = host_.ScrollViewRect();
    if (view) {
        Rect r = view->rect();
        viewBounds_ = {r.Center(), {r.width, r.height}};
    }
    RectTransform* content = host_.ScrollContent();
    if (!content) {
        contentBounds_ = {};
        return;
    }
    contentBounds_ = GetBounds();
    if (updateItems && host_.UpdateItems(viewBounds_, contentBounds_)) contentBounds_ = GetBounds();
    // Kept before the growth below, which would hide a content that changes size while smaller
    // than the view.
    rawContentBounds_ = contentBounds_;
    if (updateItems) RecordFitted();
    // A content smaller than the view counts as the view's size, growing away from its pivot.
    Vec2 excess = viewBounds_.size - contentBounds_.size;
    Vec2 pivot = content->pivot();
    for (int axis = 0; axis < 2; ++axis)
        if (Get(excess, axis) > 0) {
            // The pivot decides which edge stays. Content 120 high in a view of 200 with pivot y 1
            // moves its center down by 80 * 0.5 = 40, so its top edge stays where it was.
            At(contentBounds_.center, axis) -= Get(excess, axis) * (Get(pivot, axis) - 0.5f);
            At(contentBounds_.size, axis) = Get(viewBounds_.size, axis);
        }
}

// The correction that would bring the content back over the view if it were first moved by delta.
// Example on x: view min 0 and content min 20 leave a gap, and the result is -20. Zero on an axis
// that doesn't scroll or is within 0.001 of its limit.
Vec2 ScrollCore::CalculateOffset(Vec2 delta) const {
    Vec2 offset{};
    if (settings.movementType == MovementType::Unrestricted) return offset;
    Vec2 mn = contentBounds_.min() + delta, mx = contentBounds_.max() + delta;
    if (settings.horizontal) {
        float minOffset = viewBounds_.min().x - mn.x;
        float maxOffset = viewBounds_.max().x - mx.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (settings.vertical) {
        float maxOffset = viewBounds_.max().y - mx.y;
        float minOffset = viewBounds_.min().y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

Vec2 ScrollCore::ContentPosition() const {
    RectTransform* content = host_.ScrollContent();
    return content ? content->anchorOffset() : Vec2{};
}

// A locked axis keeps its current value. An unchanged position returns early, so the host isn't
// asked to update its items for nothing.
void ScrollCore::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* content = host_.ScrollContent();
    if (!content) return;
    Vec2 current = content->anchorOffset();
    if (!settings.horizontal) position.x = current.x;
    if (!settings.vertical) position.y = current.y;
    if (position == current) return;
    content->SetAnchorOffset(position);
    UpdateBounds(true);
}

// Moves the content without it counting as scrolling: the previous position and the drag start
// shift along, so a running drag goes on without a jump and Step reads no speed from it. The
// cached boxes aren't measured here.
void ScrollCore::ShiftPositions(Vec2 delta) {
    if (RectTransform* content = host_.ScrollContent())
        content->SetAnchorOffset(content->anchorOffset() + delta);
    prevPosition_ += delta;
    contentStartPosition_ += delta;
}

void ScrollCore::RecordFitted() {
    fitted_ = true;
    fittedViewBounds_ = viewBounds_;
    fittedContentBounds_ = rawContentBounds_;
}

// For a host that has placed its rows itself: measures without calling UpdateItems and records the
// boxes as fitted, which also turns on the comparison in Step.
void ScrollCore::RowsFitted() {
    UpdateBounds(false);
    RecordFitted();
}

void ScrollCore::UpdatePrevData() {
    RectTransform* content = host_.ScrollContent();
    prevPosition_ = content ? content->anchorOffset() : Vec2{};
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

bool ScrollCore::ChangedSincePrev() const {
    return !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
           ContentPosition() != prevPosition_;
}

void ScrollCore::OnInitializePotentialDrag(PointerInfo& e) {
    if (e.button != InputButton::Left) return;
    // A press stops a list that is still gliding, before any drag begins.
    velocity_ = {};
}

// Stores the cursor and content position at the start. OnDrag works from these two and not from
// the last event, so errors don't add up over a long drag.
void ScrollCore::OnBeginDrag(PointerInfo& e) {
    if (e.button != InputButton::Left || !host_.ScrollActive()) return;
    UpdateBounds(false);
    pointerStartLocalCursor_ = {};
    if (RectTransform* view = host_.ScrollViewRect())
        view->ScreenPointToLocalPoint(e.position, e.pressCamera(), pointerStartLocalCursor_);
    contentStartPosition_ = ContentPosition();
    dragging_ = true;
}

void ScrollCore::OnEndDrag(PointerInfo& e) {
    if (e.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollCore::OnDrag(PointerInfo& e) {
    if (!dragging_ || e.button != InputButton::Left || !host_.ScrollActive()) return;
    RectTransform* view = host_.ScrollViewRect();
    Vec2 localCursor;
    if (!view || !view->ScreenPointToLocalPoint(e.position, e.pressCamera(), localCursor)) return;
    UpdateBounds(false);
    Vec2 position = contentStartPosition_ + (localCursor - pointerStartLocalCursor_);
    Vec2 offset = CalculateOffset(position - ContentPosition());
    // Goes to the limit first; the elastic case then gives back part of the overshoot. Example:
    // dragged 50 too far in a view of 200 with rubberScale 1, the content ends about 24 past its
    // limit.
    position += offset;
    if (settings.movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size.x) * settings.rubberScale;
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size.y) * settings.rubberScale;
    }
    SetContentAnchoredPosition(position);
}

// The layout is brought up to date first, since the boxes would otherwise be old.
void ScrollCore::OnScroll(PointerInfo& e) {
    if (!host_.ScrollActive()) return;
    host_.EnsureLayoutHasRebuilt();
    UpdateBounds(false);
    Vec2 delta = e.scrollDelta;
    delta.y *= -1;  // the wheel up shows what is above
    // With a single scrolling axis the stronger wheel direction drives it: a sideways delta of 3
    // against 1 vertically scrolls a vertical list by 3.
    if (settings.vertical && !settings.horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (settings.horizontal && !settings.vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vec2 position = ContentPosition() + delta * settings.scrollSensitivity;
    // The clamped type is corrected at once; an elastic overshoot stays and is drawn back by Step.
    if (settings.movementType == MovementType::Clamped)
        position += CalculateOffset(position - ContentPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds(false);
}

// The layout and the host's preparation come before measuring, so motion is worked out from
// current boxes. The result is the offset used for this step, zero without content.
Vec2 ScrollCore::Step(float dt) {
    RectTransform* content = host_.ScrollContent();
    if (!content) return {};
    host_.EnsureLayoutHasRebuilt();
    host_.BeforeStep();
    UpdateBounds(false);
    // The content or the view changed without a move through SetContentAnchoredPosition (a row grew
    // or shrank, the view was laid out again, the content was placed directly): the host's rows are
    // fitted to the new boxes as after a move. The content's own box counts here, not the one grown
    // to the view's size, which hides a content shrinking inside the view. A list at rest keeps the
    // boxes its rows were fitted to and skips this; so does a host that has not placed rows yet.
    if (fitted_ && (!(rawContentBounds_ == fittedContentBounds_) || !(viewBounds_ == fittedViewBounds_)))
        UpdateBounds(true);
    Vec2 offset = CalculateOffset({});
    if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{}) && dt > 0) {
        Vec2 position = ContentPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (settings.movementType == MovementType::Elastic && Get(offset, axis) != 0) {
                float speed = Get(velocity_, axis);
                float current = Get(position, axis);
                // Each axis is handled by itself, so one can spring back while the other still
                // glides. The infinite speed limit turns off the clamp in SpringToward.
                At(position, axis) =
                    SpringToward(current, current + Get(offset, axis), speed, settings.elasticity,
                                 std::numeric_limits<float>::infinity(), dt);
                At(velocity_, axis) = speed;
            } else if (settings.inertia) {
                // Raising the rate to the power dt makes the slowdown independent of the frame
                // rate: with a rate of 0.25, half a second leaves half the speed, however many
                // steps it took.
                At(velocity_, axis) *= std::pow(settings.decelerationRate, dt);
                // The decay alone would not reach zero, so a small speed is cut off and the list
                // comes to rest.
                if (std::fabs(Get(velocity_, axis)) < 1) At(velocity_, axis) = 0;
                At(position, axis) += Get(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0;
            }
        }
        if (velocity_ != Vec2{}) {
            if (settings.movementType == MovementType::Clamped) {
                offset = CalculateOffset(position - ContentPosition());
                position += offset;
            }
            SetContentAnchoredPosition(position);
        }
    }
    if (dragging_ && settings.inertia && dt > 0) {
        Vec2 newVelocity = (ContentPosition() - prevPosition_) / dt;
        // Blends in the drag speed instead of taking it whole, so one uneven frame doesn't decide
        // the glide after release. A dt of 0.02 takes 20 percent of the new value.
        velocity_ = Vec2::Lerp(velocity_, newVelocity, std::min(1.0f, dt * 10));
    }
    if (ChangedSincePrev()) {
        host_.OnScrollChanged(offset);
        // Stored after the callback, so a content move made by the host in it isn't reported as a
        // new position next time.
        UpdatePrevData();
    }
    return offset;
}

}  // namespace engine::ui

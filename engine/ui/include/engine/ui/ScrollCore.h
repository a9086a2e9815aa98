#pragma once
// The movement of a touch scroll view, shared by the standard ScrollView and by lists that
// recycle their rows: the content follows the finger, glides on with inertia after release,
// springs back (or stops) at the edges, and answers the wheel. Every move of the content goes
// through SetContentAnchoredPosition, which measures the boxes again and lets the host add and
// remove rows (Host::UpdateItems).
//
// Boxes are axis-aligned (centre, size) in the viewport's local space, y up; positions are the
// content's anchor offset; velocities are content units per second.
#include "engine/Math.h"
#include "engine/ui/EventData.h"

namespace engine::ui {

class RectTransform;

struct Bounds {
    Vec2 center{}, size{};
    Vec2 min() const { return center - size * 0.5f; }
    Vec2 max() const { return center + size * 0.5f; }
    static Bounds FromMinMax(Vec2 mn, Vec2 mx) { return {(mn + mx) * 0.5f, mx - mn}; }
    bool operator==(const Bounds&) const = default;
};

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollCore {
public:
    // What the scroll view gives the core.
    class Host {
    public:
        virtual ~Host() = default;
        virtual RectTransform* ScrollContent() const = 0;
        virtual RectTransform* ScrollViewRect() const = 0;
        // Active and enabled (the core ignores pointer events otherwise).
        virtual bool ScrollActive() const = 0;
        // After a move: add and remove rows for these boxes; true when the content changed.
        virtual bool UpdateItems(const Bounds& /*view*/, const Bounds& /*content*/) { return false; }
        // The boxes or the position changed since they were last reported.
        virtual void OnScrollChanged(Vec2 /*offset*/) {}
        // Makes sure this frame's layout has run before measuring.
        virtual void EnsureLayoutHasRebuilt() {}
        // Called at the start of each movement step (scrollbar visibility).
        virtual void BeforeStep() {}
    };

    struct Settings {
        bool horizontal = true;
        bool vertical = true;
        MovementType movementType = MovementType::Elastic;
        float elasticity = 0.1f;  // smooth time of the spring back, seconds
        bool inertia = true;
        float decelerationRate = 0.135f;  // share of the velocity left after one second
        float scrollSensitivity = 1;      // content units per wheel unit
        float rubberScale = 1;            // scale of the pull beyond an edge
    };

    explicit ScrollCore(Host& host) : host_(host) {}

    Settings settings;

    // --- state
    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    const Bounds& viewBounds() const { return viewBounds_; }
    const Bounds& contentBounds() const { return contentBounds_; }
    Vec2 prevPosition() const { return prevPosition_; }
    Vec2 dragStartContent() const { return contentStartPosition_; }
    Vec2 dragStartPointer() const { return pointerStartLocalCursor_; }

    // --- measuring and moving
    void UpdateBounds(bool updateItems = false);
    // The content's box carried into the viewport's space (zero without a content).
    Bounds GetBounds() const;
    // What must be added to a move by `delta` to keep the content inside the edges.
    Vec2 CalculateOffset(Vec2 delta) const;
    static float RubberDelta(float overStretching, float viewSize);
    void SetContentAnchoredPosition(Vec2 position);
    Vec2 ContentPosition() const;
    // Moves the content, the previous position and the drag start together (rows added or
    // removed on the anchored side of a recycling list), so nothing jumps.
    void ShiftPositions(Vec2 delta);
    void StopMovement() { velocity_ = {}; }
    // The host has placed its rows for the present boxes itself (a refill): from now on a change of
    // the boxes without a move fits the rows again in the next step.
    void RowsFitted();
    void UpdatePrevData();
    // The boxes or the content position differ from the values last reported.
    bool ChangedSincePrev() const;

    // --- pointer (only the left button counts)
    void OnInitializePotentialDrag(PointerInfo& e);
    void OnBeginDrag(PointerInfo& e);
    void OnDrag(PointerInfo& e);
    void OnEndDrag(PointerInfo& e);
    void OnScroll(PointerInfo& e);

    // The movement step of one frame (call from AfterUpdate with the unscaled frame time).
    // Returns the edge offset it used (what the scrollbars shorten by).
    Vec2 Step(float dt);

    // A critically damped spring toward `target` that settles in about `smoothTime`.
    static float SpringToward(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                              float dt);

private:
    Host& host_;
    Vec2 velocity_{};
    bool dragging_ = false;
    Vec2 pointerStartLocalCursor_{};
    Vec2 contentStartPosition_{};
    Bounds viewBounds_, contentBounds_;
    Vec2 prevPosition_{};
    Bounds prevViewBounds_, prevContentBounds_;
    // The content's own box (before it is grown to the view's size), and the boxes the host's rows
    // were last fitted to (UpdateBounds with items).
    Bounds rawContentBounds_, fittedViewBounds_, fittedContentBounds_;
    bool fitted_ = false;
    void RecordFitted();
};

}  // namespace engine::ui

// The step: per ball push-out, swept flight with exact reflection, trigger overlaps; then events.
#include <algorithm>
#include <cmath>

#include "WorldData.h"
#include "engine/Log.h"

namespace engine {

using physics::Body;
using physics::Collider;
using physics::kNone;
using physics::kSkin;
using physics::kTouchSlop;

namespace physics {
namespace {

// Leaving one shape can press the ball into a neighbour, so the push is repeated up to this many
// times and stops early once nothing moves it.
constexpr int kPushPasses = 4;
// Every touch the step tests lies within radius + kTouchSlop of the ball's path. Shapes whose box
// is farther off than radius + kReach are skipped before the exact tests; the extra slop is far
// above those tests' rounding, so a skip never drops a touch.
constexpr float kReach = 2 * kTouchSlop;

Aabb CircleBox(Vec2 c, float r) { return {{c.x - r, c.y - r}, {c.x + r, c.y + r}}; }

// The box around the circle at both ends also covers all positions between them. From 0,0 with
// motion 3,-1 and radius 0.5 it runs from -0.5,-1.5 to 3.5,0.5.
Aabb SweepBox(Vec2 c, Vec2 d, float r) {
    Vec2 e = c + d;
    return {{std::min(c.x, e.x) - r, std::min(c.y, e.y) - r},
            {std::max(c.x, e.x) + r, std::max(c.y, e.y) + r}};
}

// Keeps the set speed exactly; reflection alone drifts by rounding over thousands of bounces.
Vec2 WithSpeed(Vec2 v, float speed) {
    // A zero vector has no direction to scale and is returned as it is, which avoids a division by
    // zero. For 3,4 and speed 7 the factor is 7/5, giving 4.2,5.6.
    float len = v.Length();
    return len > 0 ? v * (speed / len) : v;
}

bool Contains(const std::vector<ColliderId>& set, ColliderId id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

// Carries one ball through one step. Run copies the ball's state into the fields, the helpers work
// on those copies, and Run writes position and velocity back at the end. The lists in WorldData
// are shared scratch, so steppers must run one after another.
class BallStepper {
public:
    BallStepper(WorldData& w, std::uint32_t slot, float dt) : w_(w), slot_(slot), dt_(dt) {}

    void Run() {
        Body& b = w_.bodies[slot_];
        const std::uint32_t bc = w_.BallCollider(b);
        // A body without a usable circle moves in a straight line, hits nothing and forgets its
        // triggers.
        if (bc == kNone) {
            b.xf.position += b.velocity * dt_;
            b.triggers.clear();
            return;
        }
        const Collider& ball = w_.colliders[bc];
        ballCollider_ = w_.IdOf(bc);
        ballIsTrigger_ = ball.isTrigger;
        mask_ = w_.layers.CollisionMask(ball.layer);
        // The circle may sit off the body's origin. The offset is fixed for the step because the
        // flight does not turn the body, so subtracting it at the end recovers the body's
        // position.
        const Vec2 offset = b.xf.Apply(ball.shape.center) - b.xf.position;
        center_ = b.xf.position + offset;
        // A circle stays a circle under uneven scale by taking the larger factor without its sign:
        // radius 0.1 with scale 2,-3 becomes 0.3.
        radius_ = ball.shape.radius * std::max(std::fabs(b.xf.scale.x), std::fabs(b.xf.scale.y));
        velocity_ = b.velocity;
        speed_ = b.speed;
        // Holds the triggers already handled for this ball across all its bounce segments, so it
        // must start empty for each ball.
        w_.touched.clear();

        // The push comes first so that the flight starts outside solid shapes. UpdateTriggers
        // comes last because the flight still compares against the overlaps of the previous step.
        if (!ballIsTrigger_) PushOut(b);
        Fly();
        UpdateTriggers(b);

        b.velocity = velocity_;
        b.xf.position = center_ - offset;
        // Triggers within a segment are queued by slot, not by time, hence the sort. It is stable
        // so that equal times keep the order they were queued in, with push-outs ahead of triggers
        // also at time 0. Times are compared within one ball only; the next ball's events follow
        // after.
        std::stable_sort(w_.ballEvents.begin(), w_.ballEvents.end(),
                         [](const PendingEvent& x, const PendingEvent& y) { return x.time < y.time; });
        for (const auto& e : w_.ballEvents) w_.events.push_back(e.event);
        w_.ballEvents.clear();
    }

private:
    // Dynamic bodies are excluded, so balls pass through one another.
    bool Candidate(std::uint32_t slot) const {
        const Collider& c = w_.colliders[slot];
        return w_.Active(c) && w_.bodies[c.body].type != BodyType::Dynamic &&
               (mask_ & LayerBit(c.layer)) != 0;
    }
    // A ball whose own circle is a trigger is never stopped: every shape it meets is reported as a
    // trigger overlap.
    bool ActsAsTrigger(const Collider& c) const { return c.isTrigger || ballIsTrigger_; }

    // Only queues the event; listeners run later from DispatchEvents. It stores ids, so the event
    // can be checked again at that time.
    void Emit(float time, std::uint32_t slot, Vec2 point, Vec2 normal, bool trigger, bool pushed) {
        const Collider& c = w_.colliders[slot];
        ContactEvent e;
        e.ball = w_.BodyIdOf(slot_);
        e.ballHitbox = ballCollider_;
        e.body = w_.BodyIdOf(c.body);
        e.collider = w_.IdOf(slot);
        e.point = point;
        e.normal = normal;
        e.isTrigger = trigger;
        e.pushed = pushed;
        w_.ballEvents.push_back({time, e});
    }

    // Shapes moved or turned into the ball (or the ball was put inside one) push it out along
    // the shortest way; a ball heading inwards is reflected so it does not hit again at once.
    void PushOut(Body& b) {
        for (int pass = 0; pass < kPushPasses; ++pass) {
            bool moved = false;
            // Both boxes belong to the centre at the start of the pass. The centre may move while
            // the grid is being visited, and the next pass looks around the new place.
            const Aabb near = CircleBox(center_, radius_ + kReach);
            w_.grid.Query(CircleBox(center_, radius_ + kTouchSlop), [&](std::uint32_t slot) {
                if (!Candidate(slot) || ActsAsTrigger(w_.colliders[slot]) ||
                    !w_.colliders[slot].world.box.Overlaps(near))
                    return;
                Separation sep = Separate(w_.colliders[slot].world, center_);
                if (sep.distance >= radius_ - kTouchSlop) return;
                // Leaves the centre at radius plus skin from the surface, whatever the depth. With
                // radius 0.5 and distance 0.3 the ball moves 0.2 plus the skin.
                center_ += sep.normal * (radius_ + kSkin - sep.distance);
                // A ball already moving away keeps its velocity; reflecting it would send it back
                // into the shape.
                if (Vec2::Dot(velocity_, sep.normal) < 0)
                    velocity_ = WithSpeed(Reflect(velocity_, sep.normal), speed_);
                moved = true;
                // A shape that keeps pushing step after step is one contact, not one per step.
                const bool continuing = b.lastPushCollider == slot && b.lastPushStep >= w_.stepCount - 1;
                b.lastPushCollider = slot;
                b.lastPushStep = w_.stepCount;
                if (!continuing) Emit(0, slot, sep.point, sep.normal, false, true);
            });
            if (!moved) break;
        }
    }

    // Repeats one segment at a time: sweep the remaining motion, find the earliest solid touch,
    // note the triggers passed before it, then reflect and go on with the time left.
    void Fly() {
        float remaining = 1;  // of dt
        int bounces = 0;
        while (remaining > 0) {
            const Vec2 d = velocity_ * (dt_ * remaining);
            if (d.x == 0 && d.y == 0) {
                NoteTriggers(d, 1, 1 - remaining, remaining);
                break;
            }
            const float motion = d.Length();
            float best = 2;
            SweepHit bestHit;
            std::uint32_t bestSlot = kNone;
            // The query collects this segment's triggers here while it looks for the solid hit, so
            // NoteTriggers need not search the grid again for a moving ball.
            w_.candidates.clear();
            const Aabb near = SweepBox(center_, d, radius_ + kReach);
            w_.grid.Query(SweepBox(center_, d, radius_ + kTouchSlop), [&](std::uint32_t slot) {
                if (!Candidate(slot)) return;
                const Collider& c = w_.colliders[slot];
                if (!c.world.box.Overlaps(near)) return;
                if (ActsAsTrigger(c)) {
                    w_.candidates.push_back(slot);
                    return;
                }
                SweepHit hit;
                // Grid order must not affect the bounce, so an exact tie is settled by the lower
                // slot.
                if (SweepCircle(c.world, center_, radius_, d, hit) &&
                    (bestSlot == kNone || TouchesFirst(hit, bestHit, motion) ||
                     (hit.t == best && hit.curved == bestHit.curved && slot < bestSlot))) {
                    bestHit = hit;
                    best = hit.t;
                    bestSlot = slot;
                }
            });
            const float until = bestSlot == kNone ? 1 : best;
            // Has to run before the centre moves, since it sweeps the same segment from its
            // starting point.
            NoteTriggers(d, until, 1 - remaining, remaining);
            if (bestSlot == kNone) {
                center_ += d;
                break;
            }
            // The small gap along the normal keeps the next sweep from starting on the surface
            // just hit.
            center_ += d * best + bestHit.normal * kSkin;
            velocity_ = WithSpeed(Reflect(velocity_, bestHit.normal), speed_);
            // Turns a fraction of the segment into a fraction of dt. With 0.5 remaining and a
            // touch at 0.4, the time is 0.7 and 0.3 remains afterwards.
            const float time = 1 - remaining + remaining * best;
            Emit(time, bestSlot, bestHit.point, bestHit.normal, false, false);
            remaining *= 1 - best;
            // At the limit the ball gives up the rest of its motion for this step, already
            // reflected and clear of the surface.
            if (++bounces >= w_.maxBounces) break;
        }
    }

    // Triggers among this segment's candidates that the ball touches before `until`.
    void NoteTriggers(Vec2 d, float until, float start, float span) {
        // With no active triggers there is nothing to note, unless the ball is itself a trigger
        // and solid shapes count as well.
        if (w_.triggerCount == 0 && !ballIsTrigger_) return;
        if (d.x == 0 && d.y == 0) {  // a resting ball still sits in triggers
            w_.candidates.clear();
            const Aabb near = CircleBox(center_, radius_ + kReach);
            w_.grid.Query(CircleBox(center_, radius_ + kTouchSlop), [&](std::uint32_t slot) {
                if (Candidate(slot) && ActsAsTrigger(w_.colliders[slot]) &&
                    w_.colliders[slot].world.box.Overlaps(near))
                    w_.candidates.push_back(slot);
            });
        }
        // Sorting by slot gives events at equal times a fixed order.
        std::sort(w_.candidates.begin(), w_.candidates.end());
        for (std::uint32_t slot : w_.candidates) {
            const ColliderId id = w_.IdOf(slot);
            if (Contains(w_.touched, id)) continue;
            const Collider& c = w_.colliders[slot];
            Separation sep = Separate(c.world, center_);
            float t = -1;
            Vec2 point = sep.point, normal = sep.normal;
            if (sep.distance < radius_ + kTouchSlop) {
                t = 0;
            } else {
                SweepHit hit;
                // A trigger behind the wall that ends this segment is not entered; one touched at
                // the same moment as the wall is.
                if (SweepCircle(c.world, center_, radius_, d, hit) && hit.t <= until) {
                    t = hit.t;
                    point = hit.point;
                    normal = hit.normal;
                }
            }
            if (t < 0) continue;
            w_.touched.push_back(id);
            // An enter is reported only if the ball was not in the trigger at the end of the last
            // step. The trigger is marked as touched either way, so a bounce back through it in
            // this step adds nothing.
            if (!Contains(w_.bodies[slot_].triggers, id))
                Emit(start + span * t, slot, point, normal, true, false);
        }
    }

    // Rebuilds the overlap list from the final position. It uses the same distance limit as
    // NoteTriggers, so a ball resting at a trigger's edge does not enter it again each step.
    // Clearing comes before the early return so that old entries cannot linger.
    void UpdateTriggers(Body& b) {
        b.triggers.clear();
        if (w_.triggerCount == 0 && !ballIsTrigger_) return;
        const Aabb near = CircleBox(center_, radius_ + kReach);
        w_.grid.Query(CircleBox(center_, radius_ + kTouchSlop), [&](std::uint32_t slot) {
            if (!Candidate(slot) || !ActsAsTrigger(w_.colliders[slot]) ||
                !w_.colliders[slot].world.box.Overlaps(near))
                return;
            if (Separate(w_.colliders[slot].world, center_).distance < radius_ + kTouchSlop)
                b.triggers.push_back(w_.IdOf(slot));
        });
    }

    WorldData& w_;
    std::uint32_t slot_;
    float dt_;
    ColliderId ballCollider_;
    bool ballIsTrigger_ = false;
    LayerBits mask_ = 0;
    // The centre is that of the circle in world space, not the body's position.
    Vec2 center_{}, velocity_{};
    float radius_ = 0, speed_ = 0;
};

// Both bodies and both colliders must still exist under the same generation and be enabled; a
// reused slot fails the lookup.
bool StillValid(const WorldData& w, const ContactEvent& e) {
    const Body* ball = w.GetBody(e.ball);
    const Body* body = w.GetBody(e.body);
    const Collider* bc = w.GetCollider(e.ballHitbox);
    const Collider* c = w.GetCollider(e.collider);
    return ball && body && bc && c && ball->enabled && body->enabled && bc->enabled && c->enabled;
}

}  // namespace
}  // namespace physics

void PhysicsWorld::Step(float dt) {
    Simulate(dt);
    DispatchEvents();
}

void PhysicsWorld::Simulate(float dt) {
    auto& w = *data_;
    if (w.inStep) {
        Log::Error("physics: Step called from a contact listener; ignored");
        return;
    }
    // Also refuses NaN. It returns before the event list is cleared, so events from an earlier
    // Simulate stay queued.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (w.gridDirty) w.RebuildGrid();
    // Events of an earlier Simulate that were never dispatched are dropped here.
    w.events.clear();
    for (std::size_t i = 0; i < w.balls.size(); ++i) {
        const std::uint32_t slot = w.balls[i];
        if (!w.bodies[slot].enabled) continue;
        physics::BallStepper(w, slot, dt).Run();
    }
    ++w.stepCount;
}

void PhysicsWorld::DispatchEvents() {
    auto& w = *data_;
    if (w.inStep) return;
    // Without a listener the events are discarded, not kept for one set later.
    if (!w.listener) {
        w.events.clear();
        return;
    }
    w.inStep = true;
    // Listeners may create bodies or colliders, which can move the arrays: hold ids, not references.
    std::vector<ContactEvent> events;
    // Walks a local list, leaving the world's own list empty while listeners run.
    events.swap(w.events);
    for (const ContactEvent& e : events)
        if (physics::StillValid(w, e)) w.listener(e);
    events.clear();
    if (w.events.empty()) events.swap(w.events);  // keep the capacity
    w.inStep = false;
}

}  // namespace engine

// Circle casts and overlaps, over the same grid and the same sweep the flight uses.
#include <algorithm>
#include <cmath>

#include "WorldData.h"

namespace engine {

using physics::Body;
using physics::Collider;
using physics::kNone;
using physics::kTouchSlop;

namespace physics {
namespace {

// A collider must pass every check here before any geometry is tested. The ignore id has to match
// in slot and generation, so an old id whose slot has since been reused does not hide the new
// collider.
bool Passes(const WorldData& w, std::uint32_t slot, const QueryFilter& f) {
    const Collider& c = w.colliders[slot];
    if (!w.Active(c) || (f.mask & LayerBit(c.layer)) == 0) return false;
    if (c.isTrigger && !f.hitTriggers) return false;
    if (f.ignore.index == slot && f.ignore.generation == c.generation) return false;
    return true;
}

// Visits the candidate colliders near `box`: the grid's shapes, then every ball's circle.
template <class F>
void ForCandidates(WorldData& w, const Aabb& box, const QueryFilter& f, F&& fn) {
    // Slots come from the grid, so a pending change has to be built in before the first lookup.
    if (w.gridDirty) w.RebuildGrid();
    w.grid.Query(box, [&](std::uint32_t slot) {
        // Colliders of dynamic bodies are left to the loop below. Without this test a ball's
        // circle held by the grid could be visited twice.
        if (Passes(w, slot, f) && w.bodies[w.colliders[slot].body].type != BodyType::Dynamic) fn(slot);
    });
    // Balls are checked one by one against the box, and each offers only the circle it flies with;
    // its other colliders are not found by queries.
    for (std::uint32_t b : w.balls) {
        const Body& body = w.bodies[b];
        if (!body.enabled) continue;
        const std::uint32_t c = w.BallCollider(body);
        if (c != kNone && Passes(w, c, f) && w.colliders[c].world.box.Overlaps(box)) fn(c);
    }
}

// The world shapes of balls move every step; refresh them before a query reads them.
void RefreshBalls(WorldData& w) {
    // This has to run before ForCandidates, which rejects balls by their stored world box.
    for (std::uint32_t b : w.balls) w.RefreshBodyShapes(w.bodies[b]);
}

// The direction may have any length, since Cast normalises it; distance is measured in world units
// along it.
struct CastRequest {
    Vec2 origin, dir;
    float radius, distance;
};

// Sweeps a circle from the origin and fills out with hits sorted by distance. With firstOnly, out
// never holds more than one entry, which is replaced whenever a better hit is visited; otherwise
// each collider hit is added.
void Cast(WorldData& w, const CastRequest& q, const QueryFilter& f, bool firstOnly,
          std::vector<CastHit>& out) {
    out.clear();
    // Written as a negated comparison so that a NaN radius is refused too. The caller then gets an
    // empty list, because out was cleared first.
    if (!(q.radius >= 0) || !std::isfinite(q.origin.x) || !std::isfinite(q.origin.y)) return;
    RefreshBalls(w);
    if (w.gridDirty) w.RebuildGrid();  // its bounds limit an endless cast
    Vec2 dir = q.dir.Normalized();
    // NaN and negative distances become zero, while infinity passes through and is cut down to the
    // farthest useful length below.
    float distance = std::isnan(q.distance) ? 0 : std::max(q.distance, 0.0f);
    // Without a direction the cast has no motion and can only report shapes that overlap the
    // circle where it stands.
    if (dir == Vec2{}) distance = 0;
    // An endless cast ends past the farthest shape: the sweep needs a finite motion.
    Aabb reach = w.gridBounds;
    // The bounds are widened by one unit around each ball's position, so that a long cast is not
    // cut short of a ball outside them.
    for (std::uint32_t b : w.balls) {
        const Vec2 p = w.bodies[b].xf.position;
        reach.lo = {std::min(reach.lo.x, p.x - 1), std::min(reach.lo.y, p.y - 1)};
        reach.hi = {std::max(reach.hi.x, p.x + 1), std::max(reach.hi.y, p.y + 1)};
    }
    // Takes the largest offset along one axis and multiplies by 1.5, which is more than the square
    // root of two, so even a corner is within range. With the origin at 0,0, bounds of 10 each way
    // and radius 0.5 this gives 16.5, while the corner is about 14.14 away.
    const float farthest =
        std::max(std::max(std::fabs(reach.lo.x - q.origin.x), std::fabs(reach.hi.x - q.origin.x)),
                 std::max(std::fabs(reach.lo.y - q.origin.y), std::fabs(reach.hi.y - q.origin.y))) *
            1.5f +
        q.radius + 1;
    distance = std::min(distance, farthest);
    const Vec2 d = dir * distance;
    const Vec2 e = q.origin + d;
    const float pad = q.radius + kTouchSlop;
    const Aabb box{{std::min(q.origin.x, e.x) - pad, std::min(q.origin.y, e.y) - pad},
                   {std::max(q.origin.x, e.x) + pad, std::max(q.origin.y, e.y) + pad}};
    SweepHit bestSweep;
    ForCandidates(w, box, f, [&](std::uint32_t slot) {
        const Collider& c = w.colliders[slot];
        CastHit hit;
        hit.collider = w.IdOf(slot);
        hit.body = w.BodyIdOf(c.body);
        hit.layer = c.layer;
        hit.isTrigger = c.isTrigger;
        Separation sep = Separate(c.world, q.origin);
        SweepHit s;
        // Only an overlap deeper than the slop counts as starting inside. A circle that merely
        // touches goes on to the sweep, which decides by its direction of motion.
        if (sep.distance < q.radius - kTouchSlop) {
            hit.point = sep.point;
            hit.normal = sep.normal;
            hit.centroid = q.origin;
            hit.startedInside = true;
        } else {
            if (distance <= 0 || !SweepCircle(c.world, q.origin, q.radius, d, s)) return;
            hit.point = s.point;
            hit.normal = s.normal;
            // The centroid is the circle's centre at the moment of touch, not the point on the
            // surface.
            hit.centroid = q.origin + d * s.t;
            hit.fraction = s.t;
            hit.distance = s.t * distance;
        }
        if (!firstOnly) {
            out.push_back(hit);
            return;
        }
        // The same choice the flight makes between touches at nearly the same moment.
        if (!out.empty()) {
            const CastHit& b = out[0];
            // A shape overlapped at the start beats every swept hit, and among several such shapes
            // the lowest slot wins, whatever order the grid visits them in.
            if (b.startedInside) {
                if (!hit.startedInside || slot > b.collider.index) return;
            } else if (!hit.startedInside) {
                // An exact tie also goes to the lowest slot, which keeps the result independent of
                // visiting order.
                const bool tie =
                    s.t == bestSweep.t && s.curved == bestSweep.curved && slot < b.collider.index;
                if (!TouchesFirst(s, bestSweep, distance) && !tie) return;
            }
            out[0] = hit;
        } else {
            out.push_back(hit);
        }
        // Keeps the sweep in step with out[0]. After an inside hit it holds no sweep data, but the
        // startedInside branch above returns or replaces before it would be compared.
        bestSweep = s;
    });
    // Equal distances are ordered by slot, so the list comes out the same for the same world.
    std::sort(out.begin(), out.end(), [](const CastHit& a, const CastHit& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.collider.index < b.collider.index);
    });
}

}  // namespace
}  // namespace physics

std::optional<CastHit> PhysicsWorld::CastCircle(Vec2 origin, float radius, Vec2 direction, float distance,
                                                const QueryFilter& filter) const {
    std::vector<CastHit> hits;
    physics::Cast(*data_, {origin, direction, radius, distance}, filter, true, hits);
    if (hits.empty()) return std::nullopt;
    return hits[0];
}

// The caller's vector is emptied first, even when the input is refused, so it can be reused
// between casts.
void PhysicsWorld::CastCircleAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                 std::vector<CastHit>& out, const QueryFilter& filter) const {
    physics::Cast(*data_, {origin, direction, radius, distance}, filter, false, out);
}

std::vector<CastHit> PhysicsWorld::CastCircleAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                 const QueryFilter& filter) const {
    std::vector<CastHit> out;
    CastCircleAll(origin, radius, direction, distance, out, filter);
    return out;
}

// Const for callers, yet it refreshes the balls' world shapes and may rebuild the grid. The padded
// box only gathers candidates; the exact distance decides, and a shape exactly at the radius is
// included. A zero radius works as a point test.
void PhysicsWorld::FindAllInCircle(Vec2 center, float radius, std::vector<ColliderId>& out,
                                   const QueryFilter& filter) const {
    out.clear();
    auto& w = *data_;
    if (!(radius >= 0) || !std::isfinite(center.x) || !std::isfinite(center.y)) return;
    physics::RefreshBalls(w);
    const float pad = radius + kTouchSlop;
    const physics::Aabb box{{center.x - pad, center.y - pad}, {center.x + pad, center.y + pad}};
    physics::ForCandidates(w, box, filter, [&](std::uint32_t slot) {
        if (physics::Separate(w.colliders[slot].world, center).distance <= radius)
            out.push_back(w.IdOf(slot));
    });
    std::sort(out.begin(), out.end(), [](ColliderId a, ColliderId b) { return a.index < b.index; });
}

// Returns the match with the lowest slot, not the nearest one, and still gathers all matches to
// find it.
std::optional<ColliderId> PhysicsWorld::FindInCircle(Vec2 center, float radius,
                                                     const QueryFilter& filter) const {
    std::vector<ColliderId> out;
    FindAllInCircle(center, radius, out, filter);
    if (out.empty()) return std::nullopt;
    return out[0];
}

}  // namespace engine

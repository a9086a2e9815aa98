#pragma once
// Swept circle against one convex shape, and the separation of a circle from it.
// Flight and queries both use these two functions, so a cast shows the bounce a ball takes.
#include "engine/physics/PhysicsTypes.h"

namespace engine::physics {

// Distance under which a circle counts as touching rather than overlapping, and the gap
// a bounced ball is left at. Both far below the ball radius (0.07) and far above float noise.
constexpr float kTouchSlop = 5e-5f;
constexpr float kSkin = 1e-5f;

struct Aabb {
    Vec2 lo{}, hi{};
    bool Overlaps(const Aabb& o) const {
        return lo.x <= o.hi.x && o.lo.x <= hi.x && lo.y <= o.hi.y && o.lo.y <= hi.y;
    }
};

// A collider's geometry in world space, refreshed when its body moves.
struct WorldShape {
    ShapeType type = ShapeType::Circle;
    std::uint8_t count = 0;
    float radius = 0;
    Vec2 center{};
    Vec2 points[kMaxPolygonVertices]{};
    Vec2 normals[kMaxPolygonVertices]{};  // outward normal of edge i (points[i] -> points[i+1])
    float lengths[kMaxPolygonVertices]{};
    Aabb box{};
};

struct Transform2 {
    Vec2 position{};
    float cos = 1, sin = 0;
    Vec2 scale{1, 1};
    Vec2 Apply(Vec2 p) const {
        Vec2 s{p.x * scale.x, p.y * scale.y};
        return {position.x + cos * s.x - sin * s.y, position.y + sin * s.x + cos * s.y};
    }
};

// Builds the world geometry of `shape` under `xf` (mirroring scales keep the winding).
void ToWorld(const Shape& shape, const Transform2& xf, WorldShape& out);

struct SweepHit {
    float t = 0;          // fraction of the motion at the touch
    Vec2 normal{};        // out of the shape
    Vec2 point{};         // on the shape's surface
    bool curved = false;  // a polygon corner or a circle, not a flat face
};

// Distance within which a flat face touched a little later still beats a corner or a curve
// touched first. Where two shapes sit flush, a ball meets the face of one and, at the same
// moment, the corner of the other; rounding may put the corner first by a few ulps and tilt
// the bounce. Preferring the face makes such a seam reflect like one flat face.
constexpr float kFacePreference = 1e-5f;

// Whether `a` should replace `best` as the first touch; `motion` is |d|.
inline bool TouchesFirst(const SweepHit& a, const SweepHit& best, float motion) {
    const float tol = motion > 0 ? kFacePreference / motion : 0;
    if (a.curved == best.curved) return a.t < best.t;
    return a.curved ? a.t < best.t - tol : a.t <= best.t + tol;
}

// First touch of the circle (c, r) moving by d against `s`, with t in [0, 1]. A circle already
// touching (within kTouchSlop) and moving inwards touches at t = 0. Moving away, or overlapping
// deeper than the slop: no touch (the overlap is resolved separately).
bool SweepCircle(const WorldShape& s, Vec2 c, float r, Vec2 d, SweepHit& out);

struct Separation {
    float distance = 0;  // from c to the surface; negative inside
    Vec2 normal{};       // out of the shape, the way to push c out
    Vec2 point{};        // nearest surface point
};

Separation Separate(const WorldShape& s, Vec2 c);

inline Vec2 Reflect(Vec2 v, Vec2 n) { return v - n * (2 * Vec2::Dot(v, n)); }

}  // namespace engine::physics

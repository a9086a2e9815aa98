/*
 * Turns a collider's local shape into world geometry and tests a circle against it. ToWorld must
 * run first: it fills the points, outward normals, edge lengths and box that both tests read.
 * SweepCircle finds the first touch along a motion by trying the faces and then the corners, the
 * latter as points grown by the circle's radius. Separate takes a still point and gives its signed
 * distance to the surface and the way out.
 */
#include "Collide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics {

void ToWorld(const Shape& shape, const Transform2& xf, WorldShape& out) {
    out.type = shape.type;
    if (shape.type == ShapeType::Circle) {
        out.count = 0;
        out.center = xf.Apply(shape.center);
        // The shape stays a circle under uneven scale, so the larger factor is used: scale (2, -3)
        // makes radius 1 into 3.
        out.radius = shape.radius * std::max(std::fabs(xf.scale.x), std::fabs(xf.scale.y));
        out.box = {{out.center.x - out.radius, out.center.y - out.radius},
                   {out.center.x + out.radius, out.center.y + out.radius}};
        return;
    }
    const int n = shape.count;
    out.count = shape.count;
    const bool mirrored = xf.scale.x * xf.scale.y < 0;
    // A mirroring scale flips the winding. Reading the points backwards flips it back, which the
    // normals below depend on: (e.y, -e.x) points outward only for counter-clockwise points.
    for (int i = 0; i < n; ++i) out.points[i] = xf.Apply(shape.points[mirrored ? n - 1 - i : i]);
    Aabb box{out.points[0], out.points[0]};
    for (int i = 0; i < n; ++i) {
        Vec2 a = out.points[i], b = out.points[(i + 1) % n];
        Vec2 e = b - a;
        float len = e.Length();
        out.lengths[i] = len;
        // An edge of no length gets a zero normal, which SweepCircle then skips because its dot
        // product with the motion is 0.
        out.normals[i] = len > 0 ? Vec2{e.y / len, -e.x / len} : Vec2{};
        box.lo = {std::min(box.lo.x, a.x), std::min(box.lo.y, a.y)};
        box.hi = {std::max(box.hi.x, a.x), std::max(box.hi.y, a.y)};
    }
    out.box = box;
}

namespace {

// Ray c + t d against the circle (center, radius); entering only. In double: near a grazing
// touch the root is ill-conditioned, and the normal it gives decides the bounce.
bool SweepPoint(Vec2 center, float radius, Vec2 c, Vec2 d, float& t, Vec2& normal) {
    const double mx = double(c.x) - center.x, my = double(c.y) - center.y;
    const double dx = d.x, dy = d.y;
    const double b = mx * dx + my * dy;
    if (b >= 0) return false;  // moving away or sideways
    const double a = dx * dx + dy * dy;
    const double mm = mx * mx + my * my;
    const double rr = double(radius) * radius;
    const double dist = std::sqrt(mm);
    // Already inside the circle: within the slop this is a touch at t = 0, deeper is left to
    // Separate. The test for dist <= 0 also guards the division below.
    if (dist < radius) {
        if (dist < double(radius) - kTouchSlop || dist <= 0) return false;
        t = 0;
        normal = {float(mx / dist), float(my / dist)};
        return true;
    }
    const double disc = b * b - a * (mm - rr);
    if (disc < 0 || a <= 0) return false;
    // The stable form of the smaller root: (mm - rr) / (-b + sqrt(disc)).
    double tt = (mm - rr) / (-b + std::sqrt(disc));
    if (tt < 0) tt = 0;
    if (tt > 1) return false;
    const double hx = mx + dx * tt, hy = my + dy * tt;
    const double hl = std::sqrt(hx * hx + hy * hy);
    t = float(tt);
    normal = hl > 0 ? Vec2{float(hx / hl), float(hy / hl)} : Vec2{float(mx / dist), float(my / dist)};
    return true;
}

// The box the circle's path sweeps, grown by `reach`. A NaN in the path rejects nothing.
struct Reach {
    Vec2 lo, hi;
    bool usable;
    Reach(Vec2 c, Vec2 d, float reach) {
        const Vec2 e = c + d;
        // A NaN differs from itself, so usable turns false and Misses never skips anything.
        usable = e.x == e.x && e.y == e.y && reach == reach;
        lo = {std::min(c.x, e.x) - reach, std::min(c.y, e.y) - reach};
        hi = {std::max(c.x, e.x) + reach, std::max(c.y, e.y) + reach};
    }
    bool Misses(const Aabb& b) const {
        return usable && (hi.x < b.lo.x || b.hi.x < lo.x || hi.y < b.lo.y || b.hi.y < lo.y);
    }
    bool Misses(Vec2 p) const { return usable && (hi.x < p.x || p.x < lo.x || hi.y < p.y || p.y < lo.y); }
};

}  // namespace

bool SweepCircle(const WorldShape& s, Vec2 c, float r, Vec2 d, SweepHit& out) {
    // Any touch lies within r (plus the slop) of the path: a shape or a corner farther off in x
    // or y is skipped before the exact tests, with a margin far above their rounding.
    const Reach reach(c, d, r + 2 * kTouchSlop);
    if (reach.Misses(s.box)) return false;
    if (s.type == ShapeType::Circle) {
        float t;
        Vec2 n;
        if (!SweepPoint(s.center, s.radius + r, c, d, t, n)) return false;
        out = {t, n, s.center + n * s.radius, true};
        return true;
    }
    const int count = s.count;
    const float motion = d.Length();
    SweepHit best;
    best.t = std::numeric_limits<float>::infinity();
    bool hit = false;
    for (int i = 0; i < count; ++i) {
        Vec2 n = s.normals[i];
        float dn = Vec2::Dot(n, d);
        // Only faces that the motion runs against can be entered.
        if (dn >= 0) continue;
        Vec2 v0 = s.points[i];
        float gap = Vec2::Dot(n, c - v0) - r;
        // The circle is past this face's plane by more than the slop, so it cannot enter through
        // it; another face or a corner still may.
        if (gap < -kTouchSlop) continue;
        // dn is the closing speed along the normal: a gap of 0.5 with dn = -2 touches at t = 0.25.
        float t = gap > 0 ? gap / -dn : 0;
        if (t > 1 || t >= best.t) continue;
        Vec2 h = c + d * t;
        Vec2 e = s.points[(i + 1) % count] - v0;
        float along = s.lengths[i] > 0 ? Vec2::Dot(h - v0, e) / s.lengths[i] : -1;
        // The touch must fall between the edge's ends; beyond them it belongs to a corner. An edge
        // of no length has along = -1 and is dropped here.
        if (along < 0 || along > s.lengths[i]) continue;
        best = {t, n, h - n * r, false};
        hit = true;
    }
    for (int i = 0; i < count; ++i) {
        if (reach.Misses(s.points[i])) continue;
        SweepHit v;
        v.curved = true;
        if (!SweepPoint(s.points[i], r, c, d, v.t, v.normal)) continue;
        // Faces are tested before corners so that this can favour a face: with a motion of 2, a
        // corner must come first by more than 5e-6 to replace it.
        if (hit && !TouchesFirst(v, best, motion)) continue;
        v.point = s.points[i];
        best = v;
        hit = true;
    }
    if (!hit) return false;
    out = best;
    return true;
}

Separation Separate(const WorldShape& s, Vec2 c) {
    Separation out;
    if (s.type == ShapeType::Circle) {
        Vec2 m = c - s.center;
        float len = m.Length();
        // At the very centre there is no direction to take, so up is chosen.
        out.normal = len > 1e-9f ? m / len : Vec2{0, 1};
        out.distance = len - s.radius;
        out.point = s.center + out.normal * s.radius;
        return out;
    }
    const int count = s.count;
    float maxSep = -std::numeric_limits<float>::infinity();
    int face = 0;
    for (int i = 0; i < count; ++i) {
        float sep = Vec2::Dot(s.normals[i], c - s.points[i]);
        if (sep > maxSep) {
            maxSep = sep;
            face = i;
        }
    }
    // The largest plane distance is the nearest face when all are negative. In a box from (0, 0)
    // to (2, 1), the point (1, 0.8) gets -0.2 from the top face and leaves at (1, 1).
    if (maxSep <= 0) {  // inside: out through the nearest face
        out.distance = maxSep;
        out.normal = s.normals[face];
        out.point = c - out.normal * maxSep;
        return out;
    }
    // Outside, plane distances fall short near corners, so the nearest point on each edge is
    // taken. For the same box and the point (5, 5), the planes give at most 4, while the corner
    // (2, 1) is 5 away.
    float bestSq = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i) {
        Vec2 a = s.points[i], e = s.points[(i + 1) % count] - a;
        float ee = Vec2::Dot(e, e);
        float u = ee > 0 ? std::clamp(Vec2::Dot(c - a, e) / ee, 0.0f, 1.0f) : 0;
        Vec2 q = a + e * u;
        float dsq = (c - q).SqrLength();
        if (dsq < bestSq) {
            bestSq = dsq;
            out.point = q;
            face = i;
        }
    }
    out.distance = std::sqrt(bestSq);
    // A point practically on the surface gives no usable direction, so the normal of the nearest
    // edge stands in.
    out.normal = out.distance > 1e-9f ? (c - out.point) / out.distance : s.normals[face];
    return out;
}

}  // namespace engine::physics

// Shape factories: every polygon leaves here convex and counter-clockwise.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace {

// Andrew's monotone chain; collinear points dropped.
std::vector<Vec2> ConvexHull(std::vector<Vec2> pts) {
    // Sorting by x, then y, gives the sweep its order and puts equal points side by side, as
    // std::unique needs.
    std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    // The two passes push at most n and n - 1 points, so 2n is enough.
    std::vector<Vec2> hull(2 * pts.size());
    std::size_t k = 0;
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return Vec2::Cross(a - o, b - o); };
    // Lower chain, left to right: a point that makes no strict left turn is popped.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Upper chain, right to left. The bound t = k + 1 keeps the finished lower chain from being
    // popped.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The last point pushed is the first one again. Three points on one line shrink to two here,
    // which Polygon rejects.
    hull.resize(k - 1);
    return hull;
}

// Strict: a point in the middle of a straight side has cross product 0 and fails, which sends
// Polygon to the hull.
bool IsConvexCcw(std::span<const Vec2> p) {
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        if (Vec2::Cross(b - a, c - b) <= 0) return false;
    }
    return true;
}

}  // namespace

Shape Shape::Circle(float radius, Vec2 center) {
    Shape s;
    s.type = ShapeType::Circle;
    s.radius = radius;
    s.center = center;
    return s;
}

Shape Shape::Box(Vec2 size, Vec2 center, float angle) {
    // With absolute sizes a negative width or height can't flip the corners to clockwise. Size (2,
    // 4) gives half extents 1 and 2.
    const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    Shape out;
    out.type = ShapeType::Polygon;
    out.count = 4;
    for (int i = 0; i < 4; ++i)
        out.points[i] =
            center + Vec2{c * corners[i].x - s * corners[i].y, s * corners[i].x + c * corners[i].y};
    return out;
}

Shape Shape::RightTriangle(Vec2 size, TriangleCorner rightAngle, Vec2 center) {
    const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
    const Vec2 ld{-hx, -hy}, rd{hx, -hy}, ru{hx, hy}, lu{-hx, hy};
    Shape out;
    out.type = ShapeType::Polygon;
    out.count = 3;
    auto set = [&](Vec2 a, Vec2 b, Vec2 c) {
        out.points[0] = center + a;
        out.points[1] = center + b;
        out.points[2] = center + c;
    };
    // Each case leaves out the corner opposite the right angle and lists the rest
    // counter-clockwise.
    switch (rightAngle) {
        case TriangleCorner::LeftDown: set(ld, rd, lu); break;
        case TriangleCorner::RightDown: set(ld, rd, ru); break;
        case TriangleCorner::RightUp: set(rd, ru, lu); break;
        case TriangleCorner::LeftUp: set(ld, ru, lu); break;
    }
    return out;
}

// On failure the result is a polygon with count 0.
Shape Shape::Polygon(std::span<const Vec2> points) {
    Shape out;
    out.type = ShapeType::Polygon;
    out.count = 0;
    std::vector<Vec2> pts(points.begin(), points.end());
    if (pts.size() >= 3 && pts.size() <= kMaxPolygonVertices) {
        // The sum is twice the signed area; negative means clockwise, so a convex clockwise
        // outline is just reversed and needs no hull.
        double area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) area += Vec2::Cross(pts[i], pts[(i + 1) % pts.size()]);
        if (area < 0) std::reverse(pts.begin(), pts.end());
    }
    // Too many points still get a try, since their hull may have few enough vertices.
    if (pts.size() < 3 || pts.size() > kMaxPolygonVertices || !IsConvexCcw(pts)) {
        std::vector<Vec2> hull = ConvexHull(pts);
        if (hull.size() < 3 || hull.size() > kMaxPolygonVertices) {
            Log::Warning("physics: polygon of " + std::to_string(points.size()) +
                         " points has no usable convex outline; it will not collide");
            return out;
        }
        Log::Warning("physics: polygon is not convex; its convex hull is used");
        pts = std::move(hull);
    }
    out.count = static_cast<std::uint8_t>(pts.size());
    std::copy(pts.begin(), pts.end(), out.points.begin());
    return out;
}

}  // namespace engine

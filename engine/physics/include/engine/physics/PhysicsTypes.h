#pragma once
// Plain values of the 2D physics: ids, shapes, definitions, cast hits and contact events.
#include <array>
#include <cstdint>
#include <span>

#include "engine/Math.h"

namespace engine {

// ---------------------------------------------------------------- ids
// Index into the world's arrays plus a generation, so an id of a destroyed item never
// names a newer one that reuses the slot.
struct BodyId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool IsNull() const { return index == UINT32_MAX; }
    explicit operator bool() const { return !IsNull(); }
    bool operator==(const BodyId&) const = default;
};

struct ColliderId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool IsNull() const { return index == UINT32_MAX; }
    explicit operator bool() const { return !IsNull(); }
    bool operator==(const ColliderId&) const = default;
};

// ---------------------------------------------------------------- layers
constexpr int kMaxLayers = 32;
using LayerBits = std::uint32_t;
constexpr LayerBits kAllLayers = 0xFFFFFFFFu;
constexpr LayerBits LayerBit(int layer) { return layer >= 0 && layer < kMaxLayers ? 1u << layer : 0u; }

// ---------------------------------------------------------------- shapes
enum class ShapeType : std::uint8_t { Circle, Polygon };

// Which corner of its bounding box holds a right triangle's right angle.
enum class TriangleCorner : std::uint8_t { LeftDown, LeftUp, RightDown, RightUp };

constexpr int kMaxPolygonVertices = 8;

// Geometry in the body's frame. Polygons are convex and counter-clockwise; their corners
// collide as exact points (a ball rolls round them as round a circle).
struct Shape {
    ShapeType type = ShapeType::Circle;
    std::uint8_t count = 0;  // polygon vertices
    float radius = 0.5f;     // circle
    Vec2 center{};           // circle
    std::array<Vec2, kMaxPolygonVertices> points{};

    static Shape Circle(float radius, Vec2 center = {});
    static Shape Box(Vec2 size, Vec2 center = {}, float angleRadians = 0);
    static Shape RightTriangle(Vec2 size, TriangleCorner rightAngle, Vec2 center = {});
    // Any winding; a non-convex or degenerate outline becomes its convex hull (with a warning).
    // More than kMaxPolygonVertices hull points, or fewer than three: an empty shape that never collides.
    static Shape Polygon(std::span<const Vec2> points);

    bool IsValid() const { return type == ShapeType::Circle ? radius > 0 : count >= 3; }
};

// ---------------------------------------------------------------- bodies and colliders
// Dynamic bodies are the balls: moved only by their velocity, bounced off everything else,
// never off each other. Static and kinematic bodies move only when code sets their transform.
enum class BodyType : std::uint8_t { Static, Kinematic, Dynamic };

struct BodyDef {
    BodyType type = BodyType::Static;
    Vec2 position{};
    float angle = 0;  // radians, counter-clockwise
    Vec2 scale{1, 1};
    Vec2 velocity{};
    bool enabled = true;
    std::uint64_t userData = 0;
};

struct ColliderDef {
    Shape shape;
    int layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    std::uint64_t userData = 0;
};

// ---------------------------------------------------------------- results
struct CastHit {
    ColliderId collider;
    BodyId body;
    Vec2 point{};        // the touching point on the collider's surface
    Vec2 centroid{};     // the cast circle's centre when it touches
    Vec2 normal{};       // out of the collider, towards the circle
    float distance = 0;  // along the cast; 0 for a collider overlapped at the start
    float fraction = 0;  // distance / cast length (0 for a cast of length 0)
    int layer = 0;
    bool isTrigger = false;
    bool startedInside = false;
};

// One contact-enter or trigger-enter of a ball, reported after the step that made it.
struct ContactEvent {
    BodyId ball;
    ColliderId ballHitbox;
    BodyId body;          // the body the ball touched
    ColliderId collider;  // the collider the ball touched
    Vec2 point{};         // on the collider's surface
    Vec2 normal{};        // out of the collider, towards the ball
    bool isTrigger = false;
    bool pushed = false;  // the collider moved into the ball and pushed it out
};

}  // namespace engine

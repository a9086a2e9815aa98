#pragma once
#include <cstdint>
// Colliders of scene objects. Each follows its object's world transform (position, z rotation,
// scale) at every physics step and takes the object's layer. On a dynamic PhysicsBody's
// object, a circle collider is that ball's circle; everywhere else a collider is a fixed or
// code-moved shape.
#include <vector>

#include "engine/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsQueries;
class PhysicsBody;

class Hitbox : public Component {
public:
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool isTrigger);
    Vec2 Offset() const { return offset_; }
    void SetOffset(Vec2 offset);
    // The PhysicsBody on this object or the nearest parent, if any.
    PhysicsBody* OwnerBody() const;

    // The shape in the object's own frame, offset included.
    virtual Shape LocalShape() const = 0;

    // Engine-internal.
    ColliderId Id() const { return id_; }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnTeardown() override;

protected:
    void ShapeChanged();

private:
    friend class PhysicsQueries;
    void Release();

    bool isTrigger_ = false;
    Vec2 offset_{};
    bool shapeDirty_ = true;
    ColliderId id_{};
    BodyId ownBody_{};     // static colliders get a body of their own
    BodyId attachedTo_{};  // the body the collider sits on (own or a ball's)
    // Looked up once per change of the scene's structure, not every step.
    std::uint64_t lookupStamp_ = 0;
    Handle<PhysicsBody> ownRigidbody_;       // on the collider's own object
    Handle<PhysicsBody> attachedRigidbody_;  // on it or up its parents
    std::uint64_t syncedStamp_ = 0;          // the object's transform stamp the own body last took
    // What the last sync saw; all the same means there is nothing to do.
    std::uint64_t syncedItems_ = 0;     // the world's items version
    std::uint64_t syncedSettings_ = 0;  // the service's settings version
    int syncedLayer_ = 0;
    bool syncedOnBall_ = false;
};

class BoxHitbox : public Hitbox {
public:
    explicit BoxHitbox(Vec2 size = {1, 1}) : size_(size) {}
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 size) {
        size_ = size;
        ShapeChanged();
    }
    Shape LocalShape() const override { return Shape::Box(size_, Offset()); }

private:
    Vec2 size_;
};

class CircleHitbox : public Hitbox {
public:
    explicit CircleHitbox(float radius = 0.5f) : radius_(radius) {}
    float Radius() const { return radius_; }
    void SetRadius(float radius) {
        radius_ = radius;
        ShapeChanged();
    }
    Shape LocalShape() const override { return Shape::Circle(radius_, Offset()); }

private:
    float radius_;
};

// A convex outline; a concave one collides as its convex hull.
class PolygonHitbox : public Hitbox {
public:
    explicit PolygonHitbox(std::vector<Vec2> points = {}) : points_(std::move(points)) {}
    const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> points) {
        points_ = std::move(points);
        ShapeChanged();
    }
    Shape LocalShape() const override;

private:
    std::vector<Vec2> points_;
};

// A right triangle filling half of a size.x by size.y box; the right angle sits at `corner`.
class TriangleHitbox : public Hitbox {
public:
    explicit TriangleHitbox(Vec2 size = {1, 1}, TriangleCorner corner = TriangleCorner::LeftDown)
        : size_(size), corner_(corner) {}
    Vec2 Size() const { return size_; }
    TriangleCorner Corner() const { return corner_; }
    void Set(Vec2 size, TriangleCorner corner) {
        size_ = size;
        corner_ = corner;
        ShapeChanged();
    }
    Shape LocalShape() const override { return Shape::RightTriangle(size_, corner_, Offset()); }

private:
    Vec2 size_;
    TriangleCorner corner_;
};

}  // namespace engine

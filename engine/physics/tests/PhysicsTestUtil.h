/*
 * Sets up small physics worlds for tests and converts between angles in degrees and vectors.
 * TestWorld registers a listener that appends each contact to events, and the list keeps growing
 * until it is cleared; StepUntilContact clears it before every step, so afterwards it holds only
 * the last step's contacts. Shapes and balls each get a body of their own, and Inside then asks
 * the world whether a ball still overlaps something solid.
 */
#pragma once
// A small world builder for the physics tests.
#include <cmath>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine::test {

constexpr float kBallRadius = 0.07f;
constexpr float kDt = 0.02f;

inline Vec2 Dir(float degrees) {
    return {std::cos(degrees * math::kDeg2Rad), std::sin(degrees * math::kDeg2Rad)};
}
inline float AngleOf(Vec2 v) { return std::atan2(v.y, v.x) * math::kRad2Deg; }
// Difference of two angles in degrees, folded to [-180, 180].
inline float AngleDiff(float a, float b) {
    // The extra 540 is a half turn plus a full one, which keeps fmod's input from going negative
    // for a - b down to -540. For 180 and -180 it gives 900, then 180, then 0.
    float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
    return d;
}

struct TestWorld {
    PhysicsWorld world;
    std::vector<ContactEvent> events;

    TestWorld() {
        // The listener holds this object's address, so a TestWorld must stay where it was built.
        world.SetContactListener([this](const ContactEvent& e) { events.push_back(e); });
    }

    // Returns the collider; callers that need the body get it through world.GetBody.
    ColliderId AddShape(const Shape& shape, Vec2 position, float angleDeg = 0, int layer = 0,
                        bool trigger = false, BodyType type = BodyType::Static) {
        BodyDef def;
        def.type = type;
        def.position = position;
        def.angle = angleDeg * math::kDeg2Rad;
        BodyId body = world.CreateBody(def);
        ColliderDef cd;
        cd.shape = shape;
        cd.layer = layer;
        cd.isTrigger = trigger;
        return world.CreateCollider(body, cd);
    }
    ColliderId AddBox(Vec2 center, Vec2 size, float angleDeg = 0, int layer = 0, bool trigger = false) {
        return AddShape(Shape::Box(size), center, angleDeg, layer, trigger);
    }
    BodyId AddBall(Vec2 position, Vec2 velocity, float radius = kBallRadius, int layer = 0) {
        BodyDef def;
        def.type = BodyType::Dynamic;
        def.position = position;
        def.velocity = velocity;
        BodyId b = world.CreateBody(def);
        ColliderDef cd;
        cd.shape = Shape::Circle(radius);
        cd.layer = layer;
        world.CreateCollider(b, cd);
        return b;
    }
    // Four walls 0.15 thick whose inner faces bound [lo, hi].
    void AddWalls(Vec2 lo, Vec2 hi, int layer = 0) {
        const float t = 0.15f;
        const Vec2 size = hi - lo;
        const Vec2 mid = (lo + hi) * 0.5f;
        // Each wall runs 0.15 past the room at both ends, so the walls overlap at the corners and
        // leave no gap there.
        AddBox({mid.x, lo.y - t / 2}, {size.x + 2 * t, t}, 0, layer);
        AddBox({mid.x, hi.y + t / 2}, {size.x + 2 * t, t}, 0, layer);
        AddBox({lo.x - t / 2, mid.y}, {t, size.y + 2 * t}, 0, layer);
        AddBox({hi.x + t / 2, mid.y}, {t, size.y + 2 * t}, 0, layer);
    }
    // Steps until the first solid contact (or `maxSteps`); returns whether one came.
    bool StepUntilContact(int maxSteps = 500, float dt = kDt) {
        for (int i = 0; i < maxSteps; ++i) {
            events.clear();
            world.Step(dt);
            // Trigger events do not stop the stepping, but they stay in the list beside the solid
            // contact.
            for (auto& e : events)
                if (!e.isTrigger) return true;
        }
        return false;
    }
    // True when the ball's circle, shrunk by a hair, overlaps a solid collider.
    bool Inside(BodyId ball, float radius = kBallRadius) const {
        QueryFilter f;
        f.hitTriggers = false;
        std::vector<ColliderId> hits;
        // The 1e-3 taken off lets a ball rest against a face without counting as inside; radius
        // must match the ball's own.
        world.FindAllInCircle(world.GetPosition(ball), radius - 1e-3f, hits, f);
        // The circle also finds the ball itself, so colliders on dynamic bodies are passed over.
        for (ColliderId c : hits)
            if (world.GetType(world.GetBody(c)) != BodyType::Dynamic) return true;
        return false;
    }
};

}  // namespace engine::test

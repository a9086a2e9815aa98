#pragma once
// The world's arrays. Bodies and colliders live in slot vectors (free slots reused, generation
// bumped on reuse); a body's colliders form an intrusive list. Only PhysicsWorld's files see this.
#include <vector>

#include "BroadPhase.h"
#include "Collide.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

constexpr std::uint32_t kNone = UINT32_MAX;

struct Body {
    std::uint32_t generation = 0;
    bool alive = false;
    bool enabled = true;
    BodyType type = BodyType::Static;
    float angle = 0;
    Transform2 xf{};
    Vec2 velocity{};
    float speed = 0;  // |velocity| as set; bounces restore it exactly
    std::uint64_t userData = 0;
    std::uint32_t firstCollider = kNone;
    // Balls only: triggers overlapped at the end of the last step, and the last push-out.
    std::vector<ColliderId> triggers;
    std::uint32_t lastPushCollider = kNone;
    std::int64_t lastPushStep = -1;
};

struct Collider {
    std::uint32_t generation = 0;
    bool alive = false;
    bool enabled = true;
    bool isTrigger = false;
    int layer = 0;
    std::uint32_t body = kNone;
    std::uint32_t next = kNone;  // next collider of the same body
    std::uint64_t userData = 0;
    Shape shape{};
    WorldShape world{};
};

// Something that happened to one ball during the step, at `time` (fraction of dt).
struct PendingEvent {
    float time;
    ContactEvent event;
};

struct WorldData {
    LayerTable layers;
    std::vector<Body> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<Collider> colliders;
    std::vector<std::uint32_t> freeColliders;
    std::vector<std::uint32_t> balls;  // dynamic body slots, ascending

    BroadPhase grid;
    bool gridDirty = true;
    float cellSize = 0;
    int triggerCount = 0;  // active triggers in the grid; none means no trigger pass at all
    Aabb gridBounds{};

    PhysicsWorld::ContactListener listener;
    int maxBounces = 16;
    std::int64_t stepCount = 0;
    std::uint64_t itemsVersion = 1;
    bool inStep = false;

    // Scratch, kept to avoid allocating per step.
    std::vector<BroadPhase::Item> items;
    std::vector<ContactEvent> events;
    std::vector<PendingEvent> ballEvents;
    std::vector<std::uint32_t> candidates;
    std::vector<ColliderId> touched;
    std::vector<ColliderId> overlapping;

    Body* GetBody(BodyId id) {
        return id.index < bodies.size() && bodies[id.index].alive &&
                       bodies[id.index].generation == id.generation
                   ? &bodies[id.index]
                   : nullptr;
    }
    const Body* GetBody(BodyId id) const { return const_cast<WorldData*>(this)->GetBody(id); }
    Collider* GetCollider(ColliderId id) {
        return id.index < colliders.size() && colliders[id.index].alive &&
                       colliders[id.index].generation == id.generation
                   ? &colliders[id.index]
                   : nullptr;
    }
    const Collider* GetCollider(ColliderId id) const { return const_cast<WorldData*>(this)->GetCollider(id); }
    ColliderId IdOf(std::uint32_t slot) const { return {slot, colliders[slot].generation}; }
    BodyId BodyIdOf(std::uint32_t slot) const { return {slot, bodies[slot].generation}; }

    bool Active(const Collider& c) const {
        return c.alive && c.enabled && bodies[c.body].enabled && c.shape.IsValid();
    }
    // The circle a ball flies with: its first enabled circle collider.
    std::uint32_t BallCollider(const Body& b) const {
        for (std::uint32_t c = b.firstCollider; c != kNone; c = colliders[c].next)
            if (colliders[c].enabled && colliders[c].shape.type == ShapeType::Circle &&
                colliders[c].shape.IsValid())
                return c;
        return kNone;
    }

    void RefreshBodyShapes(Body& b);
    void RebuildGrid();
};

}  // namespace engine::physics

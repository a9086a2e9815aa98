#pragma once
// The 2D physics world: balls (dynamic circle bodies moved only by their velocity) fly through
// static and kinematic shapes, bounce by exact mirror reflection at constant speed, and report
// contact-enter and trigger-enter events after each step. Circle casts and overlaps answer
// from the same geometry the flight uses.
//
// One Step(dt), in this order:
//   1. the broad-phase grid is rebuilt if a shape moved, changed or switched on or off;
//   2. per ball, in creation-slot order: push-out from shapes that moved into it, then swept
//      flight (earliest time of impact, reflect, go on with the rest of dt, at most
//      MaxBouncesPerStep bounces), trigger overlaps updated;
//   3. the collected events are handed to the listener, each checked just before its call:
//      one whose ball, collider or body was destroyed or switched off meanwhile is dropped.
// Listeners may change anything in the world, except calling Step.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/LayerTable.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace physics {
struct WorldData;
}

struct QueryFilter {
    LayerBits mask = kAllLayers;
    bool hitTriggers = true;
    ColliderId ignore{};  // e.g. the caster's own collider
};

class PhysicsWorld {
public:
    using ContactListener = std::function<void(const ContactEvent&)>;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    LayerTable& Layers();
    const LayerTable& Layers() const;

    // --- bodies. Calls on a stale or null id log nothing and return a neutral value.
    BodyId CreateBody(const BodyDef& def);
    void DestroyBody(BodyId body);  // and its colliders
    bool IsValid(BodyId body) const;
    BodyType GetType(BodyId body) const;
    void SetTransform(BodyId body, Vec2 position, float angleRadians, Vec2 scale = {1, 1});
    Vec2 GetPosition(BodyId body) const;
    float GetAngle(BodyId body) const;
    // Sets the ball's speed as well: bounces keep |velocity| at exactly this value.
    void SetVelocity(BodyId body, Vec2 velocity);
    Vec2 GetVelocity(BodyId body) const;
    // A body switched off neither moves nor collides; its colliders keep their own switches.
    void SetEnabled(BodyId body, bool enabled);
    bool IsEnabled(BodyId body) const;
    std::uint64_t GetUserData(BodyId body) const;

    // --- colliders. A ball uses the first enabled circle of its body; other shapes on a
    // dynamic body are ignored. Every collider of a static or kinematic body counts.
    ColliderId CreateCollider(BodyId body, const ColliderDef& def);
    void DestroyCollider(ColliderId collider);
    bool IsValid(ColliderId collider) const;
    BodyId GetBody(ColliderId collider) const;
    void SetShape(ColliderId collider, const Shape& shape);
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsColliderEnabled(ColliderId collider) const;
    void SetLayer(ColliderId collider, int layer);
    int GetLayer(ColliderId collider) const;
    void SetTrigger(ColliderId collider, bool isTrigger);
    bool IsTrigger(ColliderId collider) const;
    std::uint64_t GetUserData(ColliderId collider) const;
    // Enabled here and on an enabled body.
    bool IsActive(ColliderId collider) const;

    // --- simulation
    // Simulate, then DispatchEvents. A caller with work between the two (writing ball
    // positions back to a scene) calls them itself.
    void Step(float dt);
    void Simulate(float dt);
    void DispatchEvents();
    void SetContactListener(ContactListener listener);
    // Bounces allowed to one ball in one step; past it the ball stops for the rest of the step.
    void SetMaxBouncesPerStep(int bounces);
    // Grid cell size of the broad phase; 0 (the default) chooses from the shapes' sizes.
    void SetGridCellSize(float size);
    std::int64_t StepCount() const;
    // Changes whenever a body or a collider is created or destroyed; equal values mean the same
    // set of items, so ids that were valid still are.
    std::uint64_t ItemsVersion() const;

    // --- queries (triggers included unless the filter says otherwise)
    // First collider the circle touches moving from `origin` along `direction` over `distance`;
    // a collider overlapping the circle at the start is hit at distance 0.
    std::optional<CastHit> CastCircle(Vec2 origin, float radius, Vec2 direction, float distance,
                                      const QueryFilter& filter = {}) const;
    // Every collider touched, each once, nearest first (ties by collider slot).
    void CastCircleAll(Vec2 origin, float radius, Vec2 direction, float distance, std::vector<CastHit>& out,
                       const QueryFilter& filter = {}) const;
    std::vector<CastHit> CastCircleAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                       const QueryFilter& filter = {}) const;
    // Colliders overlapping the circle (touching counts), in slot order.
    std::optional<ColliderId> FindInCircle(Vec2 center, float radius, const QueryFilter& filter = {}) const;
    void FindAllInCircle(Vec2 center, float radius, std::vector<ColliderId>& out,
                         const QueryFilter& filter = {}) const;

private:
    // The scene side reads and checks bodies every step, for every ball: inline, not by call.
    friend class PhysicsQueries;
    std::unique_ptr<physics::WorldData> data_;
};

}  // namespace engine

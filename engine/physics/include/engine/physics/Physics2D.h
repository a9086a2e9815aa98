#pragma once
// The physics service of a running engine: owns the world, steps it in each fixed step
// (FramePhase::PhysicsStep), keeps the scene's Rigidbody2D and Collider2D components in step
// with it and delivers contacts to ContactHandler components. The static functions use the
// current service (the last one made, until it goes); without one they log and return nothing.
//
// One physics step:
//   1. SyncTransforms: bodies and colliders created, moved, turned, resized, switched on or off
//      to match their components and objects; a ball whose object code moved is teleported;
//   2. PhysicsWorld::Step(fixedDeltaTime);
//   3. each ball's object is put where its body went (z kept);
//   4. the step's contacts go to the handlers, in the world's order.
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Handle.h"
#include "engine/physics/ContactHandler.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Engine;
class Collider2D;
class Rigidbody2D;
class SceneObject;

struct RaycastHit2D {
    Handle<Collider2D> collider;
    Vec2 point{};     // on the collider's surface
    Vec2 centroid{};  // the cast circle's centre at the touch
    Vec2 normal{};
    float distance = 0;
    float fraction = 0;
    int layer = 0;
    bool isTrigger = false;
    explicit operator bool() const { return collider.Get() != nullptr; }
    SceneObject* GameObject() const;
};

class Physics2D {
public:
    explicit Physics2D(Engine& engine);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    static Physics2D* Current() { return current_; }
    PhysicsWorld& World() { return world_; }

    // --- layers (of the current service)
    static int AddLayer(std::string_view name);
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    // --- queries; whether they see triggers is a setting, on by default
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction, float distance = kInfinity,
                                   LayerMask mask = kAllLayers);
    static std::vector<RaycastHit2D> CircleCastAll(Vec2 origin, float radius, Vec2 direction,
                                                   float distance = kInfinity, LayerMask mask = kAllLayers);
    static Collider2D* OverlapCircle(Vec2 center, float radius, LayerMask mask = kAllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, LayerMask mask = kAllLayers);
    static void SetQueriesHitTriggers(bool hit);
    static bool QueriesHitTriggers();

    // --- engine-internal
    void Step(float dt);
    void SyncTransforms();
    void Register(Rigidbody2D* body);
    void Register(Collider2D* collider);
    // The component behind a world collider, or null.
    Collider2D* ColliderOf(ColliderId id) const;

private:
    void SyncBody(Rigidbody2D& rb);
    void SyncCollider(Collider2D& c);
    void WriteBack();
    void Deliver(const ContactEvent& e);
    static RaycastHit2D ToHit(const Physics2D& p, const CastHit& h);

    static Physics2D* current_;
    Physics2D* previous_ = nullptr;
    Engine& engine_;
    int systemId_ = 0;
    bool hitTriggers_ = true;
    PhysicsWorld world_;
    std::vector<Handle<Rigidbody2D>> bodies_;
    std::vector<Handle<Collider2D>> colliders_;
    std::vector<Handle<Collider2D>> byIndex_;  // world collider slot -> component
};

}  // namespace engine

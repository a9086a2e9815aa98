#pragma once
// The physics service of a running engine: owns the world, steps it in each fixed step
// (FramePhase::PhysicsStep), keeps the scene's PhysicsBody and Hitbox components in step
// with it and delivers contacts to ContactHandler components. The static functions use the
// current service (the last one made, until it goes); without one they log and return nothing.
//
// One physics step:
//   1. SyncTransforms: bodies and colliders created, moved, turned, resized, switched on or off
//      to match their components and objects; a ball whose object code moved is teleported.
//      The colliders are visited only after something they follow changed: their objects tell
//      of moves and layer changes (PlaceWatcher), the components of their settings;
//   2. PhysicsWorld::Step(fixedStepSeconds);
//   3. each ball's object is put where its body went (z kept);
//   4. the step's contacts go to the handlers, in the world's order.
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Handle.h"
#include "engine/SceneObject.h"
#include "engine/physics/ContactHandler.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Engine;
class Hitbox;
namespace physics {
struct Body;
}
class PhysicsBody;

struct ShapeHit {
    Handle<Hitbox> collider;
    Vec2 point{};     // on the collider's surface
    Vec2 centroid{};  // the cast circle's centre at the touch
    Vec2 normal{};
    float distance = 0;
    float fraction = 0;
    int layer = 0;
    bool isTrigger = false;
    explicit operator bool() const { return collider.Get() != nullptr; }
    SceneObject* HitObject() const;
};

class PhysicsQueries {
public:
    explicit PhysicsQueries(Engine& engine);
    ~PhysicsQueries();
    PhysicsQueries(const PhysicsQueries&) = delete;
    PhysicsQueries& operator=(const PhysicsQueries&) = delete;

    static PhysicsQueries* Current() { return current_; }
    PhysicsWorld& World() { return world_; }

    // --- layers (of the current service)
    static int AddLayer(std::string_view name);
    static int LayerIndex(std::string_view name);
    static std::string LayerName(int layer);
    static LayerBits MaskOf(std::initializer_list<std::string_view> names);
    static void IgnoreLayerPair(int a, int b, bool ignore = true);
    static bool IsLayerPairIgnored(int a, int b);

    // --- queries; whether they see triggers is a setting, on by default
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static ShapeHit CastCircle(Vec2 origin, float radius, Vec2 direction, float distance = kInfinity,
                               LayerBits mask = kAllLayers);
    static std::vector<ShapeHit> CastCircleAll(Vec2 origin, float radius, Vec2 direction,
                                               float distance = kInfinity, LayerBits mask = kAllLayers);
    static Hitbox* FindInCircle(Vec2 center, float radius, LayerBits mask = kAllLayers);
    static std::vector<Hitbox*> FindAllInCircle(Vec2 center, float radius, LayerBits mask = kAllLayers);
    static void SetQueriesSeeTriggers(bool hit);
    static bool QueriesSeeTriggers();

    // --- engine-internal
    void Step(float dt);
    void SyncTransforms();
    void Register(PhysicsBody* body);
    void Register(Hitbox* collider);
    // The component behind a world collider, or null.
    Hitbox* ColliderOf(ColliderId id) const;
    // A component setting the sync reads (simulated, body type, trigger, shape) changed, or a
    // collider came.
    void NoteSettingChanged() { ++settingsVersion_; }

private:
    // Watches the objects of the colliders. A ball's colliders ride on its body, so a move of a
    // ball's own object (its write-back, a slide home) changes nothing for them; a layer does.
    struct Watcher final : PlaceWatcher {
        Watcher(PhysicsQueries& p, bool moves) : owner(p), movesMatter(moves) {}
        void PlaceChanged(SceneObject&, Change change) override {
            if (movesMatter || change == Change::Layer) owner.collidersStale_ = true;
        }
        PhysicsQueries& owner;
        bool movesMatter;
    };
    physics::Body* BodyOf(BodyId id) const;
    bool Valid(BodyId id) const;
    bool Valid(ColliderId id) const;
    void Watch(SceneObject& obj, bool onBall);
    // The bodies a collider found on its object and up its parents, looked up again only after
    // a component or a parent on that way came or went.
    static bool LookupCurrent(Hitbox& c, const SceneObject& obj);
    static void Look(Hitbox& c, SceneObject& obj);
    static PhysicsBody* OwnerBodyOf(Hitbox& c);
    static void Receivers(Hitbox& c, Handle<SceneObject> out[2]);
    // The contact handler part of a component, or null: one cast per type of component met, as
    // in every object of one type that part sits at the same distance from the component part.
    ContactHandler* HandlerOf(Component& comp);
    template <class F>
    void CallHandlers(const Handle<SceneObject>& target, const char* origin, F&& call);
    bool ItemsCurrent(Hitbox& c);
    void SyncColliders();
    void SyncBody(PhysicsBody& rb);
    void SyncCollider(Hitbox& c);
    void SyncColliderItems(Hitbox& c, SceneObject& obj);
    void WriteBack();
    void Deliver(const ContactEvent& e);
    static ShapeHit ToHit(const PhysicsQueries& p, const CastHit& h);

    static PhysicsQueries* current_;
    PhysicsQueries* previous_ = nullptr;
    Engine& engine_;
    int systemId_ = 0;
    bool hitTriggers_ = true;
    std::uint64_t settingsVersion_ = 1;
    // The colliders are visited only when something they follow may have changed since the
    // last visit: a watched object moved or changed layer, a setting, the scene's structure or
    // the world's items. An object watched by someone else keeps them visited every step.
    bool collidersStale_ = true;
    std::uint64_t visitedItems_ = 0, visitedStructure_ = 0, visitedSettings_ = 0;
    Watcher stillWatcher_{*this, true}, ballWatcher_{*this, false};
    std::vector<Handle<SceneObject>> watched_;
    PhysicsWorld world_;
    std::vector<Handle<PhysicsBody>> bodies_;
    std::vector<Handle<Hitbox>> colliders_;
    std::vector<Handle<Hitbox>> byIndex_;  // world collider slot -> component
    struct HandlerCast {
        const std::type_info* type;
        std::ptrdiff_t offset;  // of the handler part from the component part
        bool handles;
    };
    std::vector<HandlerCast> handlerCasts_;
};

}  // namespace engine

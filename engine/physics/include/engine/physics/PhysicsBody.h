#pragma once
#include <cstdint>
// A scene object's physics body. Dynamic bodies are the balls: moved only by their velocity,
// bounced at constant speed by the shapes; their object follows them after each step, and a
// move of the object by code (a tween, a teleport) moves the body. Static and kinematic
// bodies only switch their object's colliders on and off through `simulated`.
#include "engine/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsQueries;

class PhysicsBody : public Component {
public:
    explicit PhysicsBody(BodyType type = BodyType::Dynamic) : type_(type) {}

    BodyType GetBodyType() const { return type_; }
    void SetBodyType(BodyType type);
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    bool IsSimulated() const { return simulated_; }
    void SetSimulated(bool simulated);
    // The body's position (the object's, between steps).
    Vec2 Position() const;

    // Engine-internal.
    BodyId Body() const { return body_; }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnTeardown() override;

private:
    friend class PhysicsQueries;
    void Release();

    BodyType type_;
    bool simulated_ = true;
    Vec2 velocity_{};  // kept while no world body exists
    BodyId body_{};
    Vec3 lastWritten_{};              // the object position the last step wrote; any other means a teleport
    std::uint64_t syncedStamp_ = 0;   // the object's transform stamp the body last took
    Vec2 writtenFrom_{};              // the body position of the last write-back
    std::uint64_t writtenStamp_ = 0;  // and the object's transform stamp right after it
};

}  // namespace engine

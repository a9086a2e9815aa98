#pragma once
// How game components hear about contacts: inherit ContactHandler next to Component and
// override what you need. After each physics step, every enabled component of both objects
// of a contact (and of the object holding the collider's rigidbody, when that is another
// one) is called.
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class Hitbox;
class PhysicsBody;
class SceneObject;

struct ContactInfo {
    Handle<Hitbox> collider;        // the other side's collider
    Handle<Hitbox> otherHitbox;     // this side's own collider (a quarter of a block, say)
    Handle<PhysicsBody> rigidbody;  // the other side's rigidbody, if it has one
    Handle<SceneObject> hitObject;  // the other side's object
    Vec2 point{};                   // on the solid's surface
    Vec2 normal{};                  // from the other side towards this side
};

class ContactHandler {
public:
    virtual ~ContactHandler() = default;
    virtual void OnContact(const ContactInfo& /*collision*/) {}
    // `other`: the collider that entered this trigger, or the trigger this ball entered.
    virtual void OnOverlap(Hitbox& /*other*/) {}
};

}  // namespace engine

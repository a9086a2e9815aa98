// PhysicsBody and the colliders: their world items are made by PhysicsQueries at its next sync
// and dropped at once when the component or its object switches off.
#include "engine/SceneObject.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsQueries.h"

namespace engine {

// ---------------------------------------------------------------- PhysicsBody

void PhysicsBody::SetBodyType(BodyType type) {
    type_ = type;
    if (PhysicsQueries* p = PhysicsQueries::Current()) p->NoteSettingChanged();
}

// The world holds the live value while the body exists. Otherwise the stored one is returned,
// which Release refreshes just before it destroys the body.
Vec2 PhysicsBody::Velocity() const {
    PhysicsQueries* p = PhysicsQueries::Current();
    return p && p->World().IsValid(body_) ? p->World().GetVelocity(body_) : velocity_;
}

void PhysicsBody::SetVelocity(Vec2 velocity) {
    // Stored even when there is no body yet, so that Velocity returns it until one exists.
    velocity_ = velocity;
    if (PhysicsQueries* p = PhysicsQueries::Current(); p && p->World().IsValid(body_))
        p->World().SetVelocity(body_, velocity);
}

void PhysicsBody::SetSimulated(bool simulated) {
    simulated_ = simulated;
    PhysicsQueries* p = PhysicsQueries::Current();
    if (!p) return;
    p->NoteSettingChanged();
    // An existing body is switched here at once; without one, only the flag is kept.
    if (p->World().IsValid(body_)) p->World().SetEnabled(body_, simulated);
}

// Read from the scene object, not from the body in the world. Without an object the result is the
// origin.
Vec2 PhysicsBody::Position() const {
    const Vec3 p = GetObject() ? GetObject()->Position() : Vec3{};
    return {p.x, p.y};
}

void PhysicsBody::OnActivate() {
    if (PhysicsQueries* p = PhysicsQueries::Current()) p->Register(this);
}

// Both hooks end in Release. It clears body_, so a second call has no old id left to act on.
void PhysicsBody::OnDeactivate() { Release(); }
void PhysicsBody::OnTeardown() { Release(); }

void PhysicsBody::Release() {
    PhysicsQueries* p = PhysicsQueries::Current();
    if (p && p->World().IsValid(body_)) {
        // Must come before DestroyBody, since the velocity is lost with the body. Velocity then
        // goes on returning the last value.
        velocity_ = p->World().GetVelocity(body_);
        p->World().DestroyBody(body_);
    }
    body_ = {};
}

// ---------------------------------------------------------------- Hitbox

void Hitbox::SetTrigger(bool isTrigger) {
    isTrigger_ = isTrigger;
    PhysicsQueries* p = PhysicsQueries::Current();
    if (!p) return;
    p->NoteSettingChanged();
    if (p->World().IsValid(id_)) p->World().SetTrigger(id_, isTrigger);
}

// Call this after any change to what LocalShape returns, as SetOffset does; the flag is what
// records that the geometry is out of date.
void Hitbox::ShapeChanged() {
    shapeDirty_ = true;
    if (PhysicsQueries* p = PhysicsQueries::Current()) p->NoteSettingChanged();
}

void Hitbox::SetOffset(Vec2 offset) {
    offset_ = offset;
    ShapeChanged();
}

PhysicsBody* Hitbox::OwnerBody() const { return GetObject() ? AttachedAbove<PhysicsBody>() : nullptr; }

void Hitbox::OnActivate() {
    if (PhysicsQueries* p = PhysicsQueries::Current()) p->Register(this);
}

void Hitbox::OnDeactivate() { Release(); }
void Hitbox::OnTeardown() { Release(); }

void Hitbox::Release() {
    if (PhysicsQueries* p = PhysicsQueries::Current()) {
        if (p->World().IsValid(id_)) p->World().DestroyCollider(id_);
        if (p->World().IsValid(ownBody_)) p->World().DestroyBody(ownBody_);
    }
    // The ids are cleared even without a service, so none outlives the world items it named. The
    // shape is marked dirty along with them.
    id_ = {};
    ownBody_ = {};
    attachedTo_ = {};
    shapeDirty_ = true;
}

Shape PolygonHitbox::LocalShape() const {
    // The offset goes into a copy, so points_ stays unshifted and repeated calls agree: point (1,
    // 0) with offset (0.5, 0) gives (1.5, 0) each time.
    std::vector<Vec2> pts(points_);
    for (Vec2& p : pts) p += Offset();
    return Shape::Polygon(pts);
}

}  // namespace engine

// Rigidbody2D and the colliders: their world items are made by Physics2D at its next sync
// and dropped at once when the component or its object switches off.
#include "engine/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

// ---------------------------------------------------------------- Rigidbody2D

void Rigidbody2D::SetBodyType(BodyType type) { type_ = type; }

Vec2 Rigidbody2D::Velocity() const {
    Physics2D* p = Physics2D::Current();
    return p && p->World().IsValid(body_) ? p->World().GetVelocity(body_) : velocity_;
}

void Rigidbody2D::SetVelocity(Vec2 velocity) {
    velocity_ = velocity;
    if (Physics2D* p = Physics2D::Current(); p && p->World().IsValid(body_))
        p->World().SetVelocity(body_, velocity);
}

void Rigidbody2D::SetSimulated(bool simulated) {
    simulated_ = simulated;
    if (Physics2D* p = Physics2D::Current(); p && p->World().IsValid(body_))
        p->World().SetEnabled(body_, simulated);
}

Vec2 Rigidbody2D::Position() const {
    const Vec3 p = GetObject() ? GetObject()->Position() : Vec3{};
    return {p.x, p.y};
}

void Rigidbody2D::OnEnable() {
    if (Physics2D* p = Physics2D::Current()) p->Register(this);
}

void Rigidbody2D::OnDisable() { Release(); }
void Rigidbody2D::OnDestroy() { Release(); }

void Rigidbody2D::Release() {
    Physics2D* p = Physics2D::Current();
    if (p && p->World().IsValid(body_)) {
        velocity_ = p->World().GetVelocity(body_);
        p->World().DestroyBody(body_);
    }
    body_ = {};
}

// ---------------------------------------------------------------- Collider2D

void Collider2D::SetTrigger(bool isTrigger) {
    isTrigger_ = isTrigger;
    if (Physics2D* p = Physics2D::Current(); p && p->World().IsValid(id_))
        p->World().SetTrigger(id_, isTrigger);
}

void Collider2D::SetOffset(Vec2 offset) {
    offset_ = offset;
    ShapeChanged();
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    return GetObject() ? GetComponentInParent<Rigidbody2D>() : nullptr;
}

void Collider2D::OnEnable() {
    if (Physics2D* p = Physics2D::Current()) p->Register(this);
}

void Collider2D::OnDisable() { Release(); }
void Collider2D::OnDestroy() { Release(); }

void Collider2D::Release() {
    if (Physics2D* p = Physics2D::Current()) {
        if (p->World().IsValid(id_)) p->World().DestroyCollider(id_);
        if (p->World().IsValid(ownBody_)) p->World().DestroyBody(ownBody_);
    }
    id_ = {};
    ownBody_ = {};
    attachedTo_ = {};
    shapeDirty_ = true;
}

Shape PolygonCollider2D::LocalShape() const {
    std::vector<Vec2> pts(points_);
    for (Vec2& p : pts) p += Offset();
    return Shape::Polygon(pts);
}

}  // namespace engine

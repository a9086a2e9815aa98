// The scene side of the physics: components mirrored into the world, contacts delivered back.
#include "engine/physics/Physics2D.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

Physics2D* Physics2D::current_ = nullptr;

namespace {

struct Pose {
    Vec2 position;
    float angle;  // radians
    Vec2 scale;
};

Pose PoseOf(const SceneObject& obj) {
    const Vec3 p = obj.Position();
    const Vec3 s = obj.LossyScale();
    // The object's rotation is in degrees and the world's angle in radians, so 90 becomes about
    // 1.571.
    return {{p.x, p.y}, obj.Rotation() * math::kDeg2Rad, {s.x, s.y}};
}

BodyDef BodyAt(const Pose& pose, BodyType type) {
    BodyDef def;
    def.type = type;
    def.position = pose.position;
    def.angle = pose.angle;
    def.scale = pose.scale;
    return def;
}

// The shared entry of the static calls: it logs which call had no service and returns null, on
// which each caller falls back to a neutral result.
Physics2D* Service(const char* what) {
    Physics2D* p = Physics2D::Current();
    if (!p) Log::Error(std::string("Physics2D::") + what + " without a physics service");
    return p;
}

// The objects that hear about a collider's contacts: its own, and its rigidbody's if that differs.
void Receivers(Collider2D& c, Handle<SceneObject> out[2]) {
    out[0] = Handle<SceneObject>(c.GetObject());
    out[1] = nullptr;
    if (Rigidbody2D* rb = c.AttachedRigidbody(); rb && rb->GetObject() != c.GetObject())
        out[1] = Handle<SceneObject>(rb->GetObject());
}

// Calls each enabled ContactHandler on the target. The object and its component count are looked
// up again on every turn, because a handler may destroy or deactivate the object or change its
// components.
template <class F>
void CallHandlers(const Handle<SceneObject>& target, const char* origin, F&& call) {
    for (int i = 0;; ++i) {
        SceneObject* obj = target.Get();
        if (!obj || !obj->ActiveInHierarchy() || obj->IsDestroying() || i >= obj->ComponentCount()) return;
        Component* comp = obj->GetComponentAt(i);
        if (!comp->IsEnabled()) continue;
        auto* handler = dynamic_cast<ContactHandler*>(comp);
        if (!handler) continue;
        Engine::Guard(origin, comp, [&] { call(*handler); });
    }
}

}  // namespace

SceneObject* RaycastHit2D::GameObject() const {
    Collider2D* c = collider.Get();
    return c ? c->GetObject() : nullptr;
}

// previous_ takes the old current_ before the body replaces it, so services can nest and the
// destructor can restore the outer one.
Physics2D::Physics2D(Engine& engine) : previous_(current_), engine_(engine) {
    current_ = this;
    for (const char* name : {"BG", "block"}) world_.Layers().Add(name);
    world_.SetContactListener([this](const ContactEvent& e) { Deliver(e); });
    systemId_ = engine_.AddSystem(FramePhase::PhysicsStep, [this] { Step(engine_.Time().fixedDeltaTime); });
    // Components that woke before the service.
    for (auto* rb : SceneObject::FindObjectsOfType<Rigidbody2D>()) Register(rb);
    // Register ignores components it already holds, so finding one here that has registered itself
    // does no harm.
    for (auto* c : SceneObject::FindObjectsOfType<Collider2D>()) Register(c);
}

Physics2D::~Physics2D() {
    engine_.RemoveSystem(systemId_);
    // The components may outlive the service, and their ids refer to the world that goes away with
    // it, so they are cleared here.
    for (auto& h : colliders_)
        if (Collider2D* c = h.Get()) c->id_ = {}, c->ownBody_ = {}, c->attachedTo_ = {};
    for (auto& h : bodies_)
        if (Rigidbody2D* rb = h.Get()) rb->body_ = {};
    // If a newer service has taken over, current_ is not ours to restore.
    if (current_ == this) current_ = previous_;
}

// ---------------------------------------------------------------- layers

int Physics2D::AddLayer(std::string_view name) {
    Physics2D* p = Service("AddLayer");
    return p ? p->world_.Layers().Add(name) : -1;
}
int Physics2D::NameToLayer(std::string_view name) {
    Physics2D* p = Service("NameToLayer");
    return p ? p->world_.Layers().NameToLayer(name) : -1;
}
std::string Physics2D::LayerToName(int layer) {
    Physics2D* p = Service("LayerToName");
    return p ? p->world_.Layers().LayerToName(layer) : std::string();
}
LayerMask Physics2D::GetMask(std::initializer_list<std::string_view> names) {
    Physics2D* p = Service("GetMask");
    return p ? p->world_.Layers().GetMask(names) : 0;
}
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (Physics2D* p = Service("IgnoreLayerCollision")) p->world_.Layers().IgnoreLayerCollision(a, b, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    Physics2D* p = Service("GetIgnoreLayerCollision");
    return p && p->world_.Layers().GetIgnoreLayerCollision(a, b);
}

// ---------------------------------------------------------------- registry and sync

void Physics2D::Register(Rigidbody2D* rb) {
    // A linear scan keeps one entry per component. Handles whose component has died stay in the
    // list until SyncTransforms erases them.
    if (std::none_of(bodies_.begin(), bodies_.end(),
                     [&](const Handle<Rigidbody2D>& h) { return h.Get() == rb; }))
        bodies_.emplace_back(rb);
}

void Physics2D::Register(Collider2D* c) {
    if (std::none_of(colliders_.begin(), colliders_.end(),
                     [&](const Handle<Collider2D>& h) { return h.Get() == c; }))
        colliders_.emplace_back(c);
}

Collider2D* Physics2D::ColliderOf(ColliderId id) const {
    if (id.IsNull() || id.index >= byIndex_.size()) return nullptr;
    Collider2D* c = byIndex_[id.index].Get();
    // An index can pass from a destroyed collider to a new one. Comparing the whole id keeps a
    // stale id from naming the new owner.
    return c && c->id_ == id ? c : nullptr;
}

void Physics2D::SyncBody(Rigidbody2D& rb) {
    SceneObject& obj = *rb.GetObject();
    const Pose pose = PoseOf(obj);
    // A change of type is made by dropping the body and letting the block below create a new one.
    if (rb.body_ && (!world_.IsValid(rb.body_) || world_.GetType(rb.body_) != rb.type_)) rb.Release();
    if (!world_.IsValid(rb.body_)) {
        BodyDef def = BodyAt(pose, rb.type_);
        // The component's stored velocity and simulated flag start the new body, so values set
        // before it existed take effect.
        def.velocity = rb.velocity_;
        def.enabled = rb.simulated_;
        rb.body_ = world_.CreateBody(def);
        rb.lastWritten_ = obj.Position();
        return;
    }
    world_.SetEnabled(rb.body_, rb.simulated_);
    // A ball's object moved by code since the last step (a tween, a teleport) moves the body.
    const bool moved = rb.type_ != BodyType::Dynamic || !(obj.Position() == rb.lastWritten_);
    // Code moves everything but a dynamic body, so those follow their object. A dynamic body whose
    // object was not moved gets its own position back and the simulation's result stands; angle
    // and scale come from the object in either case.
    world_.SetTransform(rb.body_, moved ? pose.position : world_.GetPosition(rb.body_), pose.angle,
                        pose.scale);
    rb.lastWritten_ = obj.Position();
}

// Chooses the body that carries the collider, then creates or updates the collider on it. A
// collider whose object has an active dynamic rigidbody with a live body rides on that body; every
// other one gets a kinematic body of its own, placed at its object's pose.
void Physics2D::SyncCollider(Collider2D& c) {
    SceneObject& obj = *c.GetObject();
    BodyId target;
    Rigidbody2D* rb = obj.GetComponent<Rigidbody2D>();
    const bool onBall =
        rb && rb->IsActiveAndEnabled() && rb->type_ == BodyType::Dynamic && world_.IsValid(rb->body_);
    if (onBall) {
        if (world_.IsValid(c.ownBody_)) world_.DestroyBody(c.ownBody_);  // takes the collider with it
        // Cleared so that a later move off the ball creates a fresh body.
        c.ownBody_ = {};
        target = rb->body_;
    } else {
        const Pose pose = PoseOf(obj);
        if (!world_.IsValid(c.ownBody_)) c.ownBody_ = world_.CreateBody(BodyAt(pose, BodyType::Kinematic));
        world_.SetTransform(c.ownBody_, pose.position, pose.angle, pose.scale);
        Rigidbody2D* owner = c.AttachedRigidbody();
        // The collider's own body knows nothing of the rigidbody it belongs to, so the simulated
        // flag is copied over on every sync. Without a rigidbody it is always enabled.
        world_.SetEnabled(c.ownBody_, !owner || owner->simulated_);
        target = c.ownBody_;
    }
    // A collider is moved to another body by destroying it here and creating it again below.
    if (world_.IsValid(c.id_) && !(c.attachedTo_ == target)) world_.DestroyCollider(c.id_);
    if (!world_.IsValid(c.id_)) {
        ColliderDef def;
        def.shape = c.LocalShape();
        def.layer = obj.Layer();
        def.isTrigger = c.isTrigger_;
        c.id_ = world_.CreateCollider(target, def);
        c.attachedTo_ = target;
        c.shapeDirty_ = false;
        // byIndex_ grows to fit the new index. A reused index simply has its old handle
        // overwritten, and ColliderOf depends on this entry to deliver contacts and query hits.
        if (c.id_.index >= byIndex_.size()) byIndex_.resize(c.id_.index + 1);
        byIndex_[c.id_.index] = Handle<Collider2D>(&c);
        return;
    }
    // The geometry is rebuilt only when marked dirty, while layer and trigger flag are cheap
    // enough to pass on each time.
    if (c.shapeDirty_) {
        world_.SetShape(c.id_, c.LocalShape());
        c.shapeDirty_ = false;
    }
    world_.SetLayer(c.id_, obj.Layer());
    world_.SetTrigger(c.id_, c.isTrigger_);
}

void Physics2D::SyncTransforms() {
    std::erase_if(bodies_, [](const Handle<Rigidbody2D>& h) { return !h; });
    std::erase_if(colliders_, [](const Handle<Collider2D>& h) { return !h; });
    // Bodies go first: SyncCollider needs the rigidbody's body to be valid, or it would put a
    // ball's collider on a kinematic body of its own.
    for (auto& h : bodies_)
        if (Rigidbody2D* rb = h.Get(); rb && rb->IsActiveAndEnabled()) SyncBody(*rb);
    for (auto& h : colliders_)
        if (Collider2D* c = h.Get(); c && c->IsActiveAndEnabled()) SyncCollider(*c);
}

void Physics2D::WriteBack() {
    for (auto& h : bodies_) {
        Rigidbody2D* rb = h.Get();
        // Only dynamic bodies are moved by the world, so only their objects are written.
        if (!rb || !rb->IsActiveAndEnabled() || rb->type_ != BodyType::Dynamic || !world_.IsValid(rb->body_))
            continue;
        SceneObject& obj = *rb->GetObject();
        const Vec2 p = world_.GetPosition(rb->body_);
        // The world is flat, so the object keeps its own z.
        obj.SetPosition({p.x, p.y, obj.Position().z});
        // Read back from the object, so that SyncBody later compares two values from the same
        // getter and does not take this write for a move by code.
        rb->lastWritten_ = obj.Position();
    }
}

// The order matters. Objects are brought into the world before it moves, and results are written
// back before the events go out, so handlers see the new positions and anything they move is not
// overwritten by WriteBack.
void Physics2D::Step(float dt) {
    SyncTransforms();
    world_.Simulate(dt);
    WriteBack();
    world_.DispatchEvents();
}

// ---------------------------------------------------------------- contacts

void Physics2D::Deliver(const ContactEvent& e) {
    Collider2D* ballCollider = ColliderOf(e.ballCollider);
    Collider2D* shapeCollider = ColliderOf(e.collider);
    // If either collider no longer resolves to a component, the whole contact is dropped for both
    // sides.
    if (!ballCollider || !shapeCollider) return;
    // Everything needed later is held by handle before the first handler runs, because any handler
    // may destroy either collider or its object.
    Handle<Collider2D> ball(ballCollider), shape(shapeCollider);
    Handle<SceneObject> ballSide[2], shapeSide[2];
    Receivers(*ballCollider, ballSide);
    Receivers(*shapeCollider, shapeSide);

    if (e.isTrigger) {
        for (auto& target : ballSide)
            CallHandlers(target, "OnTriggerEnter2D", [&](ContactHandler& h) {
                // The other collider may have died in an earlier handler; the rest are then not
                // told of it.
                if (Collider2D* other = shape.Get()) h.OnTriggerEnter2D(*other);
            });
        for (auto& target : shapeSide)
            CallHandlers(target, "OnTriggerEnter2D", [&](ContactHandler& h) {
                if (Collider2D* other = ball.Get()) h.OnTriggerEnter2D(*other);
            });
        return;
    }
    // Builds a fresh record for each handler, seen from the receiver's side. Unlike a trigger, a
    // collision is still reported when the other collider has died meanwhile; rigidbody and
    // gameObject are then left unset.
    auto collision = [&](const Handle<Collider2D>& own, const Handle<Collider2D>& other, Vec2 normal) {
        Collision2D c;
        c.collider = other;
        c.otherCollider = own;
        if (Collider2D* o = other.Get()) {
            c.rigidbody = Handle<Rigidbody2D>(o->AttachedRigidbody());
            c.gameObject = Handle<SceneObject>(o->GetObject());
        }
        c.point = e.point;
        c.normal = normal;
        return c;
    };
    for (auto& target : ballSide)
        CallHandlers(target, "OnCollisionEnter2D",
                     [&](ContactHandler& h) { h.OnCollisionEnter2D(collision(ball, shape, e.normal)); });
    // The shape's side sees the contact reversed: a normal of (0, 1) for the ball is (0, -1) here.
    for (auto& target : shapeSide)
        CallHandlers(target, "OnCollisionEnter2D",
                     [&](ContactHandler& h) { h.OnCollisionEnter2D(collision(shape, ball, -e.normal)); });
}

// ---------------------------------------------------------------- queries

RaycastHit2D Physics2D::ToHit(const Physics2D& p, const CastHit& h) {
    RaycastHit2D out;
    out.collider = Handle<Collider2D>(p.ColliderOf(h.collider));
    out.point = h.point;
    out.centroid = h.centroid;
    out.normal = h.normal;
    out.distance = h.distance;
    out.fraction = h.fraction;
    out.layer = h.layer;
    out.isTrigger = h.isTrigger;
    return out;
}

RaycastHit2D Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                   LayerMask mask) {
    // The first hit that belongs to a component: all hits, nearest first, and the first such.
    for (auto& hit : CircleCastAll(origin, radius, direction, distance, mask)) return hit;
    return {};
}

std::vector<RaycastHit2D> Physics2D::CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                   LayerMask mask) {
    std::vector<RaycastHit2D> out;
    Physics2D* p = Service("CircleCastAll");
    if (!p) return out;
    // Components changed since the last step are synced first, so the cast sees them where they
    // are now. This means that even a query can create or destroy bodies and colliders in the
    // world.
    p->SyncTransforms();
    QueryFilter filter{mask, p->hitTriggers_, {}};
    for (const CastHit& h : p->world_.CircleCastAll(origin, radius, direction, distance, filter)) {
        RaycastHit2D hit = ToHit(*p, h);
        // Hits that lead to no component are left out, and the order of the rest is kept, which
        // CircleCast relies on.
        if (hit) out.push_back(hit);
    }
    return out;
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, LayerMask mask) {
    auto all = OverlapCircleAll(center, radius, mask);
    // The first in the order the world reports; nothing here sorts by distance.
    return all.empty() ? nullptr : all[0];
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    std::vector<Collider2D*> out;
    Physics2D* p = Service("OverlapCircleAll");
    if (!p) return out;
    // As with casts, pending changes must reach the world before it is asked.
    p->SyncTransforms();
    std::vector<ColliderId> ids;
    p->world_.OverlapCircleAll(center, radius, ids, QueryFilter{mask, p->hitTriggers_, {}});
    for (ColliderId id : ids)
        if (Collider2D* c = p->ColliderOf(id)) out.push_back(c);
    return out;
}

void Physics2D::SetQueriesHitTriggers(bool hit) {
    if (Physics2D* p = Service("SetQueriesHitTriggers")) p->hitTriggers_ = hit;
}
bool Physics2D::QueriesHitTriggers() {
    // Asks Current directly, so a missing service is not logged here, and the answer is then true.
    Physics2D* p = Physics2D::Current();
    return p ? p->hitTriggers_ : true;
}

}  // namespace engine

// The scene side of the physics: components mirrored into the world, contacts delivered back.
#include "engine/physics/PhysicsQueries.h"

#include <algorithm>

#include "WorldData.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

PhysicsQueries* PhysicsQueries::current_ = nullptr;

namespace {

struct Pose {
    Vec2 position;
    float angle;  // radians
    Vec2 scale;
};

Pose PoseOf(const SceneObject& obj) {
    const Vec3 p = obj.Position();
    const Vec3 s = obj.WorldScale();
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

PhysicsQueries* Service(const char* what) {
    PhysicsQueries* p = PhysicsQueries::Current();
    if (!p) Log::Error(std::string("PhysicsQueries::") + what + " without a physics service");
    return p;
}

}  // namespace

ContactHandler* PhysicsQueries::HandlerOf(Component& comp) {
    const std::type_info* type = &typeid(comp);
    for (const HandlerCast& k : handlerCasts_)
        if (k.type == type)
            return k.handles ? reinterpret_cast<ContactHandler*>(reinterpret_cast<char*>(&comp) + k.offset)
                             : nullptr;
    auto* handler = dynamic_cast<ContactHandler*>(&comp);
    handlerCasts_.push_back({type,
                             handler ? reinterpret_cast<char*>(handler) - reinterpret_cast<char*>(&comp) : 0,
                             handler != nullptr});
    return handler;
}

template <class F>
void PhysicsQueries::CallHandlers(const Handle<SceneObject>& target, const char* origin, F&& call) {
    for (int i = 0;; ++i) {
        SceneObject* obj = target.Get();
        if (!obj || !obj->IsLive() || obj->IsDestroying() || i >= obj->ComponentCount()) return;
        Component* comp = obj->AttachedAt(i);
        if (!comp->IsEnabled() || comp->GetContactRole() == Component::ContactRole::None) continue;
        ContactHandler* handler = HandlerOf(*comp);
        comp->SetContactRole(handler ? Component::ContactRole::Handler : Component::ContactRole::None);
        if (!handler) continue;
        Engine::Guard(origin, comp, [&] { call(*handler); });
    }
}

SceneObject* ShapeHit::HitObject() const {
    Hitbox* c = collider.Get();
    return c ? c->GetObject() : nullptr;
}

PhysicsQueries::PhysicsQueries(Engine& engine) : previous_(current_), engine_(engine) {
    current_ = this;
    for (const char* name : {"BG", "block"}) world_.Layers().Add(name);
    world_.SetContactListener([this](const ContactEvent& e) { Deliver(e); });
    systemId_ = engine_.AddSystem(FramePhase::PhysicsStep, [this] { Step(engine_.Time().fixedStepSeconds); });
    // Components that woke before the service.
    for (auto* rb : SceneObject::FindAllOfKind<PhysicsBody>()) Register(rb);
    for (auto* c : SceneObject::FindAllOfKind<Hitbox>()) Register(c);
}

PhysicsQueries::~PhysicsQueries() {
    engine_.RemoveSystem(systemId_);
    for (auto& h : colliders_)
        if (Hitbox* c = h.Get()) c->id_ = {}, c->ownBody_ = {}, c->attachedTo_ = {}, c->shapeDirty_ = true;
    for (auto& h : bodies_)
        if (PhysicsBody* rb = h.Get()) rb->body_ = {};
    for (auto& h : watched_)
        if (SceneObject* obj = h.Get();
            obj && (obj->GetPlaceWatcher() == &stillWatcher_ || obj->GetPlaceWatcher() == &ballWatcher_))
            obj->SetPlaceWatcher(nullptr);
    if (current_ == this) current_ = previous_;
}

// ---------------------------------------------------------------- layers

int PhysicsQueries::AddLayer(std::string_view name) {
    PhysicsQueries* p = Service("AddLayer");
    return p ? p->world_.Layers().Add(name) : -1;
}
int PhysicsQueries::LayerIndex(std::string_view name) {
    PhysicsQueries* p = Service("LayerIndex");
    return p ? p->world_.Layers().LayerIndex(name) : -1;
}
std::string PhysicsQueries::LayerName(int layer) {
    PhysicsQueries* p = Service("LayerName");
    return p ? p->world_.Layers().LayerName(layer) : std::string();
}
LayerBits PhysicsQueries::MaskOf(std::initializer_list<std::string_view> names) {
    PhysicsQueries* p = Service("MaskOf");
    return p ? p->world_.Layers().MaskOf(names) : 0;
}
void PhysicsQueries::IgnoreLayerPair(int a, int b, bool ignore) {
    if (PhysicsQueries* p = Service("IgnoreLayerPair")) p->world_.Layers().IgnoreLayerPair(a, b, ignore);
}
bool PhysicsQueries::IsLayerPairIgnored(int a, int b) {
    PhysicsQueries* p = Service("IsLayerPairIgnored");
    return p && p->world_.Layers().IsLayerPairIgnored(a, b);
}

// ---------------------------------------------------------------- registry and sync

void PhysicsQueries::Register(PhysicsBody* rb) {
    if (std::none_of(bodies_.begin(), bodies_.end(),
                     [&](const Handle<PhysicsBody>& h) { return h.Get() == rb; }))
        bodies_.emplace_back(rb);
}

void PhysicsQueries::Register(Hitbox* c) {
    collidersStale_ = true;
    if (std::none_of(colliders_.begin(), colliders_.end(),
                     [&](const Handle<Hitbox>& h) { return h.Get() == c; }))
        colliders_.emplace_back(c);
}

Hitbox* PhysicsQueries::ColliderOf(ColliderId id) const {
    if (id.IsNull() || id.index >= byIndex_.size()) return nullptr;
    Hitbox* c = byIndex_[id.index].Get();
    return c && c->id_ == id ? c : nullptr;
}

physics::Body* PhysicsQueries::BodyOf(BodyId id) const { return world_.data_->GetBody(id); }
bool PhysicsQueries::Valid(BodyId id) const { return world_.data_->GetBody(id) != nullptr; }
bool PhysicsQueries::Valid(ColliderId id) const { return world_.data_->GetCollider(id) != nullptr; }

void PhysicsQueries::SyncBody(PhysicsBody& rb) {
    SceneObject& obj = *rb.GetObject();
    // A body gone from the world, or of another type than asked, is made again.
    physics::Body* body = BodyOf(rb.body_);
    if (!body || body->type != rb.type_) {
        if (rb.body_) rb.Release();
        rb.syncedStamp_ = obj.TransformStamp();
        BodyDef def = BodyAt(PoseOf(obj), rb.type_);
        def.velocity = rb.velocity_;
        def.enabled = rb.simulated_;
        rb.body_ = world_.CreateBody(def);
        rb.lastWritten_ = obj.Position();
        return;
    }
    if (body->enabled != rb.simulated_) world_.SetEnabled(rb.body_, rb.simulated_);
    // A body whose object has not moved since it was synced keeps its place.
    const std::uint64_t stamp = obj.TransformStamp();
    if (stamp == rb.syncedStamp_) return;
    rb.syncedStamp_ = stamp;
    const Pose pose = PoseOf(obj);
    // A ball's object moved by code since the last step (a tween, a teleport) moves the body.
    const bool moved = rb.type_ != BodyType::Dynamic || !(obj.Position() == rb.lastWritten_);
    world_.SetTransform(rb.body_, moved ? pose.position : body->xf.position, pose.angle, pose.scale);
    rb.lastWritten_ = obj.Position();
}

void PhysicsQueries::Watch(SceneObject& obj, bool onBall) {
    PlaceWatcher* w = obj.GetPlaceWatcher();
    PlaceWatcher* mine = onBall ? &ballWatcher_ : &stillWatcher_;
    if (w == mine) return;
    if (!w) {
        watched_.emplace_back(&obj);
    } else if (w != &stillWatcher_ && w != &ballWatcher_) {
        collidersStale_ = true;  // someone else's: visited every step instead
        return;
    }
    obj.SetPlaceWatcher(mine);
}

void PhysicsQueries::SyncCollider(Hitbox& c) {
    SceneObject& obj = *c.GetObject();
    Watch(obj, c.syncedOnBall_);  // before the transform is read below, so that its next move tells
    // Nothing it follows changed since its last sync: no setting, shape or layer changed, a
    // collider with a body of its own was not moved, no component or parent was added or removed
    // on its object or up its parents, and its world items are still there, on the same body.
    if (c.syncedSettings_ == settingsVersion_ && !c.shapeDirty_ && c.syncedLayer_ == obj.Layer() &&
        (c.syncedOnBall_ || c.syncedStamp_ == obj.TransformStamp()) && LookupCurrent(c, obj) &&
        ItemsCurrent(c))
        return;
    SyncColliderItems(c, obj);
    // Watched as what it is now (a ball's or not); the read makes its next move tell.
    Watch(obj, c.syncedOnBall_);
    obj.TransformStamp();
    c.syncedItems_ = world_.ItemsVersion();
    c.syncedSettings_ = settingsVersion_;
    c.syncedLayer_ = obj.Layer();
}

bool PhysicsQueries::LookupCurrent(Hitbox& c, const SceneObject& obj) {
    const std::uint64_t now = SceneObject::StructureStamp();
    if (c.lookupStamp_ == now) return true;
    if (c.lookupStamp_ == 0 || obj.StructureChangedSince(c.lookupStamp_)) return false;
    c.lookupStamp_ = now;  // nothing on its way up changed: the bodies it found stand
    return true;
}

void PhysicsQueries::Look(Hitbox& c, SceneObject& obj) {
    if (LookupCurrent(c, obj)) return;
    c.lookupStamp_ = SceneObject::StructureStamp();
    c.ownRigidbody_ = Handle<PhysicsBody>(obj.Attached<PhysicsBody>());
    c.attachedRigidbody_ = Handle<PhysicsBody>(c.OwnerBody());
}

bool PhysicsQueries::ItemsCurrent(Hitbox& c) {
    const std::uint64_t now = world_.ItemsVersion();
    if (c.syncedItems_ == now) return true;
    // Items came or went somewhere: this collider's own are as it left them if they are all
    // still there and it would sit on the same body now.
    if (!Valid(c.id_) || !Valid(c.attachedTo_)) return false;
    PhysicsBody* rb = c.ownRigidbody_.Get();
    const bool onBall = rb && rb->IsLiveAndEnabled() && rb->type_ == BodyType::Dynamic && Valid(rb->body_);
    if (onBall != c.syncedOnBall_ || !(c.attachedTo_ == (onBall ? rb->body_ : c.ownBody_))) return false;
    c.syncedItems_ = now;
    return true;
}

PhysicsBody* PhysicsQueries::OwnerBodyOf(Hitbox& c) {
    SceneObject* obj = c.GetObject();
    if (!obj) return nullptr;
    Look(c, *obj);
    return c.attachedRigidbody_.Get();
}

void PhysicsQueries::SyncColliderItems(Hitbox& c, SceneObject& obj) {
    BodyId target;
    Look(c, obj);
    PhysicsBody* rb = c.ownRigidbody_.Get();
    const bool onBall = rb && rb->IsLiveAndEnabled() && rb->type_ == BodyType::Dynamic && Valid(rb->body_);
    c.syncedOnBall_ = onBall;
    if (onBall) {
        if (Valid(c.ownBody_)) world_.DestroyBody(c.ownBody_);  // takes the collider with it
        c.ownBody_ = {};
        target = rb->body_;
    } else {
        // A still object's own body keeps its place.
        const std::uint64_t stamp = obj.TransformStamp();
        if (!Valid(c.ownBody_) || stamp != c.syncedStamp_) {
            const Pose pose = PoseOf(obj);
            if (!Valid(c.ownBody_)) c.ownBody_ = world_.CreateBody(BodyAt(pose, BodyType::Kinematic));
            world_.SetTransform(c.ownBody_, pose.position, pose.angle, pose.scale);
            c.syncedStamp_ = stamp;
        }
        PhysicsBody* owner = c.attachedRigidbody_.Get();
        world_.SetEnabled(c.ownBody_, !owner || owner->simulated_);
        target = c.ownBody_;
    }
    if (Valid(c.id_) && !(c.attachedTo_ == target)) world_.DestroyCollider(c.id_);
    if (!Valid(c.id_)) {
        ColliderDef def;
        def.shape = c.LocalShape();
        def.layer = obj.Layer();
        def.isTrigger = c.isTrigger_;
        c.id_ = world_.CreateCollider(target, def);
        c.attachedTo_ = target;
        c.shapeDirty_ = false;
        if (c.id_.index >= byIndex_.size()) byIndex_.resize(c.id_.index + 1);
        byIndex_[c.id_.index] = Handle<Hitbox>(&c);
        return;
    }
    if (c.shapeDirty_) {
        world_.SetShape(c.id_, c.LocalShape());
        c.shapeDirty_ = false;
    }
    world_.SetLayer(c.id_, obj.Layer());
    world_.SetTrigger(c.id_, c.isTrigger_);
}

void PhysicsQueries::SyncTransforms() {
    // One pass over each list: gone components dropped, live ones synced. Syncing destroys no
    // component, so this is the same as dropping first.
    std::erase_if(bodies_, [this](const Handle<PhysicsBody>& h) {
        PhysicsBody* rb = h.Get();
        if (!rb) return true;
        if (rb->IsLiveAndEnabled()) SyncBody(*rb);
        return false;
    });
    SyncColliders();
}

void PhysicsQueries::SyncColliders() {
    if (!collidersStale_ && visitedItems_ == world_.ItemsVersion() &&
        visitedStructure_ == SceneObject::StructureStamp() && visitedSettings_ == settingsVersion_)
        return;
    collidersStale_ = false;  // set again below by an object watched by someone else
    std::erase_if(colliders_, [this](const Handle<Hitbox>& h) {
        Hitbox* c = h.Get();
        if (!c) return true;
        if (c->IsLiveAndEnabled()) SyncCollider(*c);
        return false;
    });
    std::erase_if(watched_, [](const Handle<SceneObject>& h) { return !h; });
    visitedItems_ = world_.ItemsVersion();
    visitedStructure_ = SceneObject::StructureStamp();
    visitedSettings_ = settingsVersion_;
}

void PhysicsQueries::WriteBack() {
    // Balls share a parent: its inverse is worked out once per step, not once per ball. The
    // arithmetic is SceneObject::SetPosition's.
    const SceneObject* parent = nullptr;
    std::uint64_t parentStamp = 0;
    Affine toParent;
    float parentZ = 0;
    for (auto& h : bodies_) {
        PhysicsBody* rb = h.Get();
        if (!rb || !rb->IsLiveAndEnabled() || rb->type_ != BodyType::Dynamic) continue;
        const physics::Body* body = BodyOf(rb->body_);
        if (!body) continue;
        SceneObject& obj = *rb->GetObject();
        const Vec2 p = body->xf.position;
        // A ball that stayed where the last write-back put it, whose object and parents did not
        // move since, would be written the same place again.
        if (rb->writtenStamp_ != 0 && p == rb->writtenFrom_ && obj.TransformStamp() == rb->writtenStamp_)
            continue;
        const float z = obj.Position().z;
        if (const SceneObject* up = obj.Parent()) {
            if (up != parent || up->TransformStamp() != parentStamp) {
                parent = up;
                parentStamp = up->TransformStamp();
                toParent = up->WorldMatrix().Inverse();
                parentZ = up->Position().z;
            }
            const Vec2 local = toParent.Apply(p);
            obj.SetLocalPosition({local.x, local.y, z - parentZ});
        } else {
            obj.SetLocalPosition({p.x, p.y, z});
        }
        rb->lastWritten_ = obj.Position();
        // The body's own move is no move of the object to pass back at the next sync.
        rb->syncedStamp_ = obj.TransformStamp();
        rb->writtenFrom_ = p;
        rb->writtenStamp_ = rb->syncedStamp_;
    }
}

void PhysicsQueries::Step(float dt) {
    SyncTransforms();
    world_.Simulate(dt);
    WriteBack();
    world_.DispatchEvents();
}

// ---------------------------------------------------------------- contacts

// The objects that hear about a collider's contacts: its own, and its rigidbody's if that differs.
void PhysicsQueries::Receivers(Hitbox& c, Handle<SceneObject> out[2]) {
    out[0] = Handle<SceneObject>(c.GetObject());
    out[1] = nullptr;
    if (PhysicsBody* rb = OwnerBodyOf(c); rb && rb->GetObject() != c.GetObject())
        out[1] = Handle<SceneObject>(rb->GetObject());
}

void PhysicsQueries::Deliver(const ContactEvent& e) {
    Hitbox* ballHitbox = ColliderOf(e.ballHitbox);
    Hitbox* shapeCollider = ColliderOf(e.collider);
    if (!ballHitbox || !shapeCollider) return;
    Handle<Hitbox> ball(ballHitbox), shape(shapeCollider);
    Handle<SceneObject> ballSide[2], shapeSide[2];
    Receivers(*ballHitbox, ballSide);
    Receivers(*shapeCollider, shapeSide);

    if (e.isTrigger) {
        for (auto& target : ballSide)
            CallHandlers(target, "OnOverlap", [&](ContactHandler& h) {
                if (Hitbox* other = shape.Get()) h.OnOverlap(*other);
            });
        for (auto& target : shapeSide)
            CallHandlers(target, "OnOverlap", [&](ContactHandler& h) {
                if (Hitbox* other = ball.Get()) h.OnOverlap(*other);
            });
        return;
    }
    auto collision = [&](const Handle<Hitbox>& own, const Handle<Hitbox>& other, Vec2 normal) {
        ContactInfo c;
        c.collider = other;
        c.otherHitbox = own;
        if (Hitbox* o = other.Get()) {
            c.rigidbody = Handle<PhysicsBody>(OwnerBodyOf(*o));
            c.hitObject = Handle<SceneObject>(o->GetObject());
        }
        c.point = e.point;
        c.normal = normal;
        return c;
    };
    for (auto& target : ballSide)
        CallHandlers(target, "OnContact",
                     [&](ContactHandler& h) { h.OnContact(collision(ball, shape, e.normal)); });
    for (auto& target : shapeSide)
        CallHandlers(target, "OnContact",
                     [&](ContactHandler& h) { h.OnContact(collision(shape, ball, -e.normal)); });
}

// ---------------------------------------------------------------- queries

ShapeHit PhysicsQueries::ToHit(const PhysicsQueries& p, const CastHit& h) {
    ShapeHit out;
    out.collider = Handle<Hitbox>(p.ColliderOf(h.collider));
    out.point = h.point;
    out.centroid = h.centroid;
    out.normal = h.normal;
    out.distance = h.distance;
    out.fraction = h.fraction;
    out.layer = h.layer;
    out.isTrigger = h.isTrigger;
    return out;
}

ShapeHit PhysicsQueries::CastCircle(Vec2 origin, float radius, Vec2 direction, float distance,
                                    LayerBits mask) {
    // The first hit that belongs to a component: all hits, nearest first, and the first such.
    for (auto& hit : CastCircleAll(origin, radius, direction, distance, mask)) return hit;
    return {};
}

std::vector<ShapeHit> PhysicsQueries::CastCircleAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                    LayerBits mask) {
    std::vector<ShapeHit> out;
    PhysicsQueries* p = Service("CastCircleAll");
    if (!p) return out;
    p->SyncTransforms();
    QueryFilter filter{mask, p->hitTriggers_, {}};
    for (const CastHit& h : p->world_.CastCircleAll(origin, radius, direction, distance, filter)) {
        ShapeHit hit = ToHit(*p, h);
        if (hit) out.push_back(hit);
    }
    return out;
}

Hitbox* PhysicsQueries::FindInCircle(Vec2 center, float radius, LayerBits mask) {
    auto all = FindAllInCircle(center, radius, mask);
    return all.empty() ? nullptr : all[0];
}

std::vector<Hitbox*> PhysicsQueries::FindAllInCircle(Vec2 center, float radius, LayerBits mask) {
    std::vector<Hitbox*> out;
    PhysicsQueries* p = Service("FindAllInCircle");
    if (!p) return out;
    p->SyncTransforms();
    std::vector<ColliderId> ids;
    p->world_.FindAllInCircle(center, radius, ids, QueryFilter{mask, p->hitTriggers_, {}});
    for (ColliderId id : ids)
        if (Hitbox* c = p->ColliderOf(id)) out.push_back(c);
    return out;
}

void PhysicsQueries::SetQueriesSeeTriggers(bool hit) {
    if (PhysicsQueries* p = Service("SetQueriesSeeTriggers")) p->hitTriggers_ = hit;
}
bool PhysicsQueries::QueriesSeeTriggers() {
    PhysicsQueries* p = PhysicsQueries::Current();
    return p ? p->hitTriggers_ : true;
}

}  // namespace engine

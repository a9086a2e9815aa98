// Bodies and colliders: creation, destruction and the setters that mark the grid stale.
#include <cmath>

#include "WorldData.h"
#include "engine/Log.h"

namespace engine {

using physics::Body;
using physics::Collider;
using physics::kNone;

namespace physics {

// Call this after a change to b.xf: it walks the body's linked collider list and recomputes each
// world shape from the local one. Colliders of a disabled body are refreshed too, so their boxes
// are current when it is enabled again.
void WorldData::RefreshBodyShapes(Body& b) {
    for (std::uint32_t c = b.firstCollider; c != kNone; c = colliders[c].next)
        ToWorld(colliders[c].shape, b.xf, colliders[c].world);
    // The grid holds no colliders of Dynamic bodies, so moving a ball never costs a rebuild.
    if (b.type != BodyType::Dynamic) gridDirty = true;
}

// Built from scratch out of the cached world boxes, which must therefore be current before this
// runs. The setters only raise gridDirty, so many changes in a row can share one rebuild.
void WorldData::RebuildGrid() {
    items.clear();
    triggerCount = 0;
    for (std::uint32_t i = 0; i < colliders.size(); ++i) {
        const Collider& c = colliders[i];
        if (!Active(c) || bodies[c.body].type == BodyType::Dynamic) continue;
        // An item carries the collider's slot, not its position in items; with skipped slots the
        // two differ, which is why Build is also given the full collider count.
        items.push_back({i, c.world.box});
        if (c.isTrigger) ++triggerCount;
    }
    grid.Build(items, cellSize, static_cast<std::uint32_t>(colliders.size()));
    if (!items.empty()) {
        // Starting from the first box rather than a zero box keeps the origin out of the union: x
        // ranges 2..3 and 5..6 give 2..6, not 0..6.
        gridBounds = items[0].box;
        for (const auto& it : items) {
            gridBounds.lo = {std::min(gridBounds.lo.x, it.box.lo.x), std::min(gridBounds.lo.y, it.box.lo.y)};
            gridBounds.hi = {std::max(gridBounds.hi.x, it.box.hi.x), std::max(gridBounds.hi.y, it.box.hi.y)};
        }
    } else {
        gridBounds = {};
    }
    gridDirty = false;
}

}  // namespace physics

PhysicsWorld::PhysicsWorld() : data_(std::make_unique<physics::WorldData>()) {}
PhysicsWorld::~PhysicsWorld() = default;

LayerTable& PhysicsWorld::Layers() { return data_->layers; }
const LayerTable& PhysicsWorld::Layers() const { return data_->layers; }

// Takes the most recently freed slot, or grows the array. The grid needs no mark here because a
// new body has no colliders yet; CreateCollider marks it.
BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    auto& w = *data_;
    std::uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    Body& b = w.bodies[slot];
    // The generation outlives the reset of the slot. A body {3, 1} that was destroyed left
    // generation 2 behind, so the next body in slot 3 gets the id {3, 2} and the old id does not
    // match it.
    const std::uint32_t gen = b.generation;
    b = Body{};
    b.generation = gen;
    b.alive = true;
    b.enabled = def.enabled;
    b.type = def.type;
    b.angle = def.angle;
    b.xf = {def.position, std::cos(def.angle), std::sin(def.angle), def.scale};
    b.velocity = def.velocity;
    b.speed = def.velocity.Length();
    b.userData = def.userData;
    ++w.itemsVersion;
    if (def.type == BodyType::Dynamic) {
        // Reused slots arrive out of order, so the slot is inserted at its sorted place: balls 0,
        // 2, 5 and new slot 3 become 0, 2, 3, 5. DestroyBody's binary search relies on this order.
        auto it = std::lower_bound(w.balls.begin(), w.balls.end(), slot);
        w.balls.insert(it, slot);
    }
    return {slot, gen};
}

// A stale id does nothing. Colliders are destroyed first, while the body's list and type still
// stand; each DestroyCollider call unlinks the current head, which is what makes the loop end.
void PhysicsWorld::DestroyBody(BodyId id) {
    auto& w = *data_;
    Body* b = w.GetBody(id);
    if (!b) return;
    while (b->firstCollider != kNone) DestroyCollider(w.IdOf(b->firstCollider));
    if (b->type == BodyType::Dynamic) {
        auto it = std::lower_bound(w.balls.begin(), w.balls.end(), id.index);
        if (it != w.balls.end() && *it == id.index) w.balls.erase(it);
    }
    b->alive = false;
    ++w.itemsVersion;
    b->triggers.clear();
    // Raised before the slot is offered for reuse, so ids handed out earlier stop matching.
    ++b->generation;
    w.freeBodies.push_back(id.index);
}

bool PhysicsWorld::IsValid(BodyId id) const { return data_->GetBody(id) != nullptr; }

// A missing body answers Static, the same as a real static one; use IsValid to tell them apart.
BodyType PhysicsWorld::GetType(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b ? b->type : BodyType::Static;
}

void PhysicsWorld::SetTransform(BodyId id, Vec2 position, float angle, Vec2 scale) {
    Body* b = data_->GetBody(id);
    if (!b) return;
    // The comparison is exact. Setting the pose a body already has, as the scene sync does right
    // after creating one, costs no trigonometry and leaves the grid clean.
    if (b->xf.position == position && b->angle == angle && b->xf.scale == scale) return;
    b->angle = angle;
    b->xf = {position, std::cos(angle), std::sin(angle), scale};
    data_->RefreshBodyShapes(*b);
}

Vec2 PhysicsWorld::GetPosition(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b ? b->xf.position : Vec2{};
}

float PhysicsWorld::GetAngle(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b ? b->angle : 0;
}

void PhysicsWorld::SetVelocity(BodyId id, Vec2 velocity) {
    Body* b = data_->GetBody(id);
    if (!b) return;
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) {
        Log::Error("physics: velocity is not finite; set to zero");
        velocity = {};
    }
    // speed is a cached length of velocity, so the two must be written together.
    b->velocity = velocity;
    b->speed = velocity.Length();
}

Vec2 PhysicsWorld::GetVelocity(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b ? b->velocity : Vec2{};
}

// itemsVersion is left alone, since no body or collider came or went. Disabling also forgets the
// body's recorded triggers.
void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    Body* b = data_->GetBody(id);
    if (!b || b->enabled == enabled) return;
    b->enabled = enabled;
    if (!enabled) b->triggers.clear();
    if (b->type != BodyType::Dynamic) data_->gridDirty = true;
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b && b->enabled;
}

std::uint64_t PhysicsWorld::GetUserData(BodyId id) const {
    const Body* b = data_->GetBody(id);
    return b ? b->userData : 0;
}

// Returns a null id if the body is missing. An out-of-range layer only logs a warning; the
// collider is still created with that layer.
ColliderId PhysicsWorld::CreateCollider(BodyId bodyId, const ColliderDef& def) {
    auto& w = *data_;
    Body* b = w.GetBody(bodyId);
    if (!b) {
        Log::Error("physics: collider for a missing body");
        return {};
    }
    if (def.layer < 0 || def.layer >= kMaxLayers)
        Log::Warning("physics: collider layer out of range; it collides with nothing");
    std::uint32_t slot;
    if (!w.freeColliders.empty()) {
        slot = w.freeColliders.back();
        w.freeColliders.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.colliders.size());
        w.colliders.emplace_back();
        b = w.GetBody(bodyId);
    }
    Collider& c = w.colliders[slot];
    const std::uint32_t gen = c.generation;
    c = Collider{};
    c.generation = gen;
    c.alive = true;
    c.enabled = def.enabled;
    c.isTrigger = def.isTrigger;
    c.layer = def.layer;
    c.body = bodyId.index;
    c.userData = def.userData;
    c.shape = def.shape;
    ++w.itemsVersion;
    // Appended, so "the first circle" of a ball stays the one created first.
    if (b->firstCollider == kNone) {
        b->firstCollider = slot;
    } else {
        // The list is singly linked with no tail pointer, so appending walks all of the body's
        // colliders.
        std::uint32_t last = b->firstCollider;
        while (w.colliders[last].next != kNone) last = w.colliders[last].next;
        w.colliders[last].next = slot;
    }
    // Filled in at once because RebuildGrid reads world.box without recomputing it.
    physics::ToWorld(c.shape, b->xf, c.world);
    if (b->type != BodyType::Dynamic) w.gridDirty = true;
    return {slot, gen};
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    auto& w = *data_;
    Collider* c = w.GetCollider(id);
    if (!c) return;
    Body& b = w.bodies[c->body];
    if (b.firstCollider == id.index) {
        // Unlinking keeps the order of the rest: with 4, 7, 9 in the list, destroying 4 makes 7
        // the head, while destroying 7 makes 4 point to 9.
        b.firstCollider = c->next;
    } else {
        for (std::uint32_t k = b.firstCollider; k != kNone; k = w.colliders[k].next) {
            if (w.colliders[k].next == id.index) {
                w.colliders[k].next = c->next;
                break;
            }
        }
    }
    if (b.type != BodyType::Dynamic) w.gridDirty = true;
    c->alive = false;
    ++w.itemsVersion;
    ++c->generation;
    w.freeColliders.push_back(id.index);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return data_->GetCollider(id) != nullptr; }

BodyId PhysicsWorld::GetBody(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c ? data_->BodyIdOf(c->body) : BodyId{};
}

void PhysicsWorld::SetShape(ColliderId id, const Shape& shape) {
    Collider* c = data_->GetCollider(id);
    if (!c) return;
    c->shape = shape;
    Body& b = data_->bodies[c->body];
    // The world shape is derived from the local one and the body's transform, so replacing the
    // local shape alone would leave the old outline in place.
    physics::ToWorld(c->shape, b.xf, c->world);
    if (b.type != BodyType::Dynamic) data_->gridDirty = true;
}

// For a still body the collider enters or leaves the grid at the next rebuild. A ball's colliders
// are not in the grid; disabling one clears the triggers recorded for the whole ball.
void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    Collider* c = data_->GetCollider(id);
    if (!c || c->enabled == enabled) return;
    c->enabled = enabled;
    Body& b = data_->bodies[c->body];
    if (b.type != BodyType::Dynamic)
        data_->gridDirty = true;
    else if (!enabled)
        b.triggers.clear();
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c && c->enabled;
}

// The grid needs no mark: its items hold only a slot and a box, and the layer stays in the
// collider.
void PhysicsWorld::SetLayer(ColliderId id, int layer) {
    if (Collider* c = data_->GetCollider(id)) c->layer = layer;
}

int PhysicsWorld::GetLayer(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c ? c->layer : 0;
}

void PhysicsWorld::SetTrigger(ColliderId id, bool isTrigger) {
    Collider* c = data_->GetCollider(id);
    if (!c || c->isTrigger == isTrigger) return;
    c->isTrigger = isTrigger;
    // The box is unchanged, but RebuildGrid also counts the triggers, and that count would go
    // stale.
    if (data_->bodies[c->body].type != BodyType::Dynamic) data_->gridDirty = true;
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c && c->isTrigger;
}

std::uint64_t PhysicsWorld::GetUserData(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c ? c->userData : 0;
}

bool PhysicsWorld::IsActive(ColliderId id) const {
    const Collider* c = data_->GetCollider(id);
    return c && data_->Active(*c);
}

void PhysicsWorld::SetContactListener(ContactListener listener) { data_->listener = std::move(listener); }
// Zero and negative values become 1.
void PhysicsWorld::SetMaxBouncesPerStep(int bounces) { data_->maxBounces = std::max(1, bounces); }
void PhysicsWorld::SetGridCellSize(float size) {
    data_->cellSize = size;
    data_->gridDirty = true;
}
std::int64_t PhysicsWorld::StepCount() const { return data_->stepCount; }
// Goes up when a body or collider is created or destroyed, not when one is moved, reshaped or
// disabled. Destroying a body with two colliders adds 3, so compare for equality and don't read it
// as a count of calls.
std::uint64_t PhysicsWorld::ItemsVersion() const { return data_->itemsVersion; }

}  // namespace engine

/*
 * Keeps the tree of scene objects: ownership, live state, component hooks, destruction, transforms
 * and lookup. Each attached object is owned by its parent's children_ or, for a root, by the
 * scene's roots_. A change of live state runs down the tree and fires component hooks, which may
 * destroy or move objects, so loops hold handles and look again after each hook. World transforms
 * are cached and recomputed on demand, parents first. Changes to components and parents draw new
 * numbers from the shared structureStamp_.
 */
#include "engine/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"

namespace engine {

// Inverts the 2x2 part, then runs the translation back through it. For scale 2 and translation (6,
// 0) the determinant is 4, the inverse scale 0.5 and the inverse translation (-3, 0).
Affine Affine::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {};  // degenerate (zero scale): identity keeps callers finite
    float id = 1.0f / det;
    Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {
    auto* engine = Engine::Current();
    instanceId_ = engine ? engine->NextInstanceId() : 0;
}

// The last added go first. OnTeardown is not called in this body; DestroyNow runs it before
// freeing the object.
SceneObject::~SceneObject() {
    Kill();
    // Children first, then components, so no component outlives the object it looks at.
    while (!children_.empty()) children_.pop_back();
    while (!components_.empty()) components_.pop_back();
}

// The returned pointer does not own the object; the parent or the active scene does.
SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    auto* engine = Engine::Current();
    if (!engine) {
        Log::Error("SceneObject::Create without an engine");
        return nullptr;
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(std::move(name)));
    SceneObject* raw = obj.get();
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(std::move(obj));
        // Copied directly, without UpdateLive, because a new object has no components whose hooks
        // would need to run.
        raw->live_ = parent->live_;
    } else {
        engine->Scenes().Active().AdoptRoot(std::move(obj));
        raw->live_ = true;
    }
    return raw;
}

// Only a root carries scene_, so the search climbs to the top first. A detached tree gives null.
Scene* SceneObject::GetScene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// ---------------------------------------------------------------- activity

void SceneObject::SetLive(bool active) {
    if (liveSelf_ == active) return;
    liveSelf_ = active;
    // The watcher hears of the object's own flag before any component hook runs, and even if an
    // inactive parent keeps live_ unchanged.
    if (liveFlagWatcher_) liveFlagWatcher_->LiveFlagChanged(*this);
    UpdateLive(parent_ ? parent_->live_ : true);
}

// An object is live when its parent is, its own flag is set and it is not being destroyed. The
// walk stops where the result is unchanged: a child switched off by itself stays off when its
// parent comes on, and nothing below it is visited.
void SceneObject::UpdateLive(bool parentActive) {
    bool now = parentActive && liveSelf_ && !destroying_;
    if (now == live_) return;
    live_ = now;
    // Taken before the hooks, since one of them may free this object and make any later member
    // access invalid.
    Handle<SceneObject> self(this);
    if (now)
        ActivateComponents();
    else
        DeactivateComponents();
    // A hook may have destroyed or reparented us; children follow our state as it is now.
    if (!self) return;
    // Indexing with a fresh size check copes with hooks that add or remove children, which would
    // invalidate iterators.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateLive(live_);
}

// Runs OnCreate once in a component's life and OnActivate on each change to active. A disabled
// component on a live object still gets OnCreate. Each component goes through both steps before
// the next one starts.
void SceneObject::ActivateComponents() {
    auto* engine = Engine::Current();
    std::vector<Handle<Component>> list;
    for (auto& c : components_) list.emplace_back(c.get());
    for (auto& h : list) {
        Component* c = h.Get();
        // The null test must stay first: if a hook freed this object, its components went with it,
        // and the short circuit avoids reading live_ from freed memory.
        if (!c || c->destroying_ || !live_) continue;
        if (!c->awoken_) {
            // Set before the call, so that a hook which toggles the object does not start OnCreate
            // a second time.
            c->awoken_ = true;
            Engine::Guard("OnCreate", c, [c] { c->OnCreate(); });
        }
        // OnCreate may have destroyed the component, so the pointer is fetched again.
        c = h.Get();
        if (c && c->enabled_ && !c->enabledCalled_ && live_) {
            c->enabledCalled_ = true;
            engine->RegisterActive(c);
            Engine::Guard("OnActivate", c, [c] { c->OnActivate(); });
        }
    }
}

void SceneObject::DeactivateComponents() {
    auto* engine = Engine::Current();
    std::vector<Handle<Component>> list;
    for (auto& c : components_) list.emplace_back(c.get());
    for (auto& h : list) {
        Component* c = h.Get();
        if (!c) continue;
        // The flag pairs the hooks: OnDeactivate runs only for a component whose OnActivate was
        // started.
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            engine->UnregisterActive(c);
            Engine::Guard("OnDeactivate", c, [c] { c->OnDeactivate(); });
        }
        // Routines end with their owner's deactivation.
        if ((c = h.Get())) engine->Routines().StopAll(c);
    }
}

// ---------------------------------------------------------------- components

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    // The component reads the live state through this pointer, so it is valid only as long as the
    // object exists.
    raw->ownerLive_ = &live_;
    components_.push_back(std::move(c));
    // The counter is shared by all objects, so each change gets a number of its own and a stored
    // stamp can show that a cached view is out of date.
    structureChanged_ = ++structureStamp_;
    // On an object that is not live, both hooks wait for ActivateComponents.
    if (live_) {
        auto* engine = Engine::Current();
        raw->awoken_ = true;
        Handle<Component> h(raw);
        Engine::Guard("OnCreate", raw, [raw] { raw->OnCreate(); });
        if (h && raw->enabled_ && !raw->enabledCalled_ && live_) {
            raw->enabledCalled_ = true;
            engine->RegisterActive(raw);
            Engine::Guard("OnActivate", raw, [raw] { raw->OnActivate(); });
        }
    }
    return raw;
}

// ---------------------------------------------------------------- destruction

void SceneObject::Destroy(SceneObject* obj) {
    if (!obj || obj->destroying_) return;
    auto* engine = Engine::Current();
    // Inside a frame the object goes to the engine's queue, because code further up the call stack
    // may still be using it.
    if (engine && engine->InFrame())
        engine->QueueDestroy(obj);
    else
        DestroyNow(obj);
}

void SceneObject::Destroy(Component* c) {
    if (!c || c->destroying_) return;
    auto* engine = Engine::Current();
    if (engine && engine->InFrame()) {
        engine->QueueDestroy(c);
        return;
    }
    SceneObject* owner = c->object_;
    // Marked first, so a Destroy call from one of the hooks below returns at once and lookups that
    // test the flag pass over it.
    c->destroying_ = true;
    owner->structureChanged_ = ++structureStamp_;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        engine->UnregisterActive(c);
        Engine::Guard("OnDeactivate", c, [c] { c->OnDeactivate(); });
    }
    engine->Routines().StopAll(c);
    // A component that never had OnCreate gets no OnTeardown.
    if (c->awoken_) Engine::Guard("OnTeardown", c, [c] { c->OnTeardown(); });
    // Searched only now, because the hooks may have added or removed components and shifted
    // positions.
    auto it = std::find_if(owner->components_.begin(), owner->components_.end(),
                           [c](auto& p) { return p.get() == c; });
    if (it != owner->components_.end()) owner->components_.erase(it);
    // Stamped again after the removal, so anything cached while the hooks ran also counts as
    // stale.
    owner->structureChanged_ = ++structureStamp_;
}

// The order matters: mark the whole tree, deactivate it, run OnTeardown, unlink, then free. Hooks
// thus run while the tree is still linked to its owner.
void SceneObject::DestroyNow(SceneObject* obj) {
    if (!obj) return;
    Handle<SceneObject> self(obj);
    // With every object marked, UpdateLive can't bring any of them back to life, and Destroy on
    // one of them from a hook does nothing.
    obj->ForEachInTree([](SceneObject* o) { o->destroying_ = true; });
    obj->UpdateLive(false);
    // A hook can lead to the object being freed by a nested call, so each stage checks the handle
    // before going on.
    if (!self) return;
    obj->RunDestroyHooks();
    if (!self) return;
    // Unlinking first takes the object out of its owner's list before its destructor starts.
    auto owned = obj->DetachFromOwner();
    owned.reset();
    ++structureStamp_;
}

void SceneObject::RunDestroyHooks() {
    // The whole tree's components are gathered before any hook runs, since a hook may change the
    // tree during the walk.
    std::vector<Handle<Component>> list;
    ForEachInTree([&](SceneObject* o) {
        for (auto& c : o->components_) list.emplace_back(c.get());
    });
    auto* engine = Engine::Current();
    for (auto& h : list) {
        Component* c = h.Get();
        if (!c) continue;
        c->destroying_ = true;
        c->object_->structureChanged_ = ++structureStamp_;
        if (engine) engine->Routines().StopAll(c);
        if (c->awoken_) Engine::Guard("OnTeardown", c, [c] { c->OnTeardown(); });
    }
}

// Passes ownership to the caller, and dropping the result deletes the object. Null means that no
// owner held it. The live state is not updated here.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    std::unique_ptr<SceneObject> out;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
        if (it != siblings.end()) {
            out = std::move(*it);
            siblings.erase(it);
        }
        parent_ = nullptr;
    } else if (scene_) {
        out = scene_->ReleaseRoot(this);
        scene_ = nullptr;
    }
    return out;
}

void SceneObject::KeepAcrossScenes(SceneObject* obj) {
    if (!obj) return;
    SceneObject* root = obj->Root();
    if (root != obj) Log::Warning("KeepAcrossScenes on child '" + obj->name_ + "': keeping its root");
    auto& persistent = Engine::Current()->Scenes().Persistent();
    // Already kept: moving it again would only change its place among the roots.
    if (root->scene_ == &persistent) return;
    // No UpdateLive is needed, since a root's live state does not depend on which scene holds it.
    auto owned = root->DetachFromOwner();
    if (owned) persistent.AdoptRoot(std::move(owned));
}

// ---------------------------------------------------------------- hierarchy

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index].get();
}

// Also gives 0 for an object without an owner, so 0 alone does not prove that it is first in a
// list.
int SceneObject::IndexInParent() const {
    if (parent_) {
        auto& s = parent_->children_;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i].get() == this) return static_cast<int>(i);
    } else if (scene_) {
        auto& s = scene_->roots_;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

// The index is the place in the finished list. Moving A to 2 in A, B, C, D first leaves B, C, D
// and then gives B, C, A, D. Values out of range are clamped, so 99 means last here.
void SceneObject::MoveToIndex(int index) {
    auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!list) return;
    int from = IndexInParent();
    index = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == index) return;
    auto owned = std::move((*list)[from]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + index, std::move(owned));
}

void SceneObject::MoveToLast() {
    auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (list) MoveToIndex(static_cast<int>(list->size()) - 1);
}

// An object counts as below itself; SetParent relies on this to refuse making an object its own
// parent.
bool SceneObject::IsBelow(const SceneObject* ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPlace) {
    if (parent == parent_) return;
    if (parent && parent->IsBelow(this)) {
        Log::Error("SetParent: '" + name_ + "' cannot go under its own descendant '" + parent->name_ + "'");
        return;
    }
    // Read before detaching, because these values depend on the old chain of parents.
    Vec3 worldPos = Position();
    float worldRot = Rotation();
    Vec3 worldScale = WorldScale();
    Scene* scene = GetScene();
    auto owned = DetachFromOwner();
    if (!owned) return;
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(owned));
    } else {
        // An object that becomes a root stays in the scene it was in, which may be the persistent
        // one.
        Scene* target = scene ? scene : &Engine::Current()->Scenes().Active();
        target->AdoptRoot(std::move(owned));
    }
    structureChanged_ = ++structureStamp_;
    worldDirty_ = false;  // so that the call below marks the whole subtree
    TransformChanged();
    if (keepWorldPlace) {
        // The new parent is already linked, so these setters convert into its space. Only the z
        // angle is adjusted; the x and y angles keep their local values.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent ? parent->WorldScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 3 becomes a local 2. For a parent scale near
        // zero the world value is used undivided, which avoids infinities.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
        SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // Comes last because it may fire hooks, which then see the final parent and transform.
    UpdateLive(parent ? parent->live_ : true);
}

// Matches one name per level, starting with this object's children, and finds inactive objects
// too. It takes the first match and does not go back: with two children named A, "A/B" looks only
// under the first. "A/" gives the same as "A".
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part && !c->destroying_) {
                next = c.get();
                break;
            }
        cur = next;
    }
    // Still standing on this object means the path was empty, which counts as not found.
    return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

// ---------------------------------------------------------------- transform

Affine SceneObject::LocalMatrix() const {
    // Most objects never turn: cos(+-0) is 1 and sin(+-0) is the zero itself, without the calls.
    const auto cosOf = [](float rad) { return rad == 0 ? 1.0f : std::cos(rad); };
    float rad = localAngles_.z * math::kDeg2Rad;
    float cz = cosOf(rad), sz = rad == 0 ? rad : std::sin(rad);
    // Turning about x or y foreshortens the other axis (the coin flip turns about y).
    float sx = localScale_.x * cosOf(localAngles_.y * math::kDeg2Rad);
    float sy = localScale_.y * cosOf(localAngles_.x * math::kDeg2Rad);
    // The first pair is where the local x axis lands and the second the y axis. With scale 2 and a
    // quarter turn, (1, 0) lands on (0, 2), up to rounding.
    return {cz * sx, sz * sx, -sz * sy, cz * sy, localPosition_.x, localPosition_.y};
}

namespace {
// Shared by all objects and only counting up, so every recomputation gets a larger stamp than the
// one before.
std::uint64_t g_lastWorldStamp = 0;
}

void SceneObject::UpdateWorld() const {
    if (parent_) {
        // Only the direct parent is checked. This holds as long as a transform change marks the
        // whole subtree dirty, so that a clean parent implies clean ancestors.
        if (parent_->worldDirty_) parent_->UpdateWorld();
        world_ = parent_->world_ * LocalMatrix();
        worldZ_ = parent_->worldZ_ + localPosition_.z;
    } else {
        world_ = LocalMatrix();
        worldZ_ = localPosition_.z;
    }
    worldDirty_ = false;
    worldStamp_ = ++g_lastWorldStamp;
}

Affine SceneObject::WorldMatrix() const {
    if (worldDirty_) UpdateWorld();
    return world_;
}

Vec3 SceneObject::Position() const {
    if (!parent_) return localPosition_;
    if (worldDirty_) UpdateWorld();
    return {world_.tx, world_.ty, worldZ_};
}

// Under a parent at x = 10 with scale 2, world x = 14 becomes local x = 2. Depth is not scaled, so
// z is a plain difference.
void SceneObject::SetPosition(Vec3 p) {
    if (!parent_) {
        SetLocalPosition(p);
        return;
    }
    Vec2 local = parent_->WorldMatrix().Inverse().Apply(p.xy());
    SetLocalPosition({local.x, local.y, p.z - parent_->Position().z});
}

// Sums the z angles up to the root without wrapping: 200 under 200 gives 400.
float SceneObject::Rotation() const {
    float r = 0;
    for (const SceneObject* o = this; o; o = o->parent_) r += o->localAngles_.z;
    return r;
}

void SceneObject::SetRotation(float degrees) {
    Vec3 e = localAngles_;
    e.z = degrees - (parent_ ? parent_->Rotation() : 0.0f);
    SetLocalAngles(e);
}

// Multiplies the scales axis by axis and ignores rotation between the levels.
Vec3 SceneObject::WorldScale() const {
    Vec3 s = localScale_;
    for (const SceneObject* p = parent_; p; p = p->parent_)
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    return s;
}

// ---------------------------------------------------------------- messages and finding

void SceneObject::NotifyObject(std::string_view name, const std::any& arg) {
    // Tested once per object: if a handler switches the object off, its remaining components still
    // get the message.
    if (!live_) return;
    std::vector<Handle<Component>> list;
    for (auto& c : components_) list.emplace_back(c.get());
    for (auto& h : list)
        if (Component* c = h.Get(); c && !c->destroying_) c->HandleMessage(name, arg);
}

void SceneObject::NotifyTree(std::string_view name, const std::any& arg) {
    // The tree is listed before the first message, so objects created by a handler do not receive
    // it. One switched off by then is skipped in NotifyObject.
    std::vector<Handle<SceneObject>> tree;
    ForEachInTree([&](SceneObject* o) { tree.emplace_back(o); });
    for (auto& h : tree)
        if (SceneObject* o = h.Get()) o->NotifyObject(name, arg);
}

std::vector<SceneObject*> SceneObject::AllRoots() {
    auto* engine = Engine::Current();
    return engine ? engine->Scenes().AllRoots() : std::vector<SceneObject*>{};
}

SceneObject* SceneObject::FindByName(std::string_view nameOrPath, bool includeInactive) {
    auto slash = nameOrPath.find('/');
    // With a slash the first part must name a root; without one, objects at any depth are
    // considered.
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto* root : AllRoots())
            if (root->name_ == first && (includeInactive || root->live_)) {
                SceneObject* found = root->Find(nameOrPath.substr(slash + 1));
                // Find also returns inactive objects, so the result is tested here. On a miss the
                // search goes on to the next root of the same name.
                if (found && (includeInactive || found->live_)) return found;
            }
        return nullptr;
    }
    SceneObject* found = nullptr;
    for (auto* root : AllRoots()) {
        root->ForEachInTree([&](SceneObject* o) {
            // The visitor can't stop the walk, so the test on found keeps the first match.
            if (!found && o->name_ == nameOrPath && !o->destroying_ && (includeInactive || o->live_))
                found = o;
        });
        if (found) break;
    }
    return found;
}

SceneObject* SceneObject::FindTagged(std::string_view tag) {
    // Lists every live match and takes the first, so the active scene comes before the persistent
    // one.
    auto all = FindAllTagged(tag, false);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> SceneObject::FindAllTagged(std::string_view tag, bool includeInactive) {
    std::vector<SceneObject*> out;
    for (auto* root : AllRoots())
        root->ForEachInTree([&](SceneObject* o) {
            if (o->tag_ == tag && !o->destroying_ && (includeInactive || o->live_)) out.push_back(o);
        });
    return out;
}

SceneObject* SceneObject::FindByInstanceId(int id) {
    auto* engine = Engine::Current();
    return engine ? engine->FindByInstanceId(id) : nullptr;
}

}  // namespace engine

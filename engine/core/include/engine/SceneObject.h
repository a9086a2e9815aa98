#pragma once
// Scene objects: a named node with a transform, owned components and owned, ordered children.
// Everything outside the tree holds Handle<SceneObject>, which reads as null after a destroy.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class Scene;

// 2D affine transform: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine Inverse() const;
};

// Told each time an object's own live flag changes, before its components hear of it. An object
// has at most one; the object pool keeps its list of free copies by it.
class LiveFlagWatcher {
public:
    virtual void LiveFlagChanged(SceneObject& obj) = 0;

protected:
    ~LiveFlagWatcher() = default;
};

// Told when a watched object's layer changes and when its world transform goes stale (its own
// move or a parent's). A stale transform tells once: the next change tells again only after the
// transform was read (Position, WorldMatrix, TransformStamp...). An object has at most one; the
// physics service keeps its colliders in step by it.
class PlaceWatcher {
public:
    enum class Change { Transform, Layer };
    virtual void PlaceChanged(SceneObject& obj, Change change) = 0;

protected:
    ~PlaceWatcher() = default;
};

class SceneObject : public Tracked {
public:
    // Creates an object in the active scene, or under `parent`. The scene or the parent owns it.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
    // Deferred to the end of the frame: hooks stay consistent while a frame runs.
    static void Destroy(SceneObject* obj);
    static void Destroy(Component* component);
    static void DestroyNow(SceneObject* obj);
    // Keeps a root object (and its children) across scene loads.
    static void KeepAcrossScenes(SceneObject* obj);

    ~SceneObject() override;

    // --- identity
    int InstanceId() const { return instanceId_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    int Layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer == layer_) return;
        layer_ = layer;
        if (placeWatcher_) placeWatcher_->PlaceChanged(*this, PlaceWatcher::Change::Layer);
    }
    bool IsDestroying() const { return destroying_; }
    Scene* GetScene() const;

    // --- activity
    bool IsLiveSelf() const { return liveSelf_; }
    bool IsLive() const { return live_; }
    void SetLive(bool active);
    // The watcher outlives its watching or clears it first; null to stop.
    void SetLiveFlagWatcher(LiveFlagWatcher* watcher) { liveFlagWatcher_ = watcher; }
    // The watcher outlives its watching or clears it first; null to stop.
    PlaceWatcher* GetPlaceWatcher() const { return placeWatcher_; }
    void SetPlaceWatcher(PlaceWatcher* watcher) { placeWatcher_ = watcher; }

    // --- hierarchy
    SceneObject* Parent() const { return parent_; }
    SceneObject* Root();
    void SetParent(SceneObject* parent, bool keepWorldPlace = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    SceneObject* GetChild(int index) const;
    int IndexInParent() const;
    void MoveToIndex(int index);
    void MoveToFirst() { MoveToIndex(0); }
    void MoveToLast();
    bool IsBelow(const SceneObject* ancestor) const;
    // Child by name or by path "a/b/c" below this object; inactive children included.
    SceneObject* Find(std::string_view path) const;
    // Visits this object and all descendants, depth first in sibling order.
    template <class F>
    void ForEachInTree(F&& f);

    // --- transform (degrees; z rotation turns in the plane, x and y rotations foreshorten)
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        if (p == localPosition_) return;
        localPosition_ = p;
        TransformChanged();
    }
    Vec3 LocalAngles() const { return localAngles_; }
    void SetLocalAngles(Vec3 e) {
        if (e == localAngles_) return;
        localAngles_ = e;
        TransformChanged();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        if (s == localScale_) return;
        localScale_ = s;
        TransformChanged();
    }
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    float Rotation() const;  // world z angle
    void SetRotation(float degrees);
    Vec3 WorldScale() const;
    Vec3 Angles() const { return {localAngles_.x, localAngles_.y, Rotation()}; }
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    // Changes whenever this object's place in the world changes (its own or a parent's move);
    // equal stamps mean the same world transform. Never 0.
    std::uint64_t TransformStamp() const {
        if (worldDirty_) UpdateWorld();
        return worldStamp_;
    }
    // Changes whenever any object gains or loses a component or a parent: what a component
    // looked up on its object or up its parents may have changed.
    static std::uint64_t StructureStamp() { return structureStamp_; }
    // Whether this object or a parent gained or lost a component or a parent after `stamp` (a
    // value of StructureStamp()): if not, what was looked up on it or up its parents then stands.
    bool StructureChangedSince(std::uint64_t stamp) const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (o->structureChanged_ > stamp) return true;
        return false;
    }
    Vec2 LocalToWorld(Vec2 local) const { return WorldMatrix().Apply(local); }
    Vec2 WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
    // Shorthands the tween helpers bind to.
    Vec3 GetPosition() const { return Position(); }
    Vec3 GetLocalPosition() const { return localPosition_; }
    Vec3 GetLocalScale() const { return localScale_; }
    Vec3 GetLocalAngles() const { return localAngles_; }
    Vec3 GetAngles() const { return Angles(); }
    void SetAngles(Vec3 e) {
        localAngles_.x = e.x;
        localAngles_.y = e.y;
        SetRotation(e.z);
    }

    // --- components
    template <class T, class... Args>
    T* Attach(Args&&... args);
    template <class T>
    T* Attached() const;
    template <class T>
    std::vector<T*> AllAttached() const;
    template <class T>
    T* AttachedBelow(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> AllAttachedBelow(bool includeInactive = false) const;
    template <class T>
    T* AttachedAbove() const;
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    Component* AttachedAt(int i) const { return components_[i].get(); }

    // --- messages: handlers that components registered; no receiver is not an error.
    void NotifyObject(std::string_view name, const std::any& arg = {});
    void NotifyTree(std::string_view name, const std::any& arg = {});

    // --- finding across the loaded scenes
    static SceneObject* FindByName(std::string_view nameOrPath, bool includeInactive = false);
    static SceneObject* FindTagged(std::string_view tag);
    static std::vector<SceneObject*> FindAllTagged(std::string_view tag, bool includeInactive = false);
    static SceneObject* FindByInstanceId(int id);
    template <class T>
    static T* FindFirstOfKind(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindAllOfKind(bool includeInactive = false);

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    explicit SceneObject(std::string name);
    Component* AttachComponent(std::unique_ptr<Component> c);
    void UpdateLive(bool parentActive);
    void ActivateComponents();
    void DeactivateComponents();
    void RunDestroyHooks();
    std::unique_ptr<SceneObject> DetachFromOwner();
    static std::vector<SceneObject*> AllRoots();
    // The world transform is kept and worked out again only after a change to this object or a
    // parent: a dirty object's children are all dirty too.
    void TransformChanged() {
        if (worldDirty_) return;
        worldDirty_ = true;
        if (placeWatcher_) placeWatcher_->PlaceChanged(*this, PlaceWatcher::Change::Transform);
        for (auto& c : children_) c->TransformChanged();
    }
    void UpdateWorld() const;

    int instanceId_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool liveSelf_ = true;
    bool live_ = false;
    bool destroying_ = false;
    LiveFlagWatcher* liveFlagWatcher_ = nullptr;
    PlaceWatcher* placeWatcher_ = nullptr;
    Scene* scene_ = nullptr;  // the owning scene of a root; children ask their root
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{};
    Vec3 localAngles_{};
    Vec3 localScale_{1, 1, 1};
    mutable Affine world_;
    mutable float worldZ_ = 0;
    mutable std::uint64_t worldStamp_ = 0;
    mutable bool worldDirty_ = true;
    std::uint64_t structureChanged_ = 0;  // StructureStamp() at this object's own last change
    static inline std::uint64_t structureStamp_ = 1;
};

// ---------------------------------------------------------------- templates

template <class T, class... Args>
T* SceneObject::Attach(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

template <class T>
T* SceneObject::Attached() const {
    for (auto& c : components_)
        if (!c->destroying_) {
            // A final class has no subclasses: its components are those of exactly its type,
            // told by a compare of type names rather than a walk of the class tree.
            if constexpr (std::is_final_v<T>) {
                const Component& component = *c;
                if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::AllAttached() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroying_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F>
void SceneObject::ForEachInTree(F&& f) {
    f(this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInTree(f);
}

template <class T>
T* SceneObject::AttachedBelow(bool includeInactive) const {
    if (!includeInactive && !live_) return nullptr;
    if (auto* t = Attached<T>()) return t;
    for (auto& child : children_)
        if (auto* t = child->AttachedBelow<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::AllAttachedBelow(bool includeInactive) const {
    std::vector<T*> out;
    auto* self = const_cast<SceneObject*>(this);
    self->ForEachInTree([&](SceneObject* o) {
        if (!includeInactive && !o->live_) return;
        for (auto* t : o->AllAttached<T>()) out.push_back(t);
    });
    return out;
}

template <class T>
T* SceneObject::AttachedAbove() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->Attached<T>()) return t;
    return nullptr;
}

template <class T>
T* SceneObject::FindFirstOfKind(bool includeInactive) {
    for (auto* root : AllRoots())
        if (auto* t = root->AttachedBelow<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::FindAllOfKind(bool includeInactive) {
    std::vector<T*> out;
    for (auto* root : AllRoots())
        for (auto* t : root->AllAttachedBelow<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* Component::Attached() const {
    return object_->Attached<T>();
}
template <class T>
T* Component::AttachedBelow(bool includeInactive) const {
    return object_->AttachedBelow<T>(includeInactive);
}
template <class T>
T* Component::AttachedAbove() const {
    return object_->AttachedAbove<T>();
}

}  // namespace engine

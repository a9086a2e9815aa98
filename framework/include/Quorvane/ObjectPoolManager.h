#pragma once
// The pool of the play field's short-lived objects: copies of named engine templates
// (Engine::ObjectTemplates()), handed out switched on and given back by switching them off.
// Pooled objects are deactivated, never destroyed; a copy whose own live flag is off is free.
#include <string>
#include <unordered_map>
#include <vector>

#include "Quorvane/FreeSlots.h"
#include "Quorvane/Singleton.h"
#include "engine/Routine.h"

namespace Quorvane {

// A copy's own live flag reaches the pool through the engine's active-flag watcher, so taking
// the oldest free copy and giving one back cost the same whatever the number of copies.
class ObjectPoolManager : public Zozid::Singleton<ObjectPoolManager>, private engine::LiveFlagWatcher {
public:
    ObjectPoolManager() = default;
    ~ObjectPoolManager() override;
    // The template names of the scene data; registered when the pool wakes.
    explicit ObjectPoolManager(std::vector<std::string> templateNames) : objects(std::move(templateNames)) {}

    // Registers one more template by name (it must be a registered engine template).
    void AddTemplate(const std::string& name);

    using engine::Component::GetObject;  // the pool's own scene object
    // A free copy, or a new one, switched on. Null (and an error line) for an unknown name.
    engine::SceneObject* GetObject(const std::string& name);
    template <class T>
    T* GetObject(const std::string& name);
    // Switches the object off; nothing else.
    static void Release(engine::SceneObject* obj);
    // Makes `count` switched-off copies: 11 in this call, then up to 10 more at each end of frame.
    void PreLoad(const std::string& name, int count);

    // Copies made so far of a template (free and in use).
    std::size_t CopyCount(const std::string& name) const;
    std::size_t FreeCount(const std::string& name) const;

    void OnCreate() override;

    std::vector<std::string> objects;

private:
    // Every copy of one template in the order made; the free ones by their place in that order.
    struct Copies {
        std::vector<engine::Handle<engine::SceneObject>> list;
        FreeSlots free;
    };
    struct Place {
        Copies* copies;
        std::size_t index;
    };
    engine::SceneObject* MakeCopy(const std::string& name);
    engine::Routine PreLoadRoutine(std::string name, int count);
    void LiveFlagChanged(engine::SceneObject& obj) override;
    std::unordered_map<std::string, std::string> dicObjects;  // template name -> engine template name
    std::unordered_map<std::string, Copies> pool;
    std::unordered_map<int, Place> places;  // a copy's instance id -> where it is kept
};

// Gives its own object back to the pool `removeTime` seconds of game time after it was switched on.
class ObjectRemoveTimer : public engine::Component {
public:
    ObjectRemoveTimer() = default;
    explicit ObjectRemoveTimer(float seconds) : removeTime(seconds) {}
    float removeTime = 2.0f;
    void OnActivate() override;

private:
    engine::Routine WaitAndRelease();
};

template <class T>
T* ObjectPoolManager::GetObject(const std::string& name) {
    engine::SceneObject* obj = GetObject(name);
    if (!obj) return nullptr;
    T* c = obj->Attached<T>();
    if (!c) engine::Log::Error(name + " Component is NULL!");
    return c;
}

}  // namespace Quorvane

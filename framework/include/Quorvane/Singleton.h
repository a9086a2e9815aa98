#pragma once
// Three bases that give a type exactly one live instance, reached through a static Instance():
//
//   Singleton<T>           a plain object, made on first read, never gone
//   SingletonComponent<T>  a scene component: the scene's one, else a temporary object is made;
//                          after it is gone the next read finds or makes a new one
//   Zozid::Singleton<T>    a scene component behind a lock: the scene's one, else one is made; once a
//                          T was destroyed, none for the rest of the process (engine), except that
//                          a T that went with its unloaded scene comes back with the next scene
//
// Derived components that override OnCreate or OnTeardown must call the base's.
// Each T has its own static state (static data members, not function-local statics).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace Quorvane {

// The type's full name with "." between namespaces, for log lines ("Quorvane.Vrel.SpriteManager").
std::string DottedTypeName(const std::type_info& type);

// Singleton statics outlive an engine; a new engine in the same process (tests) clears them here.
void ResetSingletonsForNewEngine();
void RegisterSingletonReset(std::function<void()> reset);

template <class T>
class Singleton {
public:
    static T* Instance() {
        if (!instance) instance = std::make_unique<T>();
        return instance.get();
    }

protected:
    Singleton() = default;

private:
    inline static std::unique_ptr<T> instance;
};

template <class T>
class SingletonComponent : public engine::Component {
public:
    static T* Instance() {
        if (T* live = instance.Get()) return live;
        instance = engine::Handle<T>(engine::SceneObject::FindFirstOfKind<T>());
        if (T* found = instance.Get()) return found;
        const std::string name = DottedTypeName(typeid(T));
        engine::Log::Warning("No instance of " + name + ", a temporary one is created.");
        engine::SceneObject* obj = engine::SceneObject::Create("Temp Instance of " + name);
        T* made = obj ? obj->Attach<T>() : nullptr;  // wakes at once and becomes the instance
        if (!made) {
            engine::Log::Error("Problem during the creation of " + name);
            return nullptr;
        }
        instance = engine::Handle<T>(made);
        return made;
    }

    bool IsValid() { return Instance() == static_cast<T*>(this); }
    void Idle() {}
    virtual void Init() {}

    void OnCreate() override {
        T* live = instance.Get();
        if (live && live != static_cast<T*>(this)) {
            engine::Log::Error("Another instance of " + DottedTypeName(typeid(T)) + " exists already on '" +
                               live->Name() + "': the component on '" + Name() + "' removes itself.");
            engine::SceneObject::Destroy(this);
            return;
        }
        instance = engine::Handle<T>(static_cast<T*>(this));
        Init();
    }
    void OnShutdown() override { instance.Reset(); }

private:
    inline static engine::Handle<T> instance;
};

namespace Zozid {

template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        const std::string name = DottedTypeName(typeid(T));
        if (applicationIsQuitting.load() && !ComesBackWithTheNextScene()) {
            engine::Log::Warning(
                "[SINGLETON] Instance '" + name +
                "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard lock(_lock);
        RegisterResetOnce();
        if (T* live = _instance.Get()) return live;
        auto found = engine::SceneObject::FindAllOfKind<T>();
        if (found.size() > 1) {
            engine::Log::Error(
                "[SINGLETON] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening "
                "the scene might fix it.");
            _instance = engine::Handle<T>(found.front());
            return found.front();
        }
        if (found.empty()) {
            engine::SceneObject* obj = engine::SceneObject::Create("[SINGLETON] " + name);
            if (!obj) return nullptr;
            _instance = engine::Handle<T>(obj->Attach<T>());
            engine::Log::Info("[SINGLETON] An instance of " + name + " is needed in the scene, so '" +
                              obj->Name() + "' was created.");
        } else {
            _instance = engine::Handle<T>(found.front());
            engine::Log::Info("[SINGLETON] Using instance already created: " + found.front()->Name());
        }
        return _instance.Get();
    }

    // True once a T was destroyed; Instance then gives none.
    static bool IsQuitting() { return applicationIsQuitting.load(); }

    void OnTeardown() override {
        RegisterResetOnce();
        leftWithItsScene.store(LeavesWithItsScene());
        applicationIsQuitting.store(true);
    }

private:
    // Unloading a scene destroys its objects after the next scene took its place, so a T whose
    // scene is neither the active one nor the kept one went with a scene change, not a quit.
    bool LeavesWithItsScene() const {
        auto* eng = engine::Engine::Current();
        const engine::SceneObject* obj = GetObject();
        const engine::Scene* scene = obj ? obj->GetScene() : nullptr;
        return eng && !eng->QuitRequested() && scene && scene != &eng->Scenes().Active() &&
               scene != &eng->Scenes().Persistent();
    }
    // The next scene builds its T again (or asks for one) once it has begun; while the old scene's
    // objects still go, the new scene is empty and nothing is made.
    static bool ComesBackWithTheNextScene() {
        if (!leftWithItsScene.load()) return false;
        auto* eng = engine::Engine::Current();
        if (!eng || eng->QuitRequested() || eng->Scenes().Active().RootObjects().empty()) return false;
        leftWithItsScene.store(false);
        applicationIsQuitting.store(false);
        return true;
    }
    static void RegisterResetOnce() {
        if (resetRegistered) return;
        resetRegistered = true;
        RegisterSingletonReset([] {
            applicationIsQuitting.store(false);
            leftWithItsScene.store(false);
            std::lock_guard lock(_lock);
            _instance.Reset();
        });
    }
    inline static std::mutex _lock;
    inline static engine::Handle<T> _instance;
    inline static std::atomic<bool> applicationIsQuitting{false};
    inline static std::atomic<bool> leftWithItsScene{false};
    inline static bool resetRegistered = false;
};

}  // namespace Zozid
}  // namespace Quorvane

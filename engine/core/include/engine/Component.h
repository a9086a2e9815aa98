#pragma once
// Components: behaviour attached to a scene object. The object owns its components.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class SceneObject;
class Engine;

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override;

    SceneObject* GetObject() const { return object_; }
    const std::string& Name() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Called per body and collider every physics step: kept inline through the owner's live flag.
    bool IsLiveAndEnabled() const { return enabled_ && !destroying_ && ownerLive_ && *ownerLive_; }

    template <class T>
    T* Attached() const;
    template <class T>
    T* AttachedBelow(bool includeInactive = false) const;
    template <class T>
    T* AttachedAbove() const;

    // Routines owned by this component. Starting one on an inactive object logs an error and runs nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Message handlers this component answers (SceneObject::NotifyObject / NotifyTree).
    void RegisterMessage(std::string name, std::function<void(const std::any&)> handler);
    bool HandleMessage(std::string_view name, const std::any& arg);

    // Readable type name for logs and the automation agent.
    std::string TypeName() const;
    static std::string TypeNameOf(const std::type_info& type);

    // Hooks, in the engine's frame order. Exceptions thrown out of any hook are caught and logged.
    // The engine calls the per-frame hooks only on components that override them: the empty
    // ones here note that they ran, and the component leaves that hook's list (so an override
    // never calls these).
    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void Start() {}
    virtual void OnFixedStep() { lacks_ |= kLacksFixedUpdate; }
    virtual void Update() { lacks_ |= kLacksUpdate; }
    virtual void AfterUpdate() { lacks_ |= kLacksLateUpdate; }
    virtual void OnDeactivate() {}
    virtual void OnPauseChange(bool /*paused*/) {}
    virtual void OnShutdown() {}
    virtual void OnTeardown() {}

    // What a camera's walk does with this component, known without a cast per component and frame.
    enum class DrawRole : std::uint8_t { None, Renderer, Group };
    DrawRole GetDrawRole() const { return drawRole_; }
    bool IsDestroying() const { return destroying_; }

    // Whether this component also takes contacts (the physics' handler interface), remembered
    // after the first cast: the physics asks it of every component of an object at every contact,
    // and a component's type never changes.
    enum class ContactRole : std::uint8_t { Unknown, None, Handler };
    ContactRole GetContactRole() const { return contactRole_; }
    void SetContactRole(ContactRole role) const { contactRole_ = role; }

protected:
    explicit Component(DrawRole role) : drawRole_(role) {}

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    const bool* ownerLive_ = nullptr;  // object_'s live flag; the object owns this component
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnActivate ran and OnDeactivate not yet
    bool destroying_ = false;
    int activeIndex_ = -1;            // slot in the engine's list of active components
    std::uint32_t activeSerial_ = 0;  // counts registrations: older entries in the hook lists are stale
    static constexpr std::uint8_t kLacksUpdate = 1, kLacksLateUpdate = 2, kLacksFixedUpdate = 4;
    std::uint8_t lacks_ = 0;  // per-frame hooks found not overridden
    DrawRole drawRole_ = DrawRole::None;
    mutable ContactRole contactRole_ = ContactRole::Unknown;
    std::vector<std::pair<std::string, std::function<void(const std::any&)>>> messages_;
};

}  // namespace engine

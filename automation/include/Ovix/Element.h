#pragma once
// Elements: what a test driver addresses. An element is one component of a scene object, or the
// object's transform (the scene object itself). It is held by weak handles: an element whose
// object or component has been destroyed reads as gone and fails the request that uses it.
//
// Ids: "<Sticky id>:<class>" for objects with a Sticky, else a decimal instance id (objects'
// from the engine, components' handed out by the agent from the same counter).
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace Ovix {

struct ElementRef {
    engine::Handle<engine::SceneObject> object;
    engine::Handle<engine::Component> component;  // none: the object's transform

    static ElementRef Transform(engine::SceneObject* obj) { return {obj, nullptr}; }
    static ElementRef Of(engine::Component* c) { return {c ? c->GetObject() : nullptr, c}; }
    bool IsTransform() const { return !component; }
    // The live object; throws when the element has been destroyed.
    engine::SceneObject& Object() const;
    // The live component, or none for a transform element; throws when destroyed.
    engine::Component* Component() const;
    bool IsLive() const;
};

// Parts of an id or a find selector.
struct ElementId {
    static std::optional<std::string> ObjectPart(std::string_view id);
    static std::string ComponentPart(std::string_view id);
    static bool HasComponentPart(std::string_view id) { return id.find(':') != std::string_view::npos; }
    static bool IsSticky(std::string_view id) { return id.find('-') != std::string_view::npos; }
};

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Element functions. Each throws std::runtime_error when the element is gone.
struct Element {
    static std::string ReflectProperty(const ElementRef& e, const std::string& name);
    static std::string ReflectMethod0(const ElementRef& e, const std::string& name);
    static std::string ConstructXPath(const ElementRef& e);
    // Screen pixels, origin top left.
    static ScreenRect ConstructScreenRect(const ElementRef& e);
    static std::string GetName(const ElementRef& e);
    static std::string GetClassName(const ElementRef& e);
    static bool DetermineDisplayed(const ElementRef& e);
    static bool GetEnabled(const ElementRef& e);
    static bool GetSelected(const ElementRef& e);
    // The agent's instance id of a component (handed out on first use).
    static int ComponentInstanceId(const engine::Component* c);
    static engine::Component* ComponentByInstanceId(int id);
};

// Gives its object a persistent id.
// Marks a field that the scene editor keeps with a Sticky; it has no behaviour of its own.
struct StickyAttribute {};

class Sticky : public engine::Component {
public:
    std::string Id() const;
    std::string Path();
    void CalculatePath();
    std::string Name();
    void CalculateName();
    void GenerateUId();
    // Scene data made in the editor: a stored GUID, not marked unsafe.
    void SetStoredGuid(std::string guid);
    const std::string& Guid() const { return m_sUniqueGuid; }

    void Start() override;

private:
    std::string m_sUniqueGuid;
    bool m_bUnsafe = true;
    std::string m_sPath;
    std::string m_sName;
};

// The object's component of type T, added first when it has none.
struct Extensions {
    template <class T>
    static T* EnsureComponent(engine::SceneObject& obj) {
        if (auto* t = obj.Attached<T>()) return t;
        return obj.Attach<T>();
    }
};

}  // namespace Ovix

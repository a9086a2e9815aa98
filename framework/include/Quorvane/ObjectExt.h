#pragma once
// By-name access to the properties and fields of registered types (Quorvane/Reflection.h), and a
// loop over any registered sequence. Names match exactly, case included. A name the type does not
// have, or a value of another type, is the caller's mistake and raises ReflectionError; an
// unregistered type has no members.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Quorvane/Reflection.h"

namespace Quorvane {

class ObjectExt {
public:
    // The property's value; nothing when the value is empty.
    template <class V, class T>
    static std::optional<V> GetPropValue(T& object, std::string_view name) {
        std::any v = GetPropValue(ObjectRef::Of(object), name);
        if (!v.has_value()) return std::nullopt;
        return AnyAs<V>(v, std::string(name));
    }
    template <class T>
    static void SetPropValue(T& object, std::string_view name, std::any value) {
        SetPropValue(ObjectRef::Of(object), name, value);
    }
    template <class T>
    static void SetPropValue(T& object, std::string_view name, const char* value) {
        SetPropValue(ObjectRef::Of(object), name, std::any(std::string(value)));
    }
    // Any instance field, public or not.
    template <class T>
    static void SetFieldValue(T& object, std::string_view name, std::any value) {
        SetFieldValue(ObjectRef::Of(object), name, value);
    }
    template <class T>
    static void SetFieldValue(T& object, std::string_view name, const char* value) {
        SetFieldValue(ObjectRef::Of(object), name, std::any(std::string(value)));
    }
    template <class V, class T>
    static std::optional<V> GetFieldValue(T& object, std::string_view name) {
        std::any v = GetFieldValue(ObjectRef::Of(object), name);
        if (!v.has_value()) return std::nullopt;
        return AnyAs<V>(v, std::string(name));
    }
    template <class T>
    static bool HasProperty(T& object, std::string_view name) {
        return HasProperty(ObjectRef::Of(object), name);
    }

    // The same on a reference already made.
    static std::any GetPropValue(const ObjectRef& object, std::string_view name);
    static void SetPropValue(const ObjectRef& object, std::string_view name, const std::any& value);
    static std::any GetFieldValue(const ObjectRef& object, std::string_view name);
    static void SetFieldValue(const ObjectRef& object, std::string_view name, const std::any& value);
    static bool HasProperty(const ObjectRef& object, std::string_view name);
    static bool HasField(const ObjectRef& object, std::string_view name);
};

class AotSafe {
public:
    // The action once per element in order, each as an E (an element of another type raises
    // ReflectionError). No sequence (a null pointer): nothing. A type without a sequence interface
    // raises std::invalid_argument.
    template <class E, class T>
    static void ForEach(T* enumerable, const std::function<void(E)>& action) {
        if (!enumerable) return;
        ForEach(ObjectRef::Of(*enumerable),
                [&](const std::any& element) { action(AnyAs<std::decay_t<E>>(element, "element")); });
    }
    template <class E, class T, class F>
    static void ForEach(T* enumerable, F action) {
        ForEach<E, T>(enumerable, std::function<void(E)>(std::move(action)));
    }
    static void ForEach(const ObjectRef& enumerable, const std::function<void(const std::any&)>& action);
};

}  // namespace Quorvane

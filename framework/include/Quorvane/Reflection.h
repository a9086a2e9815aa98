#pragma once
// The program's one reflection: an explicit registry of types with the properties, fields,
// zero-argument methods and sequence view that code may reach by name. A type is reachable only
// when someone registered it; nothing is discovered. Values travel as std::any holding the member's
// own type (an empty std::any is "nothing").
//
//   TypeBuilder<Player>("Player", "Game.Player")
//       .Property("Level", [](const Player& p) { return p.level; }, [](Player& p, int v) { p.level = v; })
//       .Field("coins", &Player::coins)          // non-public fields are registered by the class itself
//       .Register();
//   ObjectRef ref = ObjectRef::Of(player);      // then ObjectExt / AotSafe, or Reflection::Describe
//
// Registration happens at start-up on the main thread (or before the first lookup); lookups may come
// from any thread once it is done.
#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace Quorvane {

// A name that the object's type does not have, or a value of another type: the caller's mistake.
class ReflectionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One element after another; `release` runs when the enumeration ends, also on an error.
class Enumerator {
public:
    Enumerator() = default;
    Enumerator(std::function<bool(std::any&)> next, std::function<void()> release)
        : next_(std::move(next)), release_(std::move(release)) {}
    Enumerator(Enumerator&& o) noexcept
        : next_(std::move(o.next_)), release_(std::exchange(o.release_, {})) {}
    Enumerator& operator=(Enumerator&&) = delete;
    Enumerator(const Enumerator&) = delete;
    ~Enumerator() {
        if (release_) release_();
    }
    explicit operator bool() const { return static_cast<bool>(next_); }
    // False once every element was given.
    bool MoveNext(std::any& current) { return next_ && next_(current); }

private:
    std::function<bool(std::any&)> next_;
    std::function<void()> release_;
};

// The value inside `v` as a V; a value of another type raises ReflectionError naming the member.
template <class V>
V AnyAs(const std::any& v, const std::string& member) {
    if (const V* p = std::any_cast<V>(&v)) return *p;
    throw ReflectionError("a value of another type for \"" + member + "\"");
}

struct TypeInfo {
    struct Member {
        std::string name;
        std::type_index valueType = typeid(void);
        bool isPublic = true;
        std::function<std::any(const void*)> get;
        std::function<void(void*, const std::any&)> set;  // empty: read-only
    };
    struct Method {
        std::string name;
        std::function<std::any(void*)> call;  // an empty result: the method gives nothing
    };
    // The type's sequence interface: its name and its enumerating operation.
    struct Sequence {
        std::string interfaceName = "IEnumerable";
        std::string methodName = "GetEnumerator";
        std::function<Enumerator(const void*)> getEnumerator;
    };

    std::string name;      // without namespace ("Button")
    std::string fullName;  // with it ("engine.ui.Button")
    std::type_index type = typeid(void);
    std::vector<Member> properties;
    std::vector<Member> fields;  // instance fields, public and not
    std::vector<Method> methods0;
    std::vector<Sequence> interfaces;
    // Components only: the object as this type when it is one (dynamic_cast), else null.
    std::function<void*(engine::Component*)> fromComponent;
    // The registered base type, and how to reach the base part of an object of this type.
    std::type_index baseType = typeid(void);
    std::function<void*(void*)> toBase;
    // A default-made value of the type (empty when it cannot be made), and its address inside one.
    std::function<std::any()> make;
    std::function<void*(std::any&)> addressIn;

    const Member* FindProperty(std::string_view n) const;
    const Member* FindField(std::string_view n) const;
    const Method* FindMethod0(std::string_view n) const;
};

// A reference to an object whose type may be registered: its address as its most-derived type.
struct ObjectRef {
    void* ptr = nullptr;
    std::type_index type = typeid(void);
    engine::Component* component = nullptr;  // set for components: registered bases are found too

    template <class T>
    static ObjectRef Of(T& object) {
        ObjectRef r;
        if constexpr (std::is_polymorphic_v<T>) {
            r.ptr = const_cast<void*>(dynamic_cast<const void*>(&object));
            r.type = typeid(object);
            if constexpr (std::is_base_of_v<engine::Component, T>)
                r.component = const_cast<engine::Component*>(static_cast<const engine::Component*>(&object));
        } else {
            r.ptr = const_cast<std::remove_const_t<T>*>(&object);
            r.type = typeid(T);
        }
        return r;
    }
    static ObjectRef Of(engine::Component* c) { return c ? Of(*c) : ObjectRef{}; }
    explicit operator bool() const { return ptr != nullptr; }
};

class Reflection {
public:
    // Adds a type, or replaces the one registered for the same C++ type.
    static void Register(TypeInfo info);
    static const TypeInfo* Find(std::type_index type);
    // By short or full name.
    static const TypeInfo* FindByName(std::string_view name);
    // Every registered type, in registration order (a snapshot).
    static std::vector<std::shared_ptr<const TypeInfo>> Types();

    // The registered types that describe the object, most specific first, each with the object's
    // address as that type: its own type, its registered bases, then (components) every other
    // registered type it is an instance of, in registration order.
    struct View {
        const TypeInfo* info;
        void* self;
    };
    static std::vector<View> Describe(const ObjectRef& object);
};

// Builds and registers the description of T.
template <class T>
class TypeBuilder {
public:
    TypeBuilder(std::string name, std::string fullName) {
        info_.name = std::move(name);
        info_.fullName = std::move(fullName);
        info_.type = typeid(T);
        if constexpr (std::is_base_of_v<engine::Component, T>)
            info_.fromComponent = [](engine::Component* c) -> void* {
                return c ? dynamic_cast<T*>(c) : nullptr;
            };
        if constexpr (std::is_default_constructible_v<T> && std::is_copy_constructible_v<T>)
            info_.make = [] { return std::any(T{}); };
        if constexpr (std::is_copy_constructible_v<T>)
            info_.addressIn = [](std::any& a) -> void* { return std::any_cast<T>(&a); };
    }

    // get: (const T&) -> V; set: (T&, V).
    template <class G>
    TypeBuilder& Property(std::string name, G get) {
        info_.properties.push_back(MakeGetter(std::move(name), std::move(get)));
        return *this;
    }
    template <class G, class S>
    TypeBuilder& Property(std::string name, G get, S set) {
        using V = std::decay_t<std::invoke_result_t<G, const T&>>;
        auto m = MakeGetter(std::move(name), std::move(get));
        m.set = [set, n = m.name](void* self, const std::any& v) {
            set(*static_cast<T*>(self), AnyAs<V>(v, n));
        };
        info_.properties.push_back(std::move(m));
        return *this;
    }
    template <class V>
    TypeBuilder& Field(std::string name, V T::*member, bool isPublic = true) {
        TypeInfo::Member m;
        m.name = std::move(name);
        m.valueType = typeid(V);
        m.isPublic = isPublic;
        m.get = [member](const void* self) { return std::any(static_cast<const T*>(self)->*member); };
        m.set = [member, n = m.name](void* self, const std::any& v) {
            static_cast<T*>(self)->*member = AnyAs<V>(v, n);
        };
        info_.fields.push_back(std::move(m));
        return *this;
    }
    // f: (T&) -> anything, or void.
    template <class F>
    TypeBuilder& Method0(std::string name, F f) {
        info_.methods0.push_back({std::move(name), [f](void* self) -> std::any {
                                      if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
                                          f(*static_cast<T*>(self));
                                          return {};
                                      } else {
                                          return std::any(f(*static_cast<T*>(self)));
                                      }
                                  }});
        return *this;
    }
    // T is a range: its elements, in order, are its sequence.
    TypeBuilder& Sequence() {
        TypeInfo::Sequence s;
        s.getEnumerator = [](const void* self) {
            const T& range = *static_cast<const T*>(self);
            auto it = std::make_shared<decltype(std::begin(range))>(std::begin(range));
            auto end = std::end(range);
            return Enumerator(
                [it, end](std::any& current) {
                    if (*it == end) return false;
                    current = **it;
                    ++*it;
                    return true;
                },
                {});
        };
        info_.interfaces.push_back(std::move(s));
        return *this;
    }
    TypeBuilder& Interface(TypeInfo::Sequence s) {
        info_.interfaces.push_back(std::move(s));
        return *this;
    }
    template <class Base>
    TypeBuilder& BaseClass() {
        static_assert(std::is_base_of_v<Base, T>);
        info_.baseType = typeid(Base);
        info_.toBase = [](void* self) -> void* { return static_cast<Base*>(static_cast<T*>(self)); };
        return *this;
    }
    // Components: which objects count as this type (by default every T by dynamic_cast).
    TypeBuilder& Matches(std::function<void*(engine::Component*)> fromComponent) {
        info_.fromComponent = std::move(fromComponent);
        return *this;
    }
    TypeInfo Build() { return std::move(info_); }
    void Register() { Reflection::Register(std::move(info_)); }

private:
    template <class G>
    static TypeInfo::Member MakeGetter(std::string name, G get) {
        using V = std::decay_t<std::invoke_result_t<G, const T&>>;
        TypeInfo::Member m;
        m.name = std::move(name);
        m.valueType = typeid(V);
        // A getter that gives a std::any already says "nothing" with an empty one.
        if constexpr (std::is_same_v<V, std::any>)
            m.get = [get](const void* self) { return get(*static_cast<const T*>(self)); };
        else
            m.get = [get](const void* self) { return std::any(get(*static_cast<const T*>(self))); };
        return m;
    }

    TypeInfo info_;
};

}  // namespace Quorvane

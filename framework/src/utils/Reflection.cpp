/*
 * Keeps one process-wide list of type descriptions behind a mutex and uses it to reach the members
 * of an object by name. Register fills the list, and Describe turns an object into views, each
 * pairing a description with the address its accessors expect. Lookup walks these views in order
 * and takes the first match, so a member of the object's own type hides a base member of the same
 * name. The accessors run after the lock has been released, on descriptions that are never freed
 * by a replacement. A type that is not registered contributes no members, so registration has to
 * come before access.
 */
#include "Quorvane/Reflection.h"

#include <algorithm>
#include <mutex>

#include "Quorvane/ObjectExt.h"

namespace Quorvane {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<const TypeInfo>> types;  // registration order
    // Replaced descriptions stay alive: callers hold plain pointers to descriptions.
    std::vector<std::shared_ptr<const TypeInfo>> retired;
};
Registry g_registry;

// The caller must hold the mutex. Describe uses this instead of Reflection::Find because
// std::mutex must not be locked twice by one thread.
std::shared_ptr<const TypeInfo> FindLocked(std::type_index type) {
    for (auto& t : g_registry.types)
        if (t->type == type) return t;
    return nullptr;
}

template <class List>
const TypeInfo::Member* FindIn(const List& list, std::string_view name) {
    for (auto& m : list)
        if (m.name == name) return &m;
    return nullptr;
}

// Falls back to the compiler's own type name for an unregistered type. It takes the lock through
// Find, so it must not be called with the mutex held.
std::string TypeNameOf(const ObjectRef& o) {
    if (const TypeInfo* t = Reflection::Find(o.type)) return t->name;
    return o.type.name();
}

// The first member of that name along the object's description, with the address it applies to.
template <class Pick>
std::pair<const TypeInfo::Member*, void*> Lookup(const ObjectRef& o, std::string_view name, Pick pick) {
    // The address comes from the view and not from the object, since a base part may lie at a
    // different address. The member pointer stays good after the views are gone because it points
    // into the registered description.
    for (auto& view : Reflection::Describe(o))
        if (const TypeInfo::Member* m = pick(*view.info, name)) return {m, view.self};
    return {nullptr, nullptr};
}

const TypeInfo::Member* PickProperty(const TypeInfo& t, std::string_view n) { return t.FindProperty(n); }
const TypeInfo::Member* PickField(const TypeInfo& t, std::string_view n) { return t.FindField(n); }

// Does not return, so callers may use the member right after their null check.
[[noreturn]] void Missing(const char* kind, const ObjectRef& o, std::string_view name) {
    throw ReflectionError(std::string("no ") + kind + " \"" + std::string(name) + "\" on " + TypeNameOf(o));
}

}  // namespace

const TypeInfo::Member* TypeInfo::FindProperty(std::string_view n) const { return FindIn(properties, n); }
const TypeInfo::Member* TypeInfo::FindField(std::string_view n) const { return FindIn(fields, n); }
const TypeInfo::Method* TypeInfo::FindMethod0(std::string_view n) const {
    for (auto& m : methods0)
        if (m.name == n) return &m;
    return nullptr;
}

void Reflection::Register(TypeInfo info) {
    auto entry = std::make_shared<const TypeInfo>(std::move(info));
    std::lock_guard lock(g_registry.mutex);
    auto& list = g_registry.types;
    // A type already known is replaced in its old slot, which keeps the registration order that
    // FindByName and Describe follow.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& t) { return t->type == entry->type; });
    if (it != list.end()) {
        g_registry.retired.push_back(std::move(*it));
        *it = std::move(entry);
    } else
        list.push_back(std::move(entry));
}

// The plain pointer stays usable after the unlock, even if the type is registered again; it then
// shows the older description.
const TypeInfo* Reflection::Find(std::type_index type) {
    std::lock_guard lock(g_registry.mutex);
    return FindLocked(type).get();
}

// Matches the short or the full name. When types share a short name, the one registered first
// wins.
const TypeInfo* Reflection::FindByName(std::string_view name) {
    std::lock_guard lock(g_registry.mutex);
    for (auto& t : g_registry.types)
        if (t->name == name || t->fullName == name) return t.get();
    return nullptr;
}

// Returns a snapshot that shares ownership, so later registrations do not disturb a caller walking
// through it.
std::vector<std::shared_ptr<const TypeInfo>> Reflection::Types() {
    std::lock_guard lock(g_registry.mutex);
    return g_registry.types;
}

std::vector<Reflection::View> Reflection::Describe(const ObjectRef& object) {
    std::vector<View> out;
    // A null object has no views, so reads and writes by name report a missing member.
    if (!object.ptr) return out;
    // The lock is held while toBase and fromComponent run, so these functions must not call back
    // into Reflection.
    std::lock_guard lock(g_registry.mutex);
    // Compares descriptions, which stops a chain of bases that loops and keeps the component pass
    // from listing a type twice.
    auto seen = [&](const TypeInfo* t) {
        return std::any_of(out.begin(), out.end(), [t](const View& v) { return v.info == t; });
    };
    // Its own type and the chain of registered bases.
    void* self = object.ptr;
    for (auto t = FindLocked(object.type); t && !seen(t.get());) {
        out.push_back({t.get(), self});
        if (!t->toBase) break;
        // The address is converted step by step, each description knowing only the way to its
        // direct base. The chain ends at a base that is not registered.
        self = t->toBase(self);
        t = FindLocked(t->baseType);
    }
    // A component is also every registered type it derives from.
    if (object.component)
        for (auto& t : g_registry.types)
            if (!seen(t.get()) && t->fromComponent)
                if (void* as = t->fromComponent(object.component)) out.push_back({t.get(), as});
    return out;
}

// ---------------------------------------------------------------- by-name access

std::any ObjectExt::GetPropValue(const ObjectRef& object, std::string_view name) {
    auto [m, self] = Lookup(object, name, PickProperty);
    if (!m) Missing("property", object, name);
    return m->get(self);
}

void ObjectExt::SetPropValue(const ObjectRef& object, std::string_view name, const std::any& value) {
    auto [m, self] = Lookup(object, name, PickProperty);
    if (!m) Missing("property", object, name);
    // Checked apart from the lookup so that a read-only property gives a different error from a
    // missing one.
    if (!m->set) throw ReflectionError("the property \"" + std::string(name) + "\" cannot be written");
    m->set(self, value);
}

std::any ObjectExt::GetFieldValue(const ObjectRef& object, std::string_view name) {
    auto [m, self] = Lookup(object, name, PickField);
    if (!m) Missing("field", object, name);
    return m->get(self);
}

void ObjectExt::SetFieldValue(const ObjectRef& object, std::string_view name, const std::any& value) {
    auto [m, self] = Lookup(object, name, PickField);
    if (!m) Missing("field", object, name);
    m->set(self, value);
}

// Looks at the name alone, so a property that cannot be written also counts.
bool ObjectExt::HasProperty(const ObjectRef& object, std::string_view name) {
    return Lookup(object, name, PickProperty).first != nullptr;
}

bool ObjectExt::HasField(const ObjectRef& object, std::string_view name) {
    return Lookup(object, name, PickField).first != nullptr;
}

void AotSafe::ForEach(const ObjectRef& enumerable, const std::function<void(const std::any&)>& action) {
    // An empty reference is passed over silently, while an object without the interface throws
    // below.
    if (!enumerable) return;
    const TypeInfo::Sequence* sequence = nullptr;
    void* self = nullptr;
    for (auto& view : Reflection::Describe(enumerable)) {
        for (auto& i : view.info->interfaces)
            if (i.interfaceName == "IEnumerable") {
                // Points into the description, not into the view, and so outlives the temporary
                // list of views. The first view with the interface wins.
                sequence = &i;
                self = view.self;
                break;
            }
        if (sequence) break;
    }
    if (!sequence)
        throw std::invalid_argument(
            "Object does not implement IEnumerable interface (Parameter 'enumerable')");
    if (sequence->methodName != "GetEnumerator" || !sequence->getEnumerator)
        throw std::runtime_error("Failed to get 'GetEnumberator()' method info from IEnumerable type");
    Enumerator e = sequence->getEnumerator(self);
    if (!e) throw std::runtime_error("the enumerating operation gave no enumeration");
    // One variable is reused for all elements, so an action that wants to keep an element must
    // copy it.
    std::any current;
    while (e.MoveNext(current)) action(current);
}

}  // namespace Quorvane

/*
 * Turns element ids into live scene objects or components and back, and answers questions about an
 * element's path, screen rectangle, state and named members. An id is either the number of an
 * object or component, or a persistent id from a Sticky component followed by a class name.
 * GetElementById parses either form once and keeps the resulting reference in a registry shared by
 * all functions here. References are weak, so each use goes through Object() or Component(), which
 * throw once the target is gone. Member access by name goes through the Reflection registry and
 * reports failures as text.
 */
#include "Ovix/Element.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "Ovix/Job.h"
#include "Ovix/Reflection.h"
#include "engine/Engine.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Ovix {

using engine::Component;
using engine::SceneObject;

// ---------------------------------------------------------------- references

SceneObject& ElementRef::Object() const {
    // An object already marked for destruction counts as gone, even though its handle may still
    // resolve.
    SceneObject* o = object.Get();
    if (!o || o->IsDestroying()) throw std::runtime_error("The element has been destroyed");
    return *o;
}

// Returns nullptr only for a transform reference, which has no component of its own; a lost
// component throws instead. Callers can therefore read null as "the transform". The object is
// checked first, so a transform of a destroyed object throws too.
Component* ElementRef::Component() const {
    Object();
    if (IsTransform()) return nullptr;
    engine::Component* c = component.Get();
    if (!c) throw std::runtime_error("The element has been destroyed");
    return c;
}

// Uses the same checks as every other access, so an element counts as live exactly when
// Component() would not throw.
bool ElementRef::IsLive() const {
    try {
        Component();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- ids

std::optional<std::string> ElementId::ObjectPart(std::string_view id) {
    // Skips leading colons, then takes the text up to the next one: both "hero:Button" and
    // ":hero:Button" give "hero". An id that is empty or made of colons alone gives none.
    std::size_t start = id.find_first_not_of(':');
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = id.find(':', start);
    return std::string(
        id.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string ElementId::ComponentPart(std::string_view id) {
    // The greedy ".*:([^\[]+)": the last colon that is followed by something other than "[".
    for (std::size_t i = id.size(); i-- > 0;) {
        // The scan runs from the end, so the last usable colon wins. "hero:Button[2]" gives
        // "Button", because the name stops at the bracket. A colon at the very end has no name
        // after it and is passed over.
        if (id[i] != ':' || i + 1 >= id.size() || id[i + 1] == '[') continue;
        std::size_t end = id.find('[', i + 1);
        return std::string(
            id.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    }
    if (HasComponentPart(id)) return ObjectPart(id).value_or("");
    return "Transform";
}

namespace {

// Touched maps id texts to references already resolved. The other two maps number components in
// both directions, and their handles let a lookup notice that a component has gone.
struct Registry {
    std::map<std::string, ElementRef> touched;  // s_touchedElements
    std::unordered_map<const Component*, std::pair<int, engine::Handle<Component>>> idOf;
    std::unordered_map<int, engine::Handle<Component>> byId;
};
Registry& Reg() {
    static Registry r;  // main thread only
    return r;
}

// The component of `obj` whose class has this short name (registered classes also match their
// subclasses); the transform for "Transform".
ElementRef ComponentNamed(SceneObject& obj, const std::string& className) {
    if (className == "Transform") return ElementRef::Transform(&obj);
    // Exact names are tried over all components before base classes are considered. Asking for a
    // Button on an object that holds a derived button first and a plain Button second thus returns
    // the plain one.
    for (int i = 0; i < obj.ComponentCount(); ++i) {
        Component* c = obj.AttachedAt(i);
        if (c && Reflection::ShortName(c) == className) return ElementRef::Of(c);
    }
    if (const ClassInfo* info = Reflection::FindClass(className)) {
        for (int i = 0; i < obj.ComponentCount(); ++i) {
            Component* c = obj.AttachedAt(i);
            if (c && info->is(c)) return ElementRef::Of(c);
        }
    }
    throw std::runtime_error("Could not find <" + className + "> on <" + obj.Name() + ">");
}

}  // namespace

int Element::ComponentInstanceId(const Component* c) {
    auto& r = Reg();
    auto it = r.idOf.find(c);
    // A new component can be created at the address of a destroyed one. Comparing the handle with
    // the pointer detects this, and the newcomer gets its own number instead of inheriting the old
    // one.
    if (it != r.idOf.end() && it->second.second.Get() == c) return it->second.first;
    auto* eng = engine::Engine::Current();
    // Without an engine, numbers start at 1000000 and grow with byId. Entries there are not erased
    // one by one, so a number is not given out twice until the whole registry is reset.
    int id = eng ? eng->NextInstanceId() : static_cast<int>(r.byId.size()) + 1000000;
    engine::Handle<Component> h(const_cast<Component*>(c));
    r.idOf[c] = {id, h};
    r.byId[id] = h;
    return id;
}

// Gives nullptr both for a number never handed out and for a component that no longer exists.
Component* Element::ComponentByInstanceId(int id) {
    auto& r = Reg();
    auto it = r.byId.find(id);
    return it == r.byId.end() ? nullptr : it->second.Get();
}

std::string JobRequest::ConstructElementId(const ElementRef& element) {
    SceneObject& obj = element.Object();
    Component* c = element.Component();
    if (auto* sticky = obj.Attached<Sticky>()) return sticky->Id() + ":" + Reflection::ShortName(c);
    // A transform is identified by its object's own number. GetElementById relies on this when it
    // turns an object's number back into a transform reference.
    return std::to_string(c ? Element::ComponentInstanceId(c) : obj.InstanceId());
}

void JobRequest::RegisterElement(const std::string& id, const ElementRef& element) {
    Reg().touched[id] = element;
}

void JobRequest::ForgetElementsForTests() { Reg() = Registry{}; }

ElementRef JobRequest::GetElementById(const std::string& id) {
    auto& r = Reg();
    // A known id returns its stored reference without a new search. The reference may have died
    // since, which callers learn from Object() or Component().
    if (auto it = r.touched.find(id); it != r.touched.end()) return it->second;
    ElementRef found;
    if (ElementId::IsSticky(id)) {
        std::string objectPart = ElementId::ObjectPart(id).value_or("");
        Sticky* owner = nullptr;
        for (auto* s : SceneObject::FindAllOfKind<Sticky>(true))
            if (s->Id() == objectPart) {
                owner = s;
                break;
            }
        if (!owner) throw std::runtime_error("No element has the persistent id " + objectPart);
        found = ComponentNamed(*owner->GetObject(), ElementId::ComponentPart(id));
    } else {
        int number = 0;
        auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
        // The whole text must be a number: for "12a" parsing stops at the a, so end falls short
        // and the id is refused. A number too large for int is refused through ec.
        if (ec != std::errc() || end != id.data() + id.size() || id.empty())
            throw std::runtime_error("Not an element id: " + id);
        // Objects are tried before components, so an object wins if both answer to the same
        // number.
        if (SceneObject* obj = SceneObject::FindByInstanceId(number))
            found = ElementRef::Transform(obj);
        else if (Component* c = Element::ComponentByInstanceId(number))
            found = ElementRef::Of(c);
        else
            throw std::runtime_error("No loaded element has the instance id " + id);
    }
    // Reached only on success. A failed id is not remembered, so the same id can still resolve
    // later, once its element exists.
    RegisterElement(id, found);
    return found;
}

// ---------------------------------------------------------------- element functions

std::string Element::ConstructXPath(const ElementRef& e) {
    SceneObject& obj = e.Object();
    Component* c = e.Component();
    std::string path;
    // Walks from the object up to its root and puts each name in front, so the root ends up first.
    for (SceneObject* o = &obj; o; o = o->Parent()) path = "/" + o->Name() + path;
    if (c) {
        std::string cls = Reflection::ShortName(c);
        path += ":";
        // The class name is left out when it equals the object's name, but the colon stays to mark
        // a component. A Button on Menu/Play gives "/Menu/Play:Button", one on Menu/Button gives
        // "/Menu/Button:", and a transform has no colon.
        if (cls != obj.Name()) path += cls;
    }
    return path;
}

namespace {

// The camera that draws this object: the main camera when it sees the object's layer, else the
// first live camera that does.
engine::Camera* CameraFor(const SceneObject& obj) {
    // Masking with 31 keeps the shift within the 32 bits of the layer mask. Layer 5 gives bit 32.
    unsigned bit = 1u << (obj.Layer() & 31);
    engine::Camera* main = engine::Camera::Main();
    if (main && (main->visibleLayers & bit)) return main;
    for (auto* cam : SceneObject::FindAllOfKind<engine::Camera>())
        if (cam->IsLiveAndEnabled() && (cam->visibleLayers & bit)) return cam;
    // When no camera sees the layer the main camera is used anyway, and it may be null, so callers
    // must check.
    return main;
}

}  // namespace

ScreenRect Element::ConstructScreenRect(const ElementRef& e) {
    SceneObject& obj = e.Object();
    // Called only for its check: a reference whose component is gone throws, even though the
    // rectangle is taken from the object.
    e.Component();
    float H = static_cast<float>(engine::Screen::height());
    if (auto* rt = obj.Attached<engine::ui::RectTransform>()) {
        if (!obj.AttachedAbove<engine::ui::Canvas>())
            throw std::runtime_error("The UI rectangle of " + obj.Name() +
                                     " lies outside any drawing surface");
        engine::Rect r = rt->ScreenRect();  // through its canvas's camera, origin bottom left
        // Engine rectangles start at the bottom left, replies at the top left, so the upper edge
        // is measured down from the screen height. With a height of 1080, a rectangle at y 100
        // that is 50 high gets 1080 - 150 = 930.
        return {r.x, H - r.yMax(), r.width, r.height};
    }
    if (auto* sprite = obj.Attached<engine::SpriteView>()) {
        // A world-space sprite: its world box seen through the camera that draws it.
        engine::Rect b = sprite->Bounds();
        // Only two opposite corners are projected, and the size is taken from their difference. If
        // no camera is found they keep their world coordinates.
        engine::Vec3 upperLeft{b.x, b.yMax(), 0}, lowerRight{b.xMax(), b.y, 0};
        if (engine::Camera* cam = CameraFor(obj)) {
            upperLeft = cam->ScreenFromWorld(upperLeft);
            lowerRight = cam->ScreenFromWorld(lowerRight);
        }
        float top = H - upperLeft.y, bottom = H - lowerRight.y;
        return {upperLeft.x, top, lowerRight.x - upperLeft.x, bottom - top};
    }
    engine::Vec3 p = obj.Position();
    return {p.x, H - p.y, 0, 0};
}

std::string Element::GetName(const ElementRef& e) { return Reflection::ShortName(e.Component()); }
std::string Element::GetClassName(const ElementRef& e) { return Reflection::FullName(e.Component()); }

bool Element::DetermineDisplayed(const ElementRef& e) {
    ScreenRect r = ConstructScreenRect(e);
    float W = static_cast<float>(engine::Screen::width()), H = static_cast<float>(engine::Screen::height());
    // The whole rectangle must lie on the screen: touching an edge is accepted, but reaching even
    // slightly past it counts as not displayed. A UI element outside any canvas makes this throw
    // rather than return false.
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= W && r.y + r.height <= H && e.Object().IsLive();
}

bool Element::GetEnabled(const ElementRef& e) {
    Component* c = e.Component();
    // A transform cannot be switched off, so it reports true.
    return c ? c->IsEnabled() : true;
}

// The event system keeps no selected object: nothing is selected.
bool Element::GetSelected(const ElementRef& e) {
    e.Component();
    return false;
}

namespace {

std::string Failure(const std::string& kind, const std::string& message, const std::string& where) {
    return "Ovix." + kind + ": " + message + "\n  at Ovix.Element." + where;
}

using Member = std::function<std::string(Component*, SceneObject&)>;

// The closest class is searched first, so its own entry wins over one of the same name in a base
// class. After that, every other class the component belongs to is tried in registry order. The
// result points into the registry's lists, not at a copy.
const Member* FindMember(Component* c, const std::string& name, bool method) {
    const ClassInfo* exact = Reflection::ClassOf(c);
    auto search = [&](const ClassInfo& info) -> const Member* {
        for (auto& [n, f] : method ? info.methods0 : info.properties)
            if (n == name) return &f;
        return nullptr;
    };
    if (exact)
        if (auto* m = search(*exact)) return m;
    for (auto& info : Reflection::Classes())
        if (&info != exact && info.is(c))
            if (auto* m = search(info)) return m;
    return nullptr;
}

std::string Reflect(const ElementRef& e, const std::string& name, bool method) {
    // These two checks stand outside the try block, so a destroyed element throws to the caller.
    // Only an unknown name or a failing member comes back as a failure text.
    SceneObject& obj = e.Object();
    Component* c = e.Component();
    const char* where = method ? "ReflectMethod0" : "ReflectProperty";
    const Member* m = FindMember(c, name, method);
    if (!m)
        return Failure("MissingMember",
                       std::string("no public ") + (method ? "method" : "property") + " \"" + name +
                           "\" on " + Reflection::ShortName(c),
                       where);
    try {
        return (*m)(c, obj);
    } catch (const std::exception& ex) {
        return Failure("MemberFailed", ex.what(), where);
    }
}

}  // namespace

std::string Element::ReflectProperty(const ElementRef& e, const std::string& name) {
    return Reflect(e, name, false);
}
std::string Element::ReflectMethod0(const ElementRef& e, const std::string& name) {
    return Reflect(e, name, true);
}

}  // namespace Ovix

/*
 * Gives the agent a text view of scene objects, their components and a fixed set of static calls.
 * On first use the type descriptions are registered with Quorvane's reflection, and the scene
 * types found there are wrapped as ClassInfo entries whose getters and methods answer in strings.
 * Lookups by name or by component walk that cached list, while static calls have a cached table of
 * their own. Neither list changes once built, so the pointers handed out stay valid until static
 * data is destroyed. A null component stands for the scene object itself, which the agent knows as
 * Transform.
 */
#include "Ovix/Reflection.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "Ovix/Element.h"
#include "Ovix/Server.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Reflection.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/ui/Ui.h"
#include "gameplay/GameManager.h"

namespace Ovix {

namespace {

std::string Bool(bool b) { return b ? "True" : "False"; }
// %g keeps six significant digits and drops trailing zeros, so 1.50 becomes "1.5" and 1234567
// becomes "1.23457e+06". The longest such text fits easily in the buffer.
std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
std::string Vec(engine::Vec2 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ")"; }
std::string Vec(engine::Vec3 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

// The agent's text of a reflected value; nothing is the empty text.
std::string TextOf(const std::any& v) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact stored type without conversions. A getter returning another type, such as unsigned
    // or const char*, therefore falls through to the last line and shows only its type name in
    // angle brackets. A new value type needs its own branch here.
    if (!v.has_value()) return {};
    if (auto* b = std::any_cast<bool>(&v)) return Bool(*b);
    if (auto* i = std::any_cast<int>(&v)) return std::to_string(*i);
    if (auto* l = std::any_cast<std::int64_t>(&v)) return std::to_string(*l);
    if (auto* f = std::any_cast<float>(&v)) return Num(*f);
    if (auto* d = std::any_cast<double>(&v)) return Num(static_cast<float>(*d));
    if (auto* t = std::any_cast<std::string>(&v)) return *t;
    if (auto* v2 = std::any_cast<engine::Vec2>(&v)) return Vec(*v2);
    if (auto* v3 = std::any_cast<engine::Vec3>(&v)) return Vec(*v3);
    return std::string("<") + v.type().name() + ">";
}

// Getters in the agent's registrations read through the object's non-const interface.
template <class T, class F>
auto Get(F f) {
    // T must be named by the caller because only F can be deduced. Casting const away is defined
    // as long as the object itself was not created const; the getter then runs on the live object,
    // so any caching it does is kept.
    return [f](const T& t) { return f(const_cast<T&>(t)); };
}

// The agent's members, described once in the program's reflection (Quorvane/Reflection.h).
void RegisterTypes() {
    namespace ui = engine::ui;
    using engine::SceneObject;
    using Quorvane::TypeBuilder;

    // SceneObject is registered under the name Transform, so object-level members such as position
    // and childCount are reached through that class. FullName and ShortName return the same two
    // names for a null component and must be kept in step with this line.
    TypeBuilder<SceneObject>("Transform", "engine.Transform")
        .Property("name", Get<SceneObject>([](SceneObject& o) { return o.Name(); }))
        .Property("tag", Get<SceneObject>([](SceneObject& o) { return o.Tag(); }))
        .Property("position", Get<SceneObject>([](SceneObject& o) { return o.Position(); }))
        .Property("localPosition", Get<SceneObject>([](SceneObject& o) { return o.LocalPosition(); }))
        .Property("localScale", Get<SceneObject>([](SceneObject& o) { return o.LocalScale(); }))
        .Property("childCount", Get<SceneObject>([](SceneObject& o) { return o.ChildCount(); }))
        .Property("activeSelf", Get<SceneObject>([](SceneObject& o) { return o.IsLiveSelf(); }))
        .Property("activeInHierarchy", Get<SceneObject>([](SceneObject& o) { return o.IsLive(); }))
        .Register();
    TypeBuilder<ui::Text>("Text", "engine.ui.Text")
        .Property("text", Get<ui::Text>([](ui::Text& t) { return t.text(); }))
        .Property("fontSize", Get<ui::Text>([](ui::Text& t) { return t.fontSize(); }))
        .Register();
    TypeBuilder<ui::Button>("Button", "engine.ui.Button")
        .Property("interactable", Get<ui::Button>([](ui::Button& b) { return b.interactable(); }))
        .Register();
    TypeBuilder<ui::Toggle>("Toggle", "engine.ui.Toggle")
        .Property("isOn", Get<ui::Toggle>([](ui::Toggle& t) { return t.isOn(); }))
        .Property("interactable", Get<ui::Toggle>([](ui::Toggle& t) { return t.interactable(); }))
        .Register();
    TypeBuilder<ui::Slider>("Slider", "engine.ui.Slider")
        .Property("value", Get<ui::Slider>([](ui::Slider& s) { return s.value(); }))
        .Register();
    TypeBuilder<ui::Image>("Image", "engine.ui.Image")
        .Property("alpha", Get<ui::Image>([](ui::Image& i) { return i.alpha(); }))
        .Register();
    TypeBuilder<ui::Canvas>("Canvas", "engine.ui.Canvas")
        .Property("drawOrder", Get<ui::Canvas>([](ui::Canvas& c) { return c.drawOrder(); }))
        .Property("isRootCanvas", Get<ui::Canvas>([](ui::Canvas& c) { return c.isRootCanvas(); }))
        .Property("scaleFactor", Get<ui::Canvas>([](ui::Canvas& c) { return c.scaleFactor(); }))
        .Register();
    TypeBuilder<ui::RectTransform>("RectTransform", "engine.ui.RectTransform")
        .Property("size", Get<ui::RectTransform>([](ui::RectTransform& r) { return r.size(); }))
        .Property("pivot", Get<ui::RectTransform>([](ui::RectTransform& r) { return r.pivot(); }))
        .Register();
    TypeBuilder<engine::SpriteView>("SpriteView", "engine.SpriteView")
        .Property("flipX", Get<engine::SpriteView>([](engine::SpriteView& s) { return s.FlipX(); }))
        .Register();
    TypeBuilder<engine::Camera>("Camera", "engine.Camera")
        .Property("viewHalfHeight", Get<engine::Camera>([](engine::Camera& c) { return c.viewHalfHeight; }))
        .Property("depth", Get<engine::Camera>([](engine::Camera& c) { return c.depth; }))
        .Register();
    TypeBuilder<GameManager>("GameManager", "GameManager")
        .Property("leftRemoveBlockCount",
                  Get<GameManager>([](GameManager& g) { return g.leftRemoveBlockCount(); }))
        .Property("IsLaunching", Get<GameManager>([](GameManager& g) { return g.IsLaunching(); }))
        .Register();
    // Path and Name recompute their value on each read, so reading these properties also refreshes
    // the fields stored in the component. The three methods run the same steps on demand; they
    // return nothing, which TextOf turns into an empty text.
    TypeBuilder<Sticky>("Sticky", "Ovix.Sticky")
        .Property("Id", Get<Sticky>([](Sticky& s) { return s.Id(); }))
        .Property("Path", Get<Sticky>([](Sticky& s) { return s.Path(); }))
        .Property("Name", Get<Sticky>([](Sticky& s) { return s.Name(); }))
        .Method0("GenerateUId", [](Sticky& s) { s.GenerateUId(); })
        .Method0("CalculatePath", [](Sticky& s) { s.CalculatePath(); })
        .Method0("CalculateName", [](Sticky& s) { s.CalculateName(); })
        .Register();
    TypeBuilder<Server>("Server", "Ovix.Server")
        .Property("ListenerURI", Get<Server>([](Server& s) { return s.ListenerURI(); }))
        .Property("AcceptConnections", Get<Server>([](Server& s) { return s.AcceptConnections(); }))
        .Property("DeviceScreenScalar", Get<Server>([](Server& s) { return s.DeviceScreenScalar(); }))
        .Register();
    // Every component: its switch and its object.
    TypeBuilder<engine::Component>("Component", "engine.Component")
        .Property("enabled", [](const engine::Component& c) { return c.IsEnabled(); })
        .Property("name", [](const engine::Component& c) { return c.GetObject()->Name(); })
        .Property("tag", [](const engine::Component& c) { return c.GetObject()->Tag(); })
        .Register();
}

// The agent's view of one registered type: members as texts over (component, object).
ClassInfo ViewOf(const Quorvane::TypeInfo& t) {
    // Builds closures that capture copies of the type's accessors, so the view does not refer back
    // to the TypeInfo it was made from. Types with a fromComponent conversion are matched against
    // a component; the one without it is matched by the absence of a component.
    ClassInfo c;
    c.name = t.name;
    c.fullName = t.fullName;
    auto from = t.fromComponent;
    if (from) {
        auto type = t.type;
        // Accepts whatever the conversion accepts, whereas isExactly below compares the
        // component's own type with the registered one. ClassOf needs both: the exact test first,
        // this wider one as the fallback.
        c.is = [from](const engine::Component* comp) {
            return comp && from(const_cast<engine::Component*>(comp)) != nullptr;
        };
        c.isExactly = [type](const engine::Component* comp) {
            return comp && std::type_index(typeid(*comp)) == type;
        };
    } else {
        // The object itself (the transform's class) stands where no component is given.
        c.is = [](const engine::Component* comp) { return comp == nullptr; };
        // With no component there is no derived type to tell apart, so both tests are the same.
        // ClassOf(nullptr) ends here, because the component classes' isExactly answers false for
        // null.
        c.isExactly = c.is;
    }
    // Picks the address the accessor works on: the converted component for component classes, the
    // scene object otherwise. The accessors take an untyped pointer, so it must point to the
    // registered type. Testing c.is with the same component first ensures that the conversion
    // gives a non-null result.
    auto self = [from](engine::Component* comp, engine::SceneObject& o) -> void* {
        return from ? from(comp) : static_cast<void*>(&o);
    };
    // Properties and methods get the same shape, a name with a function from component and object
    // to text, so a caller can run either without knowing the value's real type.
    for (auto& p : t.properties)
        c.properties.emplace_back(p.name,
                                  [get = p.get, self](engine::Component* comp, engine::SceneObject& o) {
                                      return TextOf(get(self(comp, o)));
                                  });
    for (auto& m : t.methods0)
        c.methods0.emplace_back(m.name,
                                [call = m.call, self](engine::Component* comp, engine::SceneObject& o) {
                                    return TextOf(call(self(comp, o)));
                                });
    return c;
}

std::vector<ClassInfo> BuildClasses() {
    // Registration has to come before Types() is read, or the agent's classes would be missing
    // from the list. This function runs once, from the static in Classes(), so the types are not
    // registered twice.
    RegisterTypes();
    std::vector<ClassInfo> out;
    // The scene's own types only: the object and its components.
    for (auto& t : Quorvane::Reflection::Types())
        if (t->fromComponent || t->type == typeid(engine::SceneObject)) out.push_back(ViewOf(*t));
    // The catch-all component class answers last.
    std::stable_partition(out.begin(), out.end(), [](const ClassInfo& c) { return c.name != "Component"; });
    // The partition above keeps the relative order of the other classes. Order matters because the
    // lookups return the first match: were Component in front, ClassOf's second pass would pick it
    // for a component that a more specific class also accepts.
    return out;
}

std::vector<StaticMethod> BuildStatics() {
    using P = StaticMethod::Param;
    // Reads an argument by position and treats a missing one and an empty optional alike, as an
    // empty text, so the entries below need no length checks.
    auto textOf = [](const std::vector<std::optional<std::string>>& a, std::size_t i) {
        return i < a.size() && a[i] ? *a[i] : std::string();
    };
    std::vector<StaticMethod> out;
    // Each entry gives the class name without its namespace, the method, the parameter kinds and
    // the call. Names must be written without the prefix, since lookups strip it before comparing.
    // A call without a result returns nullopt, which stays distinct from an empty text.
    out.push_back(
        {"APPageManager", "Change", {P::Text}, [textOf](const auto& a) -> std::optional<std::string> {
             Zozid::APPageManager::Change(textOf(a, 0));
             return std::nullopt;
         }});
    out.push_back(
        {"APPopupManager", "Show", {P::Text}, [textOf](const auto& a) -> std::optional<std::string> {
             return Bool(Zozid::APPopupManager::Show(textOf(a, 0), Zozid::APPageManager::CurrentPage()));
         }});
    out.push_back({"Profile", "UserLv", {}, [](const auto&) -> std::optional<std::string> {
                       return std::to_string(Quorvane::Profile::UserLv());
                   }});
    out.push_back({"Profile", "IsAdTest", {}, [](const auto&) -> std::optional<std::string> {
                       return Bool(Quorvane::Profile::IsAdTest());
                   }});
    out.push_back(
        {"NativeInterface", "GetUsedMemoryByMegabytes", {}, [](const auto&) -> std::optional<std::string> {
             return Num(Quorvane::NativeInterface::GetUsedMemoryByMegabytes());
         }});
    // Aims and shoots a volley at an angle in degrees (90 straight up); "False" when no board takes input.
    out.push_back({"GameManager", "Shoot", {P::Text}, [textOf](const auto& a) -> std::optional<std::string> {
                       GameManager* game = GameManager::Current();
                       if (!game || !game->CanAcceptInput()) return Bool(false);
                       // Straight up is the fallback: std::stof throws on empty or non-numeric
                       // text and on values out of range, the handler swallows that, and 90
                       // remains. Text after a leading number is ignored, so "45abc" aims at 45.
                       float degrees = 90;
                       try {
                           degrees = std::stof(textOf(a, 0));
                       } catch (const std::exception&) {
                       }
                       // Degrees become radians, and cosine and sine give a direction of length
                       // one: 0 yields (1, 0, 0), 90 yields about (0, 1, 0) and 180 about (-1, 0,
                       // 0).
                       float r = degrees * 3.14159265f / 180.0f;
                       game->Shoot({std::cos(r), std::sin(r), 0});
                       return Bool(true);
                   }});
    out.push_back({"Time", "time", {}, [](const auto&) -> std::optional<std::string> {
                       return Num(engine::Time::time());
                   }});
    out.push_back({"Time", "frameCount", {}, [](const auto&) -> std::optional<std::string> {
                       return std::to_string(engine::Time::frameCount());
                   }});
    return out;
}

// Prefixes that a driver may put before a static class name. Each includes its final dot, so
// "engineX" is not mistaken for something in "engine.".
const char* kStaticNamespaces[] = {"Zozid.", "Quorvane.", "engine.", "Ovix."};

// Removes at most one known prefix: "Zozid.APPageManager" becomes "APPageManager", while
// "GameManager" comes back unchanged. The result is a view into the caller's characters, so it
// must not outlive them.
std::string_view StripNamespace(std::string_view name) {
    for (const char* ns : kStaticNamespaces) {
        std::string_view n(ns);
        if (name.substr(0, n.size()) == n) return name.substr(n.size());
    }
    return name;
}

}  // namespace

const std::vector<ClassInfo>& Reflection::Classes() {
    // A function-local static is built on the first call, and the language guarantees that
    // concurrent first calls wait for that one build.
    static const std::vector<ClassInfo> classes = BuildClasses();
    return classes;
}

const ClassInfo* Reflection::FindClass(std::string_view name) {
    // Either form works, "Text" or "engine.ui.Text". The comparison is case-sensitive, and if two
    // classes shared a short name the earlier one would win.
    for (auto& c : Classes())
        if (c.name == name || c.fullName == name) return &c;
    return nullptr;
}

// Looks for the component's own class in a full pass before accepting a wider match. With a single
// pass, a base class listed earlier could hide the exact class of a derived component.
const ClassInfo* Reflection::ClassOf(const engine::Component* c) {
    for (auto& info : Classes())
        if (info.isExactly(c)) return &info;
    for (auto& info : Classes())
        if (info.is(c)) return &info;
    return nullptr;
}

namespace {
const std::vector<StaticMethod>& Statics() {
    static const std::vector<StaticMethod> statics = BuildStatics();
    return statics;
}
}  // namespace

bool Reflection::HasStaticClass(std::string_view className) {
    auto name = StripNamespace(className);
    for (auto& s : Statics())
        if (s.className == name) return true;
    return false;
}

// Returns null when either the class or the method is unknown; HasStaticClass lets a caller tell
// those two cases apart.
const StaticMethod* Reflection::FindStatic(std::string_view className, std::string_view method) {
    auto name = StripNamespace(className);
    for (auto& s : Statics())
        if (s.className == name && s.method == method) return &s;
    return nullptr;
}

std::string Reflection::FullName(const engine::Component* c) {
    if (!c) return "engine.Transform";
    std::string n = c->TypeName();
    std::string out;
    for (std::size_t i = 0; i < n.size(); ++i) {
        // Turns each "::" into one dot, so "engine::ui::Text" becomes "engine.ui.Text". The bound
        // check keeps the look-ahead inside the text, the extra step skips the second colon, and a
        // lone colon is copied as it is.
        if (n[i] == ':' && i + 1 < n.size() && n[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += n[i];
        }
    }
    return out;
}

std::string Reflection::ShortName(const engine::Component* c) {
    if (!c) return "Transform";
    std::string full = FullName(c);
    auto dot = full.rfind('.');
    // Keeps what follows the last dot, so "engine.ui.Text" gives "Text"; a name without a dot is
    // already short.
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace Ovix

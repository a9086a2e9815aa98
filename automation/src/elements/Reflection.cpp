#include "Ovix/Reflection.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "Ovix/Element.h"
#include "Ovix/Server.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Profile.h"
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

using Getter = std::function<std::string(engine::Component*, engine::SceneObject&)>;

std::string Bool(bool b) { return b ? "True" : "False"; }
std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
std::string Vec(engine::Vec2 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ")"; }
std::string Vec(engine::Vec3 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

template <class T>
ClassInfo Class(std::string name, std::string fullName) {
    ClassInfo c;
    c.name = std::move(name);
    c.fullName = std::move(fullName);
    c.is = [](const engine::Component* comp) { return comp && dynamic_cast<const T*>(comp) != nullptr; };
    c.isExactly = [](const engine::Component* comp) { return comp && typeid(*comp) == typeid(T); };
    return c;
}

// Typed accessors: the component is known to be a T when the registry calls them.
template <class T, class F>
Getter On(F f) {
    return
        [f](engine::Component* c, engine::SceneObject& o) -> std::string { return f(static_cast<T*>(c), o); };
}

std::vector<ClassInfo> BuildClasses() {
    namespace ui = engine::ui;
    std::vector<ClassInfo> out;

    ClassInfo transform;
    transform.name = "Transform";
    transform.fullName = "engine.Transform";
    transform.is = [](const engine::Component* c) { return c == nullptr; };
    transform.isExactly = transform.is;
    transform.properties = {
        {"name", [](engine::Component*, engine::SceneObject& o) { return o.Name(); }},
        {"tag", [](engine::Component*, engine::SceneObject& o) { return o.Tag(); }},
        {"position", [](engine::Component*, engine::SceneObject& o) { return Vec(o.Position()); }},
        {"localPosition", [](engine::Component*, engine::SceneObject& o) { return Vec(o.LocalPosition()); }},
        {"localScale", [](engine::Component*, engine::SceneObject& o) { return Vec(o.LocalScale()); }},
        {"childCount",
         [](engine::Component*, engine::SceneObject& o) { return std::to_string(o.ChildCount()); }},
        {"activeSelf", [](engine::Component*, engine::SceneObject& o) { return Bool(o.IsLiveSelf()); }},
        {"activeInHierarchy", [](engine::Component*, engine::SceneObject& o) { return Bool(o.IsLive()); }},
    };
    out.push_back(std::move(transform));

    auto text = Class<ui::Text>("Text", "engine.ui.Text");
    text.properties = {{"text", On<ui::Text>([](ui::Text* t, auto&) { return t->text(); })},
                       {"fontSize", On<ui::Text>([](ui::Text* t, auto&) { return Num(t->fontSize()); })}};
    out.push_back(std::move(text));

    auto button = Class<ui::Button>("Button", "engine.ui.Button");
    button.properties = {
        {"interactable", On<ui::Button>([](ui::Button* b, auto&) { return Bool(b->interactable()); })}};
    out.push_back(std::move(button));

    auto toggle = Class<ui::Toggle>("Toggle", "engine.ui.Toggle");
    toggle.properties = {
        {"isOn", On<ui::Toggle>([](ui::Toggle* t, auto&) { return Bool(t->isOn()); })},
        {"interactable", On<ui::Toggle>([](ui::Toggle* t, auto&) { return Bool(t->interactable()); })}};
    out.push_back(std::move(toggle));

    auto slider = Class<ui::Slider>("Slider", "engine.ui.Slider");
    slider.properties = {{"value", On<ui::Slider>([](ui::Slider* s, auto&) { return Num(s->value()); })}};
    out.push_back(std::move(slider));

    auto image = Class<ui::Image>("Image", "engine.ui.Image");
    image.properties = {{"alpha", On<ui::Image>([](ui::Image* i, auto&) { return Num(i->alpha()); })}};
    out.push_back(std::move(image));

    auto canvas = Class<ui::Canvas>("Canvas", "engine.ui.Canvas");
    canvas.properties = {
        {"drawOrder", On<ui::Canvas>([](ui::Canvas* c, auto&) { return std::to_string(c->drawOrder()); })},
        {"isRootCanvas", On<ui::Canvas>([](ui::Canvas* c, auto&) { return Bool(c->isRootCanvas()); })},
        {"scaleFactor", On<ui::Canvas>([](ui::Canvas* c, auto&) { return Num(c->scaleFactor()); })}};
    out.push_back(std::move(canvas));

    auto rect = Class<ui::RectTransform>("RectTransform", "engine.ui.RectTransform");
    rect.properties = {
        {"size", On<ui::RectTransform>([](ui::RectTransform* r, auto&) { return Vec(r->size()); })},
        {"pivot", On<ui::RectTransform>([](ui::RectTransform* r, auto&) { return Vec(r->pivot()); })}};
    out.push_back(std::move(rect));

    auto sprite = Class<engine::SpriteView>("SpriteView", "engine.SpriteView");
    sprite.properties = {
        {"flipX", On<engine::SpriteView>([](engine::SpriteView* s, auto&) { return Bool(s->FlipX()); })}};
    out.push_back(std::move(sprite));

    auto camera = Class<engine::Camera>("Camera", "engine.Camera");
    camera.properties = {
        {"viewHalfHeight",
         On<engine::Camera>([](engine::Camera* c, auto&) { return Num(c->viewHalfHeight); })},
        {"depth", On<engine::Camera>([](engine::Camera* c, auto&) { return Num(c->depth); })}};
    out.push_back(std::move(camera));

    auto game = Class<GameManager>("GameManager", "GameManager");
    game.properties = {
        {"leftRemoveBlockCount",
         On<GameManager>([](GameManager* g, auto&) { return std::to_string(g->leftRemoveBlockCount()); })},
        {"IsLaunching", On<GameManager>([](GameManager* g, auto&) { return Bool(g->IsLaunching()); })}};
    out.push_back(std::move(game));

    auto sticky = Class<Sticky>("Sticky", "Ovix.Sticky");
    sticky.properties = {{"Id", On<Sticky>([](Sticky* s, auto&) { return s->Id(); })},
                         {"Path", On<Sticky>([](Sticky* s, auto&) { return s->Path(); })},
                         {"Name", On<Sticky>([](Sticky* s, auto&) { return s->Name(); })}};
    sticky.methods0 = {{"GenerateUId", On<Sticky>([](Sticky* s, auto&) {
                            s->GenerateUId();
                            return std::string();
                        })},
                       {"CalculatePath", On<Sticky>([](Sticky* s, auto&) {
                            s->CalculatePath();
                            return std::string();
                        })},
                       {"CalculateName", On<Sticky>([](Sticky* s, auto&) {
                            s->CalculateName();
                            return std::string();
                        })}};
    out.push_back(std::move(sticky));

    auto server = Class<Server>("Server", "Ovix.Server");
    server.properties = {
        {"ListenerURI", On<Server>([](Server* s, auto&) { return s->ListenerURI(); })},
        {"AcceptConnections", On<Server>([](Server* s, auto&) { return Bool(s->AcceptConnections()); })},
        {"DeviceScreenScalar", On<Server>([](Server* s, auto&) { return Num(s->DeviceScreenScalar()); })}};
    out.push_back(std::move(server));

    // Every component: its switch and its object.
    auto any = Class<engine::Component>("Component", "engine.Component");
    any.properties = {
        {"enabled", [](engine::Component* c, engine::SceneObject&) { return Bool(c->IsEnabled()); }},
        {"name", [](engine::Component*, engine::SceneObject& o) { return o.Name(); }},
        {"tag", [](engine::Component*, engine::SceneObject& o) { return o.Tag(); }}};
    out.push_back(std::move(any));
    return out;
}

// The angle of GameManager.Shoot: 90 when none is given, else a finite number of degrees within the
// aim slider's range; anything else is refused before it reaches the board.
float ShotAngle(const std::string& text) {
    constexpr float kLowest = 10, kHighest = 170;
    if (text.empty()) return 90;
    float degrees = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), degrees);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(degrees) ||
        degrees < kLowest || degrees > kHighest)
        throw std::invalid_argument("GameManager.Shoot: p1 must be an angle from 10 to 170 degrees, not \"" +
                                    text + "\"");
    return degrees;
}

std::vector<StaticMethod> BuildStatics() {
    using P = StaticMethod::Param;
    auto textOf = [](const std::vector<std::optional<std::string>>& a, std::size_t i) {
        return i < a.size() && a[i] ? *a[i] : std::string();
    };
    std::vector<StaticMethod> out;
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
                       float degrees = ShotAngle(textOf(a, 0));
                       GameManager* game = GameManager::Current();
                       if (!game || !game->CanAcceptInput()) return Bool(false);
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

const char* kStaticNamespaces[] = {"Zozid.", "Quorvane.", "engine.", "Ovix."};

std::string_view StripNamespace(std::string_view name) {
    for (const char* ns : kStaticNamespaces) {
        std::string_view n(ns);
        if (name.substr(0, n.size()) == n) return name.substr(n.size());
    }
    return name;
}

}  // namespace

const std::vector<ClassInfo>& Reflection::Classes() {
    static const std::vector<ClassInfo> classes = BuildClasses();
    return classes;
}

const ClassInfo* Reflection::FindClass(std::string_view name) {
    for (auto& c : Classes())
        if (c.name == name || c.fullName == name) return &c;
    return nullptr;
}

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
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace Ovix

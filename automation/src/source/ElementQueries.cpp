// FindElement and the element queries.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Loaded.h"
#include "Ovix/Element.h"
#include "Ovix/Reflection.h"
#include "Ovix/Requests.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"

namespace Ovix::Requests {

namespace {

using engine::Component;
using engine::SceneObject;

// A missing "elementId" is looked up as the empty id, so the handlers that call this leave it to
// GetElementById to reject a bad request and need no check of their own.
ElementRef ElementParam(const JobRequest& r) {
    return JobRequest::GetElementById(r.TextParam("elementId").value_or(""));
}

// A class by name (FindElement::GetType): the registry's classes, then the program's own
// component types by their short name.
std::function<bool(const Component*)> GetType(const std::string& name) {
    // The registry is asked first, so a name it knows never reaches the scan of loaded components
    // below and is judged by the registry's own test.
    if (const ClassInfo* info = Reflection::FindClass(name)) {
        // ComponentOf hands out a transform without looking at the attached components, so a class
        // search for it gets a test that matches nothing: One reports "not found" and Multiple
        // returns an empty list.
        if (info->name == "Transform") return [](const Component*) { return false; };
        return info->is;
    }
    // An unregistered name is known only while some loaded component bears it. The returned test
    // captures the name by value because it outlives this call.
    for (auto* o : detail::LoadedObjects())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (Reflection::ShortName(o->AttachedAt(i)) == name)
                return [name](const Component* c) { return c && Reflection::ShortName(c) == name; };
    // The empty function means an unknown class. Callers must test it before use, since calling an
    // empty std::function throws.
    return nullptr;
}

// One matching component is enough, and an object without components never matches.
bool Carries(const SceneObject* o, const std::function<bool(const Component*)>& is) {
    for (int i = 0; i < o->ComponentCount(); ++i)
        if (is(o->AttachedAt(i))) return true;
    return false;
}

// The active object at a "/"-separated path from a root. The page source's paths carry no index and
// sibling names need not be unique, so every branch whose names match is tried in sibling order and
// the first object that is active in the hierarchy wins (not only the first child of each name).
SceneObject* ActiveAtPath(SceneObject& at, const std::vector<std::string_view>& parts, std::size_t depth) {
    // Needs depth < parts.size(). FindByXPath starts at 0 with at least two parts, and the next
    // line returns before the recursion could pass the last one.
    if (!at.IsLive() || at.IsDestroying() || at.Name() != parts[depth]) return nullptr;
    if (depth + 1 == parts.size()) return &at;
    // A null from one child moves on to the next. With two children named "Card", the first
    // inactive, "Card/Ok" fails under the first and is then found under the second.
    for (int i = 0; i < at.ChildCount(); ++i)
        if (SceneObject* found = ActiveAtPath(*at.GetChild(i), parts, depth + 1)) return found;
    return nullptr;
}

SceneObject* FindByXPath(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // A single name, such as "/Canvas" once its slash is stripped, takes the engine's own lookup
    // by name. The walk from the roots below handles two or more parts.
    if (path.find('/') == std::string_view::npos) return SceneObject::FindByName(path);
    std::vector<std::string_view> parts;
    // For "Canvas/Ok" (9 characters) the first slash is at 6, giving "Canvas" and at = 7; no
    // further slash is found, so min() yields 9, giving "Ok" and at = 10, which ends the loop.
    // Because the test is <=, a trailing slash adds an empty last part, which matches only an
    // object with an empty name.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    auto* eng = engine::Engine::Current();
    if (!eng) return nullptr;
    for (SceneObject* root : eng->Scenes().AllRoots())
        if (SceneObject* found = ActiveAtPath(*root, parts, 0)) return found;
    return nullptr;
}

// The shape in which a client receives an element, used for a single result and for each entry of
// a list.
Json ElementObject(const std::string& id) {
    Json o = Json::object();
    o["ELEMENT"] = id;
    return o;
}

// Finds elements from a strategy and a selector of the form "object" or "object:component". One
// picks the first match, narrows it to a component and registers its id; Multiple collects the ids
// of the matching objects' transforms.
class FindElement final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "FindElement"; }
    std::optional<JobResponse> Process() override {
        // A missing strategy becomes the empty string, which no branch accepts, so both One and
        // Multiple end in an exception. The exception's text is what the client reads as the
        // reply's value.
        std::string strategy = TextParam("strategy").value_or("");
        std::string selector = TextParam("selector").value_or("");
        (void)TextParam("context");
        return FlagParam("multiple") ? Multiple(strategy, selector) : One(strategy, selector);
    }

private:
    // Each strategy fills either obj or element. An object still has to be narrowed by the
    // component part, whereas "class name" delivers a finished element and skips that step.
    JobResponse One(const std::string& strategy, const std::string& selector) {
        // "Title:Button" splits into "Title" and "Button". A selector without a colon gets the
        // component part "Transform", so a plain name yields the object's transform.
        std::string objectPart = ElementId::ObjectPart(selector).value_or("");
        std::string componentPart = ElementId::ComponentPart(selector);
        auto notFound = [&] {
            return std::runtime_error("Could not find <" + componentPart + "> on <" + objectPart + ">");
        };
        // Without this check an empty object part would compare equal to the name or tag of an
        // object that has none.
        if (objectPart.empty()) throw notFound();
        SceneObject* obj = nullptr;
        ElementRef element;
        if (strategy == "name" || strategy == "tag name") {
            bool byName = strategy == "name";
            // The first match in listing order wins, and inactive objects count too, so a hidden
            // object can be found by name or tag.
            for (auto* o : detail::LoadedObjects())
                if ((byName ? o->Name() : o->Tag()) == objectPart) {
                    obj = o;
                    break;
                }
            if (!obj) throw notFound();
            if (byName) engine::Log::Info("FindElement: " + obj->Name());
        } else if (strategy == "id") {
            // Only the object of the registered element is kept; the component is chosen again
            // from this selector. An unknown or stale id throws inside GetElementById, and that
            // message reaches the client unchanged because the catch below does not cover it.
            obj = &JobRequest::GetElementById(objectPart).Object();
        } else if (strategy == "class name") {
            // The strategy itself names a component class, so a second component in the selector
            // would have no meaning.
            if (ElementId::HasComponentPart(selector))
                throw std::runtime_error("Find strategy type class name cannot have component part: " +
                                         selector);
            auto is = GetType(objectPart);
            if (!is) throw notFound();
            for (auto* o : detail::LoadedObjects())
                if (o->ComponentCount() > 0 && Carries(o, is)) {
                    element = ElementRef::Of(o->AttachedAt(0));
                    break;
                }
            if (!element.object) throw notFound();
        } else if (strategy == "xpath") {
            obj = FindByXPath(objectPart);
            if (!obj) throw notFound();
        } else {
            throw std::runtime_error("Find strategy type unsupported: " + strategy);
        }
        // Still null after "class name", whose branch has already set the element.
        if (obj) {
            // Whatever goes wrong in the component search is reported with the same "Could not
            // find" text that names both parts of the selector.
            try {
                element = ComponentOf(*obj, componentPart);
            } catch (const std::exception&) {
                throw notFound();
            }
        }
        // The reply carries nothing but the id, so the element is registered under it before the
        // reply is built; later requests resolve it through GetElementById.
        std::string id = JobRequest::ConstructElementId(element);
        JobRequest::RegisterElement(id, element);
        return JSONResponse::FromObject(ElementObject(id));
    }

    JobResponse Multiple(const std::string& strategy, const std::string& selector) {
        // Refused before any search, because the ids built below always denote transforms and a
        // component part would be silently dropped.
        if (ElementId::HasComponentPart(selector))
            throw std::runtime_error(
                "FindElement - Multiple strategy does not currently support component selection");
        std::string objectPart = ElementId::ObjectPart(selector).value_or("");
        std::vector<std::string> ids;
        auto add = [&](SceneObject* o) {
            ids.push_back(JobRequest::ConstructElementId(ElementRef::Transform(o)));
        };
        if (strategy == "name" || strategy == "tag name") {
            bool byName = strategy == "name";
            // No match is no error here: the client gets status "0" and an empty array, while One
            // throws.
            for (auto* o : detail::LoadedObjects())
                if ((byName ? o->Name() : o->Tag()) == objectPart) add(o);
        } else if (strategy == "class name") {
            if (auto is = GetType(objectPart))
                for (auto* o : detail::LoadedObjects())
                    if (Carries(o, is))
                        for (int i = 0; i < o->ComponentCount(); ++i) add(o);
        } else if (strategy == "id") {
            throw std::runtime_error("FindElement - You cannot find multiple of the same id");
        } else if (strategy == "xpath") {
            throw std::runtime_error("FindElement - Do not currently support xpath");
        } else {
            throw std::runtime_error("Find strategy type unsupported: " + strategy);
        }
        return JSONResponse::FromArray<std::string>(ids,
                                                    [](const std::string& id) { return ElementObject(id); });
    }

    // Tries exact short names first, then the registry's test, so an exact match wins even when an
    // earlier component would satisfy the registry. Throws when neither pass finds anything.
    static ElementRef ComponentOf(SceneObject& obj, const std::string& className) {
        if (className == "Transform") return ElementRef::Transform(&obj);
        for (int i = 0; i < obj.ComponentCount(); ++i)
            if (Reflection::ShortName(obj.AttachedAt(i)) == className)
                return ElementRef::Of(obj.AttachedAt(i));
        if (const ClassInfo* info = Reflection::FindClass(className))
            for (int i = 0; i < obj.ComponentCount(); ++i)
                if (info->is(obj.AttachedAt(i))) return ElementRef::Of(obj.AttachedAt(i));
        // One catches this and puts its own message in place, so the text never reaches the
        // client.
        throw std::runtime_error("no component");
    }
};

class PageSource final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "PageSource"; }
    std::optional<JobResponse> Process() override { return JobResponse(WritePageSource()); }
};

// Reads a property or calls a method by name on an element. The element is resolved first, so a
// bad id is reported before an unsupported type.
class ElementReflection final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "ElementReflection"; }
    std::optional<JobResponse> Process() override {
        ElementRef e = ElementParam(*this);
        std::string type = TextParam("type").value_or("");
        std::string name = TextParam("name").value_or("");
        if (type == "property") return JobResponse(Element::ReflectProperty(e, name));
        if (type == "method0") return JobResponse(Element::ReflectMethod0(e, name));
        throw std::runtime_error("Unsupported element request");
    }
};

class GetElementAttribute final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "GetElementAttribute"; }
    std::optional<JobResponse> Process() override {
        ElementRef e = ElementParam(*this);
        std::string a = TextParam("attribute").value_or("");
        // Truth values travel as the words "true" and "false", not as JSON booleans.
        auto flag = [](bool b) { return JobResponse(b ? "true" : "false"); };
        if (a == "name") return JobResponse(Element::GetName(e));
        if (a == "className") return JobResponse(Element::GetClassName(e));
        if (a == "displayed") return flag(Element::DetermineDisplayed(e));
        if (a == "enabled") return flag(Element::GetEnabled(e));
        if (a == "selected") return flag(Element::GetSelected(e));
        throw std::runtime_error("Unsupported element request");
    }
};

// Cuts toward zero, so 12.9 gives "12" and -0.5 gives "0". The value must be finite and fit a long
// long, as the cast is undefined otherwise.
std::string Whole(float v) { return std::to_string(static_cast<long long>(v)); }

class GetElementLocation final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "GetElementLocation"; }
    std::optional<JobResponse> Process() override {
        ScreenRect r = Element::ConstructScreenRect(ElementParam(*this));
        Json o = Json::object();
        o["x"] = Whole(r.x);
        o["y"] = Whole(r.y);
        // Screen rectangles are flat, so the third coordinate is a constant, as is the depth in
        // GetElementSize.
        o["z"] = "0";
        return JobResponse::FromJson(std::move(o));
    }
};

class GetElementSize final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "GetElementSize"; }
    std::optional<JobResponse> Process() override {
        ScreenRect r = Element::ConstructScreenRect(ElementParam(*this));
        Json o = Json::object();
        o["width"] = Whole(r.width);
        o["height"] = Whole(r.height);
        o["depth"] = "0";
        return JobResponse::FromJson(std::move(o));
    }
};

class GetElementText final : public JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "GetElementText"; }
    std::optional<JobResponse> Process() override {
        ElementRef e = ElementParam(*this);
        // Looks at the element's own object, whichever component the id names, and not at its
        // children: a page whose text sits in a child object gets the error below.
        if (auto* t = e.Object().Attached<engine::ui::Text>()) return JobResponse(t->text());
        throw std::runtime_error("The element " + e.Object().Name() + " has no text");
    }
};

// Builds one request type from its parameters; T must take a Json in its constructor, which the
// classes above inherit from JobRequest.
template <class T>
std::unique_ptr<JobRequest> Make(Json p) {
    return std::make_unique<T>(std::move(p));
}

}  // namespace

// The names here must match what each class returns from Name(). A name outside this list gives
// null rather than an exception, so the caller has to check.
std::unique_ptr<JobRequest> MakeElementQuery(const std::string& name, Json params) {
    if (name == "FindElement") return Make<FindElement>(std::move(params));
    if (name == "PageSource") return Make<PageSource>(std::move(params));
    if (name == "ElementReflection") return Make<ElementReflection>(std::move(params));
    if (name == "GetElementAttribute") return Make<GetElementAttribute>(std::move(params));
    if (name == "GetElementLocation") return Make<GetElementLocation>(std::move(params));
    if (name == "GetElementSize") return Make<GetElementSize>(std::move(params));
    if (name == "GetElementText") return Make<GetElementText>(std::move(params));
    return nullptr;
}

}  // namespace Ovix::Requests

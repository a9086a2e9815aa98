// The UI hierarchy as XML: one element per object that holds a UI behaviour.
#include <pugixml.hpp>

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "Loaded.h"
#include "Ovix/Element.h"
#include "Ovix/Requests.h"
#include "engine/media/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Pressable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"

namespace Ovix::Requests {

namespace {

using engine::SceneObject;
constexpr const char* kObjectClass = "engine.SceneObject";

// A UI behaviour: a component of the toolkit other than the rectangle and the UI system, or a
// drawing surface or drawing group.
bool IsUiBehaviour(const engine::Component* c) {
    // The order of these tests matters: the rectangle and the UI system must be turned away before
    // the prefix test at the end, which accepts any type name that starts with the toolkit's
    // namespace.
    if (!c) return false;
    if (dynamic_cast<const engine::ui::Canvas*>(c) || dynamic_cast<const engine::DrawGroup*>(c)) return true;
    if (dynamic_cast<const engine::ui::RectTransform*>(c) || dynamic_cast<const engine::ui::UiSystem*>(c))
        return false;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    return c->TypeName().rfind("engine::ui::", 0) == 0;
}

bool IsRelevant(const SceneObject* o) {
    for (int i = 0; i < o->ComponentCount(); ++i)
        if (IsUiBehaviour(o->AttachedAt(i))) return true;
    return false;
}

// Decides whether a branch is worth visiting. An inactive object ends its whole branch, while an
// active one without UI behaviour still counts when an active descendant has one.
bool LiveSubtreeRelevant(SceneObject* o) {
    if (!o->IsLive()) return false;
    if (IsRelevant(o)) return true;
    for (int i = 0; i < o->ChildCount(); ++i)
        if (LiveSubtreeRelevant(o->GetChild(i))) return true;
    return false;
}

// Blanks and parentheses become "."; so does any other character an XML name cannot hold (the
// framework's own objects are named "[SINGLETON] ..." and "[FadeTransition]"), and a name that
// cannot start an XML name gets a leading "_". The "name" attribute keeps the object's own name.
std::string ElementName(const std::string& objectName) {
    // Bytes from 0x80 up pass, so the multi-byte characters of a UTF-8 name survive whole.
    auto nameStart = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
    auto nameChar = [&](unsigned char c) { return nameStart(c) || std::isdigit(c) || c == '-' || c == '.'; };
    std::string n = objectName;
    // "Bad Name (1)" becomes "Bad.Name..1.", one dot for each replaced byte.
    for (char& c : n)
        if (!nameChar(static_cast<unsigned char>(c))) c = '.';
    // "[SINGLETON] Pool" is ".SINGLETON..Pool" by now; a dot may not start an XML name, so it ends
    // as "_.SINGLETON..Pool".
    if (!n.empty() && !nameStart(static_cast<unsigned char>(n[0]))) n.insert(n.begin(), '_');
    if (n.empty())
        throw std::runtime_error("The object name \"" + objectName + "\" is not a valid XML element name");
    return n;
}

std::string Flag(bool b) { return b ? "true" : "false"; }
std::string Whole(float v) { return std::to_string(static_cast<long long>(v)); }

// Compares the exact dynamic type, so unlike with dynamic_cast a class derived from T does not
// count.
template <class T>
bool HasExactly(const SceneObject* o) {
    for (int i = 0; i < o->ComponentCount(); ++i) {
        const engine::Component* c = o->AttachedAt(i);
        if (c && typeid(*c) == typeid(T)) return true;
    }
    return false;
}

// Writes an element for a relevant object and descends. When the object has no UI behaviour, here
// stays the parent, so its children hang below the nearest ancestor that was written.
void Visit(SceneObject* o, int index, pugi::xml_node parent) {
    pugi::xml_node here = parent;
    if (IsRelevant(o)) {
        here = parent.append_child(ElementName(o->Name()).c_str());
        ElementRef self = ElementRef::Transform(o);
        auto sticky = o->Attached<Sticky>();
        ScreenRect r;
        // An object whose rectangle cannot be worked out is still listed, with the bounds of a
        // default ScreenRect, so one such object does not cost the client the whole page source.
        try {
            r = Element::ConstructScreenRect(self);
        } catch (const std::exception&) {
        }
        bool clickable = HasExactly<engine::ui::Button>(o) || HasExactly<engine::ui::Toggle>(o);
        here.append_attribute("class") = kObjectClass;
        here.append_attribute("package") = kObjectClass;
        here.append_attribute("isOvix") = "true";
        here.append_attribute("name") = o->Name().c_str();
        // pugixml copies the text on assignment, so pointers into temporary strings are fine here.
        here.append_attribute("xpath") = Element::ConstructXPath(self).c_str();
        here.append_attribute("index") = std::to_string(index).c_str();
        here.append_attribute("resource-id") = sticky ? sticky->Id().c_str() : "";
        here.append_attribute("enabled") = Flag(o->IsLiveSelf()).c_str();
        here.append_attribute("displayed") = Flag(o->IsLive()).c_str();
        // The second pair is width and height, not the opposite corner: a canvas filling a 640 by
        // 1136 screen gives "[0,0][640,1136]".
        std::string bounds =
            "[" + Whole(r.x) + "," + Whole(r.y) + "][" + Whole(r.width) + "," + Whole(r.height) + "]";
        here.append_attribute("bounds") = bounds.c_str();
        here.append_attribute("clickable") = Flag(clickable).c_str();
        here.append_attribute("checkable") = Flag(HasExactly<engine::ui::Toggle>(o)).c_str();
    }
    // The index is the child's real position in its parent; skipped siblings are counted, so the
    // written indices can have gaps.
    for (int i = 0; i < o->ChildCount(); ++i) {
        SceneObject* child = o->GetChild(i);
        if (LiveSubtreeRelevant(child)) Visit(child, i, here);
    }
}

}  // namespace

std::string WritePageSource() {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("hierarchy");
    auto* eng = engine::Engine::Current();
    // Without an engine the reply is an empty hierarchy, not an error.
    if (eng) {
        int index = 0;
        for (auto* r : eng->Scenes().AllRoots()) {
            if (!r->IsLive() || r->IsDestroying()) continue;
            // Roots are numbered after the inactive ones are skipped, unlike children. A root
            // without UI uses up a number although it writes no element itself.
            Visit(r, index++, root);
        }
    }
    std::ostringstream out;
    // Raw format writes no indentation or line breaks.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace Ovix::Requests

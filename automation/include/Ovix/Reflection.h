#pragma once
// The agent's explicit reflection registry: the program's own component types with the
// properties and zero-argument methods a test may read or call by name, and a short list of
// static methods. Nothing outside this registry is reachable by name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace Ovix {

struct ClassInfo {
    std::string name;      // without namespace ("Button")
    std::string fullName;  // with it ("engine.ui.Button")
    // True when the component is of this class (or derives from it); the transform class takes none.
    std::function<bool(const engine::Component*)> is;
    std::function<bool(const engine::Component*)> isExactly;
    std::vector<std::pair<std::string, std::function<std::string(engine::Component*, engine::SceneObject&)>>>
        properties;
    std::vector<std::pair<std::string, std::function<std::string(engine::Component*, engine::SceneObject&)>>>
        methods0;
};

struct StaticMethod {
    enum class Param { Text, Number };
    std::string className;
    std::string method;
    std::vector<Param> params;
    // Text parameters get their "pN" (or none), the others nothing; the result's text, or none.
    std::function<std::optional<std::string>(const std::vector<std::optional<std::string>>&)> call;
};

class Reflection {
public:
    static const std::vector<ClassInfo>& Classes();
    // By short or full name ("Button", "engine.ui.Button"); the transform's class is "Transform".
    static const ClassInfo* FindClass(std::string_view name);
    // The registered class that describes `c` most closely: its exact class, else the first base.
    static const ClassInfo* ClassOf(const engine::Component* c);
    static const StaticMethod* FindStatic(std::string_view className, std::string_view method);
    static bool HasStaticClass(std::string_view className);
    // "engine::ui::Button" -> "engine.ui.Button"; ShortName -> "Button".
    static std::string FullName(const engine::Component* c);
    static std::string ShortName(const engine::Component* c);
};

}  // namespace Ovix

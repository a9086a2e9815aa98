#pragma once
// Registration shared by the three managers: the direct children that carry a handler of the
// manager's kind, by object name. A name already taken by a live screen is skipped with an error
// (the other children still register); a dead entry (its scene is gone) is replaced.
#include <functional>
#include <map>
#include <string>

#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace Zozid::detail {

template <class Handler>
void RegisterChildren(engine::SceneObject* parent, std::map<std::string, engine::Handle<Handler>>& registry,
                      const char* manager, const std::function<void(Handler*)>& hide) {
    for (int i = 0; i < parent->ChildCount(); ++i) {
        engine::SceneObject* child = parent->GetChild(i);
        Handler* handler = child->Attached<Handler>();
        if (!handler) continue;
        hide(handler);
        auto it = registry.find(child->Name());
        if (it != registry.end() && it->second && it->second.Get() != handler) {
            engine::Log::Error(std::string(manager) + ".OnCreate duplicate screen name '" + child->Name() +
                               "' skipped.");
            continue;
        }
        registry[child->Name()] = engine::Handle<Handler>(handler);
    }
}

}  // namespace Zozid::detail

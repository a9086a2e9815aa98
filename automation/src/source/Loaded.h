#pragma once
// The loaded scene objects in the engine's listing order (active scene, then the kept objects;
// each root depth first), inactive ones included.
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace Ovix::detail {

inline std::vector<engine::SceneObject*> LoadedObjects() {
    std::vector<engine::SceneObject*> out;
    auto* eng = engine::Engine::Current();
    if (!eng) return out;
    for (auto* root : eng->Scenes().AllRoots())
        root->ForEachInTree([&](engine::SceneObject* o) {
            if (!o->IsDestroying()) out.push_back(o);
        });
    return out;
}

}  // namespace Ovix::detail

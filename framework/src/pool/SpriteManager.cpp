/*
 * Looks up sprites by name and registers a list of them; a name without a sprite is logged and
 * left out, so the returned list can be shorter and its positions need not match the names.
 */
#include "Quorvane/SpriteManager.h"

#include "engine/Log.h"

namespace Quorvane::Vrel {

std::vector<engine::SpritePtr> SpriteManager::FromLibrary(const std::vector<std::string>& names) {
    std::vector<engine::SpritePtr> list;
    list.reserve(names.size());
    for (const std::string& name : names) {
        if (engine::SpritePtr sprite = engine::Sprites::Get(name))
            list.push_back(std::move(sprite));
        else
            engine::Log::Warning("SpriteManager: no sprite \"" + name + "\" in the resource folder");
    }
    return list;
}

void SpriteManager::OnCreate() {
    for (const engine::SpritePtr& sprite : sprites)
        if (sprite) Register(sprite->Name(), sprite);
}

}  // namespace Quorvane::Vrel

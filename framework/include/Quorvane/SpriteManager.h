#pragma once
// The sprite registry: sprites by name for the block kinds, balls and skins.
//
// `Vrel::SpriteManager` holds the engine's sprites (engine::SpritePtr), registered under their own
// names; the scene data gives the sprites, or the names of sprites in the resource folder.
// `Vrel::BasicSpriteManager<SpriteRef>` is the same registry over any default-constructible, copyable
// handle whose default value means "none" (tests, tools).
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Quorvane/Singleton.h"
#include "engine/media/Sprite.h"

namespace Quorvane::Vrel {

// The look-up shared by the registries; `Derived` is the singleton type.
template <class Derived, class SpriteRef>
class SpriteRegistryBase : public Zozid::Singleton<Derived> {
public:
    // The registered sprite of that name, or none (no log line).
    SpriteRef GetSprite(const std::string& name) const {
        auto it = dicSprites.find(name);
        return it == dicSprites.end() ? SpriteRef{} : it->second;
    }
    // A later sprite with the same name replaces the earlier one; an empty name or sprite is skipped.
    void Register(const std::string& name, SpriteRef sprite) {
        if (!name.empty() && sprite) dicSprites[name] = std::move(sprite);
    }
    bool Has(const std::string& name) const { return dicSprites.contains(name); }
    std::size_t Count() const { return dicSprites.size(); }

private:
    std::unordered_map<std::string, SpriteRef> dicSprites;
};

template <class SpriteRef>
class BasicSpriteManager : public SpriteRegistryBase<BasicSpriteManager<SpriteRef>, SpriteRef> {
public:
    using Entry = std::pair<std::string, SpriteRef>;
    BasicSpriteManager() = default;
    explicit BasicSpriteManager(std::vector<Entry> list) : sprites(std::move(list)) {}

    void OnCreate() override {
        for (auto& [name, sprite] : sprites) this->Register(name, sprite);
    }

    std::vector<Entry> sprites;  // the scene data
};

class SpriteManager : public SpriteRegistryBase<SpriteManager, engine::SpritePtr> {
public:
    SpriteManager() = default;
    explicit SpriteManager(std::vector<engine::SpritePtr> list) : sprites(std::move(list)) {}
    // The scene data as names of the resource folder's sprites ("Sprites/<name>.svg"), in order; a
    // name without a sprite is left out with a warning (the scene data is wrong, play goes on).
    static std::vector<engine::SpritePtr> FromLibrary(const std::vector<std::string>& names);

    // Registers the sprites of `sprites` in order, each under its own name.
    void OnCreate() override;

    std::vector<engine::SpritePtr> sprites;  // the scene data
};

}  // namespace Quorvane::Vrel

#pragma once
// The sprite registry: sprites by name for the block kinds, balls and skins.
//
// Generic over the sprite handle until the media layer's sprite type settles: `SpriteRef` is any
// default-constructible, copyable handle whose default value means "none" (a shared pointer, an id).
// The game names its registry `Vrel::SpriteManager` as an alias of the instantiation it uses.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Quorvane/Singleton.h"

namespace Quorvane::Vrel {

template <class SpriteRef>
class BasicSpriteManager : public Zozid::Singleton<BasicSpriteManager<SpriteRef>> {
public:
    using Entry = std::pair<std::string, SpriteRef>;
    BasicSpriteManager() = default;
    explicit BasicSpriteManager(std::vector<Entry> list) : sprites(std::move(list)) {}

    // The registered sprite of that name, or none (no log line).
    SpriteRef GetSprite(const std::string& name) const {
        auto it = dicSprites.find(name);
        return it == dicSprites.end() ? SpriteRef{} : it->second;
    }
    // A later sprite with the same name replaces the earlier one.
    void Register(const std::string& name, SpriteRef sprite) {
        if (!name.empty() && sprite) dicSprites[name] = std::move(sprite);
    }
    std::size_t Count() const { return dicSprites.size(); }

    void Awake() override {
        for (auto& [name, sprite] : sprites) Register(name, sprite);
    }

    std::vector<Entry> sprites;  // the scene data

private:
    std::unordered_map<std::string, SpriteRef> dicSprites;
};

}  // namespace Quorvane::Vrel

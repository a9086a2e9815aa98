#pragma once
// Sprites and texts of the play field by name.
#include <string>
#include <string_view>

#include "engine/media/Sprite.h"

namespace GameSprites {
// The sprite of that name, or none (an absent sprite is normal: nothing is drawn).
inline engine::SpritePtr Get(std::string_view name) { return engine::Sprites::Get(name); }
// "{0}" in `pattern` replaced by the number: Format("obj_brick_{0}", 3) is "obj_brick_3".
std::string Format(std::string_view pattern, int value);
}  // namespace GameSprites

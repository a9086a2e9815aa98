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
// The chosen ball skin: the sprite stored under "SELECT_BALL_NAME" when the registry has it, else
// the default "obj_ball" (a skin of a newer data file, or a stale choice, still shows a ball).
std::string BallSkin();
}  // namespace GameSprites

#pragma once
// The play field's sounds go through the UI framework's sound player, so the stored effects switch
// ("ROZUZ_OZIRO_ZUR") silences them like every other effect.
#include <memory>

#include "gameplay/GameSound.h"

namespace tarnwhistle {

std::shared_ptr<IGameSound> MakeAPSoundPlayer();

}  // namespace tarnwhistle

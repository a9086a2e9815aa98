#pragma once
// A stand-in scene the game shows until the real screens exist: a board of blocks with their
// life numbers, balls, the aim guide, a crash burst and the level title.
#include "engine/Scene.h"

namespace tarnwhistle {

// Registers the scene "Demo" with the engine's scene manager.
void RegisterDemoScene(engine::SceneSwitcher& scenes);
void BuildDemoScene(engine::Scene& scene);

}  // namespace tarnwhistle

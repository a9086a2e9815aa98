#pragma once
// The play field scene: camera, background, walls, the board's parents, the aim, the turn aids,
// the handlers, the HUD texts and the button bar, plus the pooled templates of every block kind,
// ball and effect. The app builds it once for the play scene and then plays levels on it.
#include <string>
#include <vector>

namespace Data {
class LevelData;
}
namespace engine {
class SceneSwitcher;
class Templates;
}  // namespace engine

class GameManager;

namespace PlayField {

// The layout of the field, in world units (camera at the origin, orthographic size 5.68).
struct Layout {
    float cameraSize = 5.68f;
    float bottomWallTop = -2.28f;  // the launch row's floor
    float topWallBottom = 3.62f;
    float sideWallInner = 2.80f;  // the board spans +-2.79
    float boardRowZeroY = 0.03f;  // centre of row 0
};

// The names of every pooled template the play field uses.
std::vector<std::string> TemplateNames();
// Registers them with the engine's templates (again: replaced).
void RegisterTemplates(engine::Templates& templates);

// Builds the play field in the active scene and returns its GameManager. The engine's physics
// and audio are made here when the process has none yet (kept for its life).
GameManager* Build(const Layout& layout = {});
// Build, then GameManager::Release and Init with the level: a level ready for the first shot.
GameManager* BuildAndStart(Data::LevelData& level, const Layout& layout = {});

// Registers a scene of that name whose builder plays the level of the given index of the data
// root (the first level when the index is out of range).
void RegisterScene(engine::SceneSwitcher& scenes, const std::string& name = "Play", int levelIndex = 0);

}  // namespace PlayField

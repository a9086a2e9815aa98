#pragma once
// The game's two scenes:
//   "loading"  the loading scene: a tip, the consent step, then "play" loads behind the bar
//   "play"     the play scene: the Director first, then the play field, the pages, the popups and
//              the overlays; loaded once per process
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {
class SceneSwitcher;
struct SceneLoad;
}  // namespace engine
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace tarnwhistle {

class LoadingHandler : public engine::Component {
public:
    engine::Handle<engine::ui::Image> progress;
    engine::Handle<engine::ui::Text> textTip;
    std::vector<std::string> tips = DefaultTips();
    // The scene loaded behind the bar.
    std::string nextScene = "play";

    static std::vector<std::string> DefaultTips();

    void OnCreate() override;
    void Start() override;

private:
    engine::Routine CoLoading();
};

void RegisterGameScenes(engine::SceneSwitcher& scenes);

}  // namespace tarnwhistle

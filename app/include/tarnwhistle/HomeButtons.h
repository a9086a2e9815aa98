#pragma once
// The two buttons that several screens share: the daily-mission button (main page, level list)
// and the ball-skin collection button (main page, play page).
#include <array>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
}
namespace Zozid {
class PuddingAnimation2;
}

namespace tarnwhistle {

class DailyMissionButton : public engine::Component {
public:
    engine::Handle<engine::ui::Image> imgIcon;
    // Element 0: a reward waits to be claimed; element 1: no mission, in progress or expired.
    std::array<std::string, 2> sprites{};

    void SetVisible(bool isVisible);
    // `complete` is the mission state 0, 1 or 2; any other value changes nothing.
    void SetIcon(int complete);
};

class StarQuestButton : public engine::Component {
public:
    engine::Handle<Zozid::PuddingAnimation2> puddingAnimationStarQuest;
    engine::Handle<engine::SceneObject> goShine;

    void SetComplete(bool isComplete);
};

}  // namespace tarnwhistle

#pragma once
// The introductions of the four paid boosters: one popup each, shown by the booster's handler at
// the start of its free level. They are popups of the screen model (shown through the popup
// manager, with the scale pop), close with a null result from their button or the back key, and
// play "popup" as they open and as they close.
#include <string>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"

namespace engine {
class SceneObject;
}

class BoosterTutorialPopup : public Zozid::APPopupHandler {
public:
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    // Hides the popup only while it is on top and not animating.
    void OnEscape();
    void OnClickClose();

    engine::Handle<engine::SceneObject> body;  // the panel that pops in
};

class HammerTutorialPopup : public BoosterTutorialPopup {};
class LaserBallTutorialPopup : public BoosterTutorialPopup {};
class ThunderTutorialPopup : public BoosterTutorialPopup {};
class DoubleBallTutorialPopup : public BoosterTutorialPopup {};

namespace BoosterTutorialPopups {

// Builds the four popups, inactive, under the popup manager's object `manager`; call it before
// the manager wakes, which registers them by name.
void Build(engine::SceneObject* manager);

// Makes sure the four are registered: when they are not (no popup manager holds them yet), a
// popup manager of their own is made in the active scene.
void EnsureRegistered();

}  // namespace BoosterTutorialPopups

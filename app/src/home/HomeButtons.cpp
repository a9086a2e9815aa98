/*
 * Switches the state-dependent parts of two home buttons, the mission badge and the star button's
 * animation and glow, from values the caller passes in.
 */
#include "tarnwhistle/HomeButtons.h"

#include "Zozid/Widgets.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"

namespace tarnwhistle {

void DailyMissionButton::SetVisible(bool isVisible) { GetObject()->SetLive(isVisible); }

void DailyMissionButton::SetIcon(int complete) {
    engine::ui::Image* icon = imgIcon.Get();
    if (!icon) return;
    switch (complete) {
        case 0:
        case 1:
            icon->GetObject()->SetLive(true);
            // State 1 takes the first sprite and state 0 the second, so the sprites must be filled
            // in that order.
            icon->SetSprite(sprites[complete == 1 ? 0 : 1]);
            break;
        case 2: icon->GetObject()->SetLive(false); break;
        default: break;
    }
}

void StarQuestButton::SetComplete(bool isComplete) {
    if (Zozid::PuddingAnimation2* anim = puddingAnimationStarQuest.Get()) anim->SetEnabled(isComplete);
    if (engine::SceneObject* shine = goShine.Get()) shine->SetLive(isComplete);
}

}  // namespace tarnwhistle

#pragma once
// A popup's scale pop: the visible root grows to 102 %, settles to 99 % and back to 100 % in a
// quarter of a second, behind an optional dim curtain that fades in. The close has no visible
// animation; the popup base switches the popup off afterwards. Tweens carry this component as id.
// A popup that shows over a paused board (time scale 0) pops on the real clock (onRealClock).
#include <functional>

#include "Zozid/Screen.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine::ui {
class Image;
}

namespace Zozid {

class CustomPopupAnimation : public engine::Component, public IPopupAnimation {
public:
    engine::Handle<engine::SceneObject> target;  // the popup's visible root
    engine::Handle<engine::ui::Image> curtain;   // optional dim background
    bool isWaitBgAni = false;                    // the pop waits for the curtain fade
    float bgAniTime = 0.1f;
    bool onRealClock = false;  // the pop and the curtain fade ignore the time scale

    engine::Routine AnimationIn() override;
    engine::Routine AnimationOut() override;
    void AnimateShow(std::function<void()> onComplete);
    void AnimateClose(std::function<void()> onComplete);
    // The visible world size of the current page's camera.
    engine::Vec2 GetScreenSize() const;

    void OnCreate() override;

private:
    void Complete(const std::function<void()>& onComplete);
    engine::Vec2 screenSize{};
    engine::Vec3 originalPos{}, originalScale{1, 1, 1};
    engine::Color originalBackgroundColor{};
};

}  // namespace Zozid

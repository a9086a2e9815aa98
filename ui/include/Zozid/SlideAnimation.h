#pragma once
// A popup that slides in from a screen edge and out through one (random edges by default).
#include "Zozid/Screen.h"
#include "engine/Component.h"
#include "engine/Ease.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace Zozid {

class SlideAnimation : public engine::Component, public IPopupAnimation {
public:
    enum class DIRECTION { RANDOM = 0, LEFT = 1, RIGHT = 2, UP = 3, DOWN = 4 };

    engine::Handle<engine::ui::RectTransform> _root;  // what slides
    DIRECTION _inDirection = DIRECTION::RANDOM;
    DIRECTION _outDirection = DIRECTION::RANDOM;
    float _inDuration = 0.5f;
    float _outDuration = 0.5f;
    engine::Ease _inEaseType = engine::Ease::OutBack;
    engine::Ease _outEaseType = engine::Ease::InBack;

    // The drawing surface at or below this object, looked up at first use.
    engine::ui::Canvas* CV() const;
    // Off-screen start or end for a direction, in the canvas's pixel size (RANDOM draws anew).
    engine::Vec2 GetTargetPosition(DIRECTION direction) const;

    engine::Routine AnimationIn() override;
    engine::Routine AnimationOut() override;

private:
    mutable engine::Handle<engine::ui::Canvas> _canvas;
};

}  // namespace Zozid

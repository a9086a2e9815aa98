/*
 * Slides a popup or page root between its resting offset of zero and a place one canvas size away.
 * Both directions first kill the tween running on the root, set their starting offset and then
 * wait for the new tween.
 */
#include "Zozid/SlideAnimation.h"

#include <random>

#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTweens.h"

namespace Zozid {

using namespace engine;

namespace {
thread_local std::mt19937 g_directionRng{std::random_device{}()};
}  // namespace

ui::Canvas* SlideAnimation::CV() const {
    if (!_canvas) _canvas = Handle<ui::Canvas>(GetObject()->AttachedBelow<ui::Canvas>(true));
    return _canvas.Get();
}

Vec2 SlideAnimation::GetTargetPosition(DIRECTION direction) const {
    if (direction == DIRECTION::RANDOM) {
        // RANDOM relies on the four real directions having the enum values 1 to 4.
        direction = static_cast<DIRECTION>(std::uniform_int_distribution<int>(1, 4)(g_directionRng));
    }
    ui::Canvas* canvas = CV();
    // A canvas 1080 pixels wide gives {-1080, 0} for LEFT. Without a canvas the offset is zero, so
    // the root stays in place.
    Rect px = canvas ? canvas->pixelRect() : Rect{};
    switch (direction) {
        case DIRECTION::LEFT: return {-px.width, 0};
        case DIRECTION::RIGHT: return {px.width, 0};
        case DIRECTION::UP: return {0, px.height};
        case DIRECTION::DOWN: return {0, -px.height};
        default: return {};
    }
}

Routine SlideAnimation::AnimationIn() {
    ui::RectTransform* root = _root.Get();
    if (!root) co_return;
    engine::tweens::Kill(static_cast<const void*>(root));  // a slide still running (an ended close)
    root->SetAnchorOffset(GetTargetPosition(_inDirection));
    co_await UntilTweenDone(ui::tweens::TweenAnchorOffset(root, {0, 0}, _inDuration).WithEase(_inEaseType));
}

Routine SlideAnimation::AnimationOut() {
    ui::RectTransform* root = _root.Get();
    if (!root) co_return;
    engine::tweens::Kill(static_cast<const void*>(root));
    // Starts from rest even if the opening slide was cut off midway.
    root->SetAnchorOffset({0, 0});
    co_await UntilTweenDone(
        ui::tweens::TweenAnchorOffset(root, GetTargetPosition(_outDirection), _outDuration)
            .WithEase(_outEaseType));
}

}  // namespace Zozid

#pragma once
// Easing curves for tweens: f(0) = 0, f(1) = 1, in between the shape of the curve.
// The default ease of a new tween is OutQuad (TweenManager::SetDefaultEase changes it);
// sequences default to Linear, so a sequence's own time runs evenly unless asked otherwise.

namespace engine {

enum class Ease : unsigned char {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,  // overshoot (default 1.70158)
    InElastic,
    OutElastic,
    InOutElastic,  // overshoot acts as amplitude (default 1)
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased value at `t` (0..1). `overshoot` <= 0 takes the curve's usual value.
float EvaluateEase(Ease ease, float t, float overshoot = 0);

const char* ToString(Ease ease);

}  // namespace engine

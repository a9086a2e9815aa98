/*
 * Evaluates an easing curve by handing over to ease_detail, and turns an Ease value into printable
 * text; neither function keeps any state.
 */
#include "engine/Ease.h"

#include "EaseCurves.h"

namespace engine {

// Passes all three arguments on unchanged, with no clamping of t here. TweenWorld::SeqTime calls
// the same ease_detail::Evaluate, so a curve sampled through this function matches the one that
// bends a sequence's timeline.
float EvaluateEase(Ease ease, float t, float overshoot) { return ease_detail::Evaluate(ease, t, overshoot); }

// The results are string literals, so they stay valid for the whole run and must not be freed. The
// switch has no default, which lets compilers warn when a new Ease value lacks a case.
const char* ToString(Ease ease) {
    switch (ease) {
        case Ease::Linear: return "Linear";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InOutCubic: return "InOutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InOutQuart: return "InOutQuart";
        case Ease::InQuint: return "InQuint";
        case Ease::OutQuint: return "OutQuint";
        case Ease::InOutQuint: return "InOutQuint";
        case Ease::InExpo: return "InExpo";
        case Ease::OutExpo: return "OutExpo";
        case Ease::InOutExpo: return "InOutExpo";
        case Ease::InCirc: return "InCirc";
        case Ease::OutCirc: return "OutCirc";
        case Ease::InOutCirc: return "InOutCirc";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
        case Ease::InOutBack: return "InOutBack";
        case Ease::InElastic: return "InElastic";
        case Ease::OutElastic: return "OutElastic";
        case Ease::InOutElastic: return "InOutElastic";
        case Ease::InBounce: return "InBounce";
        case Ease::OutBounce: return "OutBounce";
        case Ease::InOutBounce: return "InOutBounce";
    }
    // Reached by a value without a case, such as an out-of-range integer cast to Ease; callers
    // therefore get printable text and never null.
    return "?";
}

}  // namespace engine

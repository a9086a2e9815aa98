/*
 * Maps the progress of a tween, from 0 to 1, to an eased value that starts at 0 and ends at 1.
 * Evaluate picks the formula, with bounce and elastic curves going through their own helpers.
 * In-out forms join two half-size curves at t = 0.5. Progress is not clamped in general, so
 * callers should stay within 0 to 1.
 */
#pragma once
// The curves themselves, inline so the tween update loop can evaluate them without a call.
#include <cmath>

#include "engine/Ease.h"

namespace engine::ease_detail {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, each shifted to its own low point. They meet at height 1, as
// at t = 1 / 2.75, and the later low points rise to 0.75, 0.9375 and 0.984375.
inline float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

inline float Elastic(float t, float amplitude, float period, bool out) {
    // The ends are returned exactly, since the decaying wave has not fully died out there.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Below 1, 1 / a would exceed 1 and asin would give NaN.
    float a = amplitude < 1 ? 1 : amplitude;
    // The phase shift makes the wave start on its mark: for the out form at t = 0 the sine is -1 /
    // a, so a times it plus 1 is 0.
    float s = period / (2 * kPi) * std::asin(1 / a);
    if (out) return a * std::exp2(-10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
    t -= 1;
    return -(a * std::exp2(10 * t) * std::sin((t - s) * 2 * kPi / period));
}

// Only the back and elastic curves read overshoot, and zero or less selects their default. A value
// outside the enum's cases falls through to linear.
inline float Evaluate(Ease ease, float t, float overshoot) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // The second half mirrors the first: at t = 0.75 it gives 1 - 0.5 * 0.5 / 2 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = -2 * t + 2;
            return 1 - u * u * u / 2;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            float u = 1 - t;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8 * t * t * t * t;
            float u = -2 * t + 2;
            return 1 - u * u * u * u / 2;
        }
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = 1 - t;
            return 1 - u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = -2 * t + 2;
            return 1 - u * u * u * u * u / 2;
        }
        // The formula alone would give 2^-10 at t = 0, so the start is pinned to 0.
        case Ease::InExpo: return t <= 0 ? 0 : std::exp2(10 * t - 10);
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
        // The root needs t between -1 and 1; beyond that the result is NaN.
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InBack: {
            float s = overshoot > 0 ? overshoot : kBack;
            // Negative until t reaches s / (s + 1), about 0.63 by default, which makes the pull
            // back before the move.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            float s = overshoot > 0 ? overshoot : kBack;
            float u = t - 1;
            return 1 + u * u * ((s + 1) * u + s);
        }
        case Ease::InOutBack: {
            float s = (overshoot > 0 ? overshoot : kBack) * 1.525f;
            if (t < 0.5f) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
            float u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case Ease::InElastic: return Elastic(t, overshoot > 0 ? overshoot : 1, 0.3f, false);
        case Ease::OutElastic: return Elastic(t, overshoot > 0 ? overshoot : 1, 0.3f, true);
        case Ease::InOutElastic: {
            float a = overshoot > 0 ? overshoot : 1;
            if (t < 0.5f) return Elastic(2 * t, a, 0.45f, false) / 2;
            return Elastic(2 * t - 1, a, 0.45f, true) / 2 + 0.5f;
        }
        // The out curve turned around in both time and value.
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // At t = 0.25 this is (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

}  // namespace engine::ease_detail

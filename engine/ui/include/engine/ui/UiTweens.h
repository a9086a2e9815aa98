#pragma once
// Tweens of UI rectangles on the engine's tween manager: anchored position, anchored x or y,
// size delta, and a layout element's preferred size. Each tween targets the rect transform (or
// layout element), so TweenManager::Kill(rect) stops them, and dies silently with it.
#include "engine/Tween.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui::tweens {

inline Tween DOAnchorPos(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchoredPosition() : Vec2{}; },
                              [h](Vec2 v) { if (h) h->SetAnchoredPosition(v); }, end, duration)
        .SetTarget(rt)
        .SetLink(rt);
}
inline Tween DOAnchorPosX(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchoredPosition().x : 0.0f; },
                              [h](float v) { if (h) h->SetAnchoredX(v); }, end, duration)
        .SetTarget(rt)
        .SetLink(rt);
}
inline Tween DOAnchorPosY(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchoredPosition().y : 0.0f; },
                              [h](float v) { if (h) h->SetAnchoredY(v); }, end, duration)
        .SetTarget(rt)
        .SetLink(rt);
}
inline Tween DOSizeDelta(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->sizeDelta() : Vec2{}; },
                              [h](Vec2 v) { if (h) h->SetSizeDelta(v); }, end, duration)
        .SetTarget(rt)
        .SetLink(rt);
}
// Preferred width and height of a layout element together (unset values start from 0).
inline Tween DOPreferredSize(LayoutElement* le, Vec2 end, float duration) {
    if (!le) return {};
    Handle<LayoutElement> h(le);
    return engine::tweens::To(
               [h] { return h ? Vec2{std::max(0.0f, h->preferredWidth()), std::max(0.0f, h->preferredHeight())} : Vec2{}; },
               [h](Vec2 v) {
                   if (!h) return;
                   h->SetPreferredWidth(v.x);
                   h->SetPreferredHeight(v.y);
               },
               end, duration)
        .SetTarget(le)
        .SetLink(le);
}

}  // namespace engine::ui::tweens

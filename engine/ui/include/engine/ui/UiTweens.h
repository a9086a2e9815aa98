#pragma once
// Tweens of UI rectangles on the engine's tween manager: anchor offset, anchor offset x or y,
// extra size, and a layout hint's preferred size. Each tween targets the rect transform (or
// layout element), so TweenManager::Kill(rect) stops them, and dies silently with it.
#include "engine/Tween.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui::tweens {

inline Tween TweenAnchorOffset(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchorOffset() : Vec2{}; },
                              [h](Vec2 v) {
                                  if (h) h->SetAnchorOffset(v);
                              },
                              end, duration)
        .SetTarget(rt)
        .BindLifetime(rt);
}
inline Tween TweenAnchorOffsetX(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchorOffset().x : 0.0f; },
                              [h](float v) {
                                  if (h) h->SetAnchorOffsetX(v);
                              },
                              end, duration)
        .SetTarget(rt)
        .BindLifetime(rt);
}
inline Tween TweenAnchorOffsetY(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->anchorOffset().y : 0.0f; },
                              [h](float v) {
                                  if (h) h->SetAnchorOffsetY(v);
                              },
                              end, duration)
        .SetTarget(rt)
        .BindLifetime(rt);
}
inline Tween TweenExtraSize(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return {};
    Handle<RectTransform> h(rt);
    return engine::tweens::To([h] { return h ? h->extraSize() : Vec2{}; },
                              [h](Vec2 v) {
                                  if (h) h->SetExtraSize(v);
                              },
                              end, duration)
        .SetTarget(rt)
        .BindLifetime(rt);
}
// Preferred width and height of a layout element together (unset values start from 0).
inline Tween TweenPreferredSize(LayoutHints* le, Vec2 end, float duration) {
    if (!le) return {};
    Handle<LayoutHints> h(le);
    return engine::tweens::To(
               [h] {
                   return h ? Vec2{std::max(0.0f, h->preferredWidth()), std::max(0.0f, h->preferredHeight())}
                            : Vec2{};
               },
               [h](Vec2 v) {
                   if (!h) return;
                   h->SetPreferredWidth(v.x);
                   h->SetPreferredHeight(v.y);
               },
               end, duration)
        .SetTarget(le)
        .BindLifetime(le);
}

}  // namespace engine::ui::tweens

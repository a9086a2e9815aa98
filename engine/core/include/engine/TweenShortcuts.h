#pragma once
// Ready-made tweens for scene objects and anything shaped like them, on TweenManager::Current().
// Each sets the object as the tween's target (so Kill(obj) finds it) and links the tween to the
// object's life token, so a destroyed object's tween dies silently instead of writing to it.
//
//   TweenScale(target, 1.05f, 0.5f).Repeat(-1, LoopType::PingPong);
//   TweenLocalRotate(obj, {0, 0, -360}, 2, RotateMode::FastBeyond360).WithEase(Ease::Linear);
//   co_await UntilTweenDone(TweenMove(coin, end, 1.2f).WithEase(Ease::OutCubic));
//
// They are templates over the object type so they bind by member name:
//   GetPosition/SetPosition, GetLocalPosition/SetLocalPosition, GetLocalScale/SetLocalScale,
//   GetAngles/SetAngles, GetLocalAngles/SetLocalAngles (Vec3),
//   GetColor/SetColor (Color), and Token() for the link.
// A new kind (anchor offset, size) is one line with TweenProperty:
//   template <class T> Tween TweenAnchorOffset(T* rt, Vec2 to, float d) {
//       return TweenProperty<&T::GetAnchorOffset, &T::SetAnchorOffset>(rt, to, d);
//   }
#include <utility>

#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {

namespace tween_detail {
template <class T>
Tween Bind(T* obj, Tween t) {
    t.SetTarget(obj);
    if constexpr (requires { obj->Token(); }) t.BindLifetime(obj->Token());
    return t;
}
}  // namespace tween_detail

// Any getter/setter member pair: the tween writes `to` through `Set` over `duration`.
template <auto Get, auto Set, class T, class V>
Tween TweenProperty(T* obj, const V& to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return (obj->*Get)(); },
                                              [obj](const V& v) { (obj->*Set)(v); }, to, duration));
}

// --- position
template <class T>
Tween TweenMove(T* obj, Vec3 to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetPosition(); },
                                              [obj](Vec3 v) { obj->SetPosition(v); }, to, duration));
}
template <class T>
Tween TweenMoveX(T* obj, float to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetPosition().x; },
                                              [obj](float x) {
                                                  Vec3 p = obj->GetPosition();
                                                  p.x = x;
                                                  obj->SetPosition(p);
                                              },
                                              to, duration));
}
template <class T>
Tween TweenMoveY(T* obj, float to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetPosition().y; },
                                              [obj](float y) {
                                                  Vec3 p = obj->GetPosition();
                                                  p.y = y;
                                                  obj->SetPosition(p);
                                              },
                                              to, duration));
}
template <class T>
Tween TweenLocalMove(T* obj, Vec3 to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalPosition(); },
                                              [obj](Vec3 v) { obj->SetLocalPosition(v); }, to, duration));
}
template <class T>
Tween TweenLocalMoveX(T* obj, float to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalPosition().x; },
                                              [obj](float x) {
                                                  Vec3 p = obj->GetLocalPosition();
                                                  p.x = x;
                                                  obj->SetLocalPosition(p);
                                              },
                                              to, duration));
}
template <class T>
Tween TweenLocalMoveY(T* obj, float to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalPosition().y; },
                                              [obj](float y) {
                                                  Vec3 p = obj->GetLocalPosition();
                                                  p.y = y;
                                                  obj->SetLocalPosition(p);
                                              },
                                              to, duration));
}

// --- scale (local)
template <class T>
Tween TweenScale(T* obj, Vec3 to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalScale(); },
                                              [obj](Vec3 v) { obj->SetLocalScale(v); }, to, duration));
}
template <class T>
Tween TweenScale(T* obj, float uniform, float duration) {
    return TweenScale(obj, Vec3{uniform, uniform, uniform}, duration);
}
template <class T>
Tween TweenScaleY(T* obj, float to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalScale().y; },
                                              [obj](float y) {
                                                  Vec3 s = obj->GetLocalScale();
                                                  s.y = y;
                                                  obj->SetLocalScale(s);
                                              },
                                              to, duration));
}

// --- rotation (Euler degrees). Fast takes the shorter way round, like most callers want.
template <class T>
Tween TweenRotate(T* obj, Vec3 to, float duration, RotateMode mode = RotateMode::Fast) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetAngles(); },
                                              [obj](Vec3 v) { obj->SetAngles(v); }, to, duration)
                                       .SetRotateMode(mode));
}
template <class T>
Tween TweenLocalRotate(T* obj, Vec3 to, float duration, RotateMode mode = RotateMode::Fast) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, tweens::To([obj] { return obj->GetLocalAngles(); },
                                              [obj](Vec3 v) { obj->SetLocalAngles(v); }, to, duration)
                                       .SetRotateMode(mode));
}

// --- colour: on an object with GetColor/SetColor, or on any getter/setter pair.
template <class Getter, class Setter>
Tween TweenColor(Getter get, Setter set, Color to, float duration) {
    return tweens::To(std::move(get), std::move(set), to, duration);
}
// Only the alpha moves; red, green and blue are read fresh every update, so a colour tween
// running at the same time keeps its say over them.
template <class Getter, class Setter>
Tween TweenFade(Getter get, Setter set, float alpha, float duration) {
    return tweens::To([get] { return get().a; },
                      [get, set](float a) mutable {
                          Color c = get();
                          c.a = a;
                          set(c);
                      },
                      alpha, duration);
}
template <class T>
Tween TweenColor(T* obj, Color to, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, TweenColor([obj] { return obj->GetColor(); },
                                              [obj](Color c) { obj->SetColor(c); }, to, duration));
}
template <class T>
Tween TweenFade(T* obj, float alpha, float duration) {
    if (!obj) return Tween();
    return tween_detail::Bind(obj, TweenFade([obj] { return obj->GetColor(); },
                                             [obj](Color c) { obj->SetColor(c); }, alpha, duration));
}

// For routines: co_await UntilTweenDone(t) resumes once `t` has completed or been killed.
inline ConditionAwaiter UntilTweenDone(Tween t) {
    return ConditionAwaiter{[t] { return !t.IsActive() || t.IsComplete(); }};
}

}  // namespace engine

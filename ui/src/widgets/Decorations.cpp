// Endless decorative tweens, the spin, the toggle's off picture and the theme switch.
#include "Zozid/Widgets.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTweens.h"

namespace Zozid {

using namespace engine;

// ---------------------------------------------------------------- PuddingAnimation2

SceneObject* PuddingAnimation2::Target() const { return target ? target.Get() : GetObject(); }

// Recorded before any tween runs, as OnDeactivate puts this scale back.
void PuddingAnimation2::OnCreate() { origin_ = Target()->LocalScale(); }

void PuddingAnimation2::OnActivate() {
    SceneObject* t = Target();
    if (TweenManager* m = tweens::Manager()) m->Kill(static_cast<const void*>(t));
    // The factors are the target scale itself, not multipliers: an object at scale 2 with a factor
    // of 1.1 swings between 2 and 1.1. Depth is left as it is.
    Vec3 to{scaleFactor.x, scaleFactor.y, t->LocalScale().z};
    TweenScale(t, to, duration).WithEase(Ease::InOutCubic).Repeat(-1, LoopType::PingPong);
}

void PuddingAnimation2::OnDeactivate() {
    SceneObject* t = Target();
    // The tween repeats without end, so it has to be killed here, and before the scale is
    // restored, or it would overwrite it.
    if (TweenManager* m = TweenManager::Current()) m->Kill(static_cast<const void*>(t));
    t->SetLocalScale(origin_);
}

// ---------------------------------------------------------------- BounceAnimation

ui::RectTransform* BounceAnimation::Target() const {
    return target ? target.Get() : ui::RectTransform::Of(GetObject());
}

void BounceAnimation::OnCreate() { origin_ = Target()->anchorOffset(); }

void BounceAnimation::OnActivate() {
    ui::RectTransform* t = Target();
    if (TweenManager* m = tweens::Manager()) m->Kill(static_cast<const void*>(t));
    // The height counts from the current offset, so this relies on OnDeactivate restoring the
    // origin. From 100 with height 20 it swings between 100 and 120; left at 115, the next run
    // would reach 135.
    ui::tweens::TweenAnchorOffsetY(t, t->anchorOffset().y + height, duration)
        .WithEase(Ease::InOutCubic)
        .Repeat(-1, LoopType::PingPong);
}

void BounceAnimation::OnDeactivate() {
    ui::RectTransform* t = Target();
    if (TweenManager* m = TweenManager::Current()) m->Kill(static_cast<const void*>(t));
    t->SetAnchorOffset(origin_);
}

// ---------------------------------------------------------------- ScaleTween, ShineRotate

void ScaleTween::OnCreate() {
    // The rate is the target scale on all three axes, whatever the starting scale. It is started
    // once, at creation, not on each activation.
    TweenScale(GetObject(), Vec3{scaleRate, scaleRate, scaleRate}, animationDuration)
        .Repeat(-1, LoopType::PingPong);
}

void ShineRotate::Update() {
    // Scaling by frame time keeps the spin independent of the frame rate: a speed of 90 turns 1.8
    // in a frame of 0.02 seconds.
    float dt = Time::deltaTime();
    Vec3 e = GetObject()->LocalAngles();
    GetObject()->SetLocalAngles({e.x + xSpeed * dt, e.y + ySpeed * dt, e.z + zSpeed * dt});
}

// ---------------------------------------------------------------- UGUIToggle, ThemeController

void UGUIToggle::UpdateToggle() {
    auto* toggle = Attached<ui::Toggle>();
    // The off picture is the opposite of the toggle's state; without a toggle it is left alone.
    if (SceneObject* o = off.Get(); o && toggle) o->SetLive(!toggle->isOn());
}

void ThemeController::SetTheme(THEME theme) {
    if (Preferences* prefs = Preferences::Current()) {
        // This just stores the choice. Children are shown or hidden in Start, so controllers that
        // have already started keep their look.
        prefs->StoreInt(kThemeKey, static_cast<int>(theme));
        prefs->Save();
    }
}

void ThemeController::Start() {
    Preferences* prefs = Preferences::Current();
    // With nothing stored the value is 0, so the theme numbered 0 is the default.
    int stored = prefs ? prefs->IntValue(kThemeKey, 0) : 0;
    bool show = stored == static_cast<int>(theme);
    for (int i = 0; i < GetObject()->ChildCount(); ++i) GetObject()->GetChild(i)->SetLive(show);
}

}  // namespace Zozid

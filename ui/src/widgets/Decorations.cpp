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

void PuddingAnimation2::Awake() { origin_ = Target()->LocalScale(); }

void PuddingAnimation2::OnEnable() {
    SceneObject* t = Target();
    if (TweenManager* m = tweens::Manager()) m->Kill(static_cast<const void*>(t));
    Vec3 to{scaleFactor.x, scaleFactor.y, t->LocalScale().z};
    DoScale(t, to, duration).SetEase(Ease::InOutCubic).SetLoops(-1, LoopType::Yoyo);
}

void PuddingAnimation2::OnDisable() {
    SceneObject* t = Target();
    if (TweenManager* m = TweenManager::Current()) m->Kill(static_cast<const void*>(t));
    t->SetLocalScale(origin_);
}

// ---------------------------------------------------------------- BounceAnimation

ui::RectTransform* BounceAnimation::Target() const {
    return target ? target.Get() : ui::RectTransform::Of(GetObject());
}

void BounceAnimation::Awake() { origin_ = Target()->anchoredPosition(); }

void BounceAnimation::OnEnable() {
    ui::RectTransform* t = Target();
    if (TweenManager* m = tweens::Manager()) m->Kill(static_cast<const void*>(t));
    ui::tweens::DOAnchorPosY(t, t->anchoredPosition().y + height, duration)
        .SetEase(Ease::InOutCubic)
        .SetLoops(-1, LoopType::Yoyo);
}

void BounceAnimation::OnDisable() {
    ui::RectTransform* t = Target();
    if (TweenManager* m = TweenManager::Current()) m->Kill(static_cast<const void*>(t));
    t->SetAnchoredPosition(origin_);
}

// ---------------------------------------------------------------- ScaleTween, ShineRotate

void ScaleTween::Awake() {
    DoScale(GetObject(), Vec3{scaleRate, scaleRate, scaleRate}, animationDuration).SetLoops(-1, LoopType::Yoyo);
}

void ShineRotate::Update() {
    float dt = Time::deltaTime();
    Vec3 e = GetObject()->LocalEulerAngles();
    GetObject()->SetLocalEulerAngles({e.x + xSpeed * dt, e.y + ySpeed * dt, e.z + zSpeed * dt});
}

// ---------------------------------------------------------------- UGUIToggle, ThemeController

void UGUIToggle::UpdateToggle() {
    auto* toggle = GetComponent<ui::Toggle>();
    if (SceneObject* o = off.Get(); o && toggle) o->SetActive(!toggle->isOn());
}

void ThemeController::SetTheme(THEME theme) {
    if (Preferences* prefs = Preferences::Current()) {
        prefs->SetInt(kThemeKey, static_cast<int>(theme));
        prefs->Save();
    }
}

void ThemeController::Start() {
    Preferences* prefs = Preferences::Current();
    int stored = prefs ? prefs->GetInt(kThemeKey, 0) : 0;
    bool show = stored == static_cast<int>(theme);
    for (int i = 0; i < GetObject()->ChildCount(); ++i) GetObject()->GetChild(i)->SetActive(show);
}

}  // namespace Zozid

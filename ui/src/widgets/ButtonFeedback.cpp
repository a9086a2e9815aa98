// Press feedback: shadows, scale, pressed overlay, usable state, colour tint over many graphics.
#include <algorithm>

#include "Zozid/Widgets.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace Zozid {

using namespace engine;
using engine::ui::PointerEventData;

// ---------------------------------------------------------------- SelectableEffectShadow

void SelectableEffectShadow::Find() const {
    if (found_) return;
    found_ = true;
    selectable_ = Handle<ui::Selectable>(GetComponent<ui::Selectable>());
    ui::Graphic* graphic = selectable_ ? selectable_->targetGraphic() : nullptr;
    if (!graphic) return;
    for (ui::Shadow* s : graphic->GetObject()->GetComponentsInChildren<ui::Shadow>(true)) shadows_.emplace_back(s);
}

void SelectableEffectShadow::Awake() {
    Find();
    baseDistance_.clear();
    for (auto& s : shadows_) baseDistance_.push_back(s ? s->effectDistance : Vec2{});
}

void SelectableEffectShadow::OnEnable() {
    sinking_.clear();
    rising_.clear();
    ResetDistance();
}

void SelectableEffectShadow::ResetDistance() {
    for (std::size_t i = 0; i < shadows_.size() && i < baseDistance_.size(); ++i)
        if (shadows_[i]) shadows_[i]->effectDistance = baseDistance_[i];
}

float SelectableEffectShadow::FadeDuration() const {
    return selectable_ ? selectable_->colors().fadeDuration : 0.1f;
}

void SelectableEffectShadow::SinkAll() {
    for (std::size_t i = 0; i < shadows_.size(); ++i) StartRoutine(Sink(i));
}
void SelectableEffectShadow::RiseAll() {
    for (std::size_t i = 0; i < shadows_.size(); ++i) StartRoutine(Rise(i));
}

void SelectableEffectShadow::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    SinkAll();
}
void SelectableEffectShadow::OnPointerDown(PointerEventData&) {
    pressed_ = true;
    SinkAll();
}
void SelectableEffectShadow::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    RiseAll();
}
void SelectableEffectShadow::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    RiseAll();
}

Routine SelectableEffectShadow::Sink(std::size_t i) {
    if (sinking_.count(i) || i >= baseDistance_.size()) co_return;
    sinking_.insert(i);
    const Vec2 base = baseDistance_[i];
    float elapsed = 0;
    const float baseLen = base.Length();
    float runTime = 0;
    if (shadows_[i]) runTime = (baseLen > 0 ? shadows_[i]->effectDistance.Length() / baseLen : 0) * FadeDuration();
    while (true) {
        ui::Shadow* s = shadows_[i].Get();
        if (!s || !(s->effectDistance.x > 0 || s->effectDistance.y > 0) || !(pressed_ && hovered_)) break;
        elapsed += Time::deltaTime();
        float t = runTime > 0 ? math::Clamp01(elapsed / runTime) : 1.0f;
        s->effectDistance = {math::Lerp(base.x, 0, t), math::Lerp(base.y, 0, t)};
        co_await NextFrame();
    }
    sinking_.erase(i);
}

Routine SelectableEffectShadow::Rise(std::size_t i) {
    if (rising_.count(i) || i >= baseDistance_.size()) co_return;
    rising_.insert(i);
    const Vec2 base = baseDistance_[i];
    float elapsed = 0;
    const float baseLen = base.Length();
    float runTime = 0;
    if (shadows_[i])
        runTime = (baseLen > 0 ? (baseLen - shadows_[i]->effectDistance.Length()) / baseLen : 0) * FadeDuration();
    while (true) {
        ui::Shadow* s = shadows_[i].Get();
        if (!s || (s->effectDistance.x >= base.x && s->effectDistance.y >= base.y) || (pressed_ && hovered_)) break;
        elapsed += Time::deltaTime();
        float t = runTime > 0 ? math::Clamp01(elapsed / runTime) : 1.0f;
        s->effectDistance = {math::Lerp(0, base.x, t), math::Lerp(0, base.y, t)};
        co_await NextFrame();
    }
    rising_.erase(i);
}

// ---------------------------------------------------------------- ButtonScaleUpDown

SceneObject* ButtonScaleUpDown::Target() const { return target ? target.Get() : GetObject(); }

void ButtonScaleUpDown::Awake() {
    pressed_ = false;
    origin_ = Target()->LocalScale();
    RegisterMessage("OnMouseDown", [this](const std::any&) { if (IsActiveAndEnabled()) Press(); });
    RegisterMessage("OnMouseUp", [this](const std::any&) { if (IsActiveAndEnabled()) Release(); });
}

void ButtonScaleUpDown::Press() {
    pressed_ = true;
    Target()->SetLocalScale(origin_ * scaleFactor);
}
void ButtonScaleUpDown::Release() {
    pressed_ = false;
    Target()->SetLocalScale(origin_);
}
void ButtonScaleUpDown::OnPointerDown(PointerEventData&) { Press(); }
void ButtonScaleUpDown::OnPointerUp(PointerEventData&) { Release(); }
void ButtonScaleUpDown::OnPointerEnter(PointerEventData&) {
    if (pressed_) Target()->SetLocalScale(origin_ * scaleFactor);
}
void ButtonScaleUpDown::OnPointerExit(PointerEventData&) {
    if (pressed_) Target()->SetLocalScale(origin_);
}

// ---------------------------------------------------------------- ButtonTransition

void ButtonTransition::Show(bool on) {
    if (SceneObject* t = target.Get()) t->SetActive(on);
}
void ButtonTransition::Awake() {
    pressed_ = false;
    Show(false);
    RegisterMessage("OnMouseDown", [this](const std::any&) { if (IsActiveAndEnabled()) Press(); });
    RegisterMessage("OnMouseUp", [this](const std::any&) { if (IsActiveAndEnabled()) Release(); });
}
void ButtonTransition::Press() {
    pressed_ = true;
    Show(true);
}
void ButtonTransition::Release() {
    pressed_ = false;
    Show(false);
}
void ButtonTransition::OnPointerDown(PointerEventData&) { Press(); }
void ButtonTransition::OnPointerUp(PointerEventData&) { Release(); }
void ButtonTransition::OnPointerEnter(PointerEventData&) {
    if (pressed_) Show(true);
}
void ButtonTransition::OnPointerExit(PointerEventData&) {
    if (pressed_) Show(false);
}

// ---------------------------------------------------------------- ButtonStateControler

void ButtonStateControler::SetUsable(bool isUsable) {
    if (auto* button = GetComponent<ui::Selectable>()) button->SetEnabled(isUsable);
    if (auto* scale = GetComponent<ButtonScaleUpDown>()) scale->SetEnabled(isUsable);
    if (ui::Image* img = image.Get()) img->SetColor({1, 1, 1, isUsable ? 1.0f : 0.5f});
}

// ---------------------------------------------------------------- APButtonGraphics

void APButtonGraphics::DoStateTransition(ui::SelectionState state, bool instant) {
    Button::DoStateTransition(state, instant);
    const ui::ColorBlock& c = colors();
    Color color = Color::Black();
    switch (state) {
        case ui::SelectionState::Normal: color = c.normalColor; break;
        case ui::SelectionState::Highlighted: color = c.highlightedColor; break;
        case ui::SelectionState::Pressed: color = c.pressedColor; break;
        case ui::SelectionState::Disabled: color = c.disabledColor; break;
        default: break;
    }
    if (!GetObject()->ActiveInHierarchy() || transition != Transition::ColorTint) return;
    if (!found_) {
        found_ = true;
        if (ui::Graphic* g = targetGraphic())
            for (ui::Graphic* child : g->GetObject()->GetComponentsInChildren<ui::Graphic>(true)) graphics_.emplace_back(child);
    }
    for (auto& g : graphics_)
        if (g) g->CrossFadeColor(color, instant ? 0 : c.fadeDuration, true, true);
}

}  // namespace Zozid

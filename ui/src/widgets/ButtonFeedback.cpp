// Press feedback: shadows, a held press (scale, overlay), usable state, colour tint over many graphics.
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
    for (std::size_t i = 0; i < shadows_.size(); ++i) StartRoutine(Move(i, true));
}
void SelectableEffectShadow::RiseAll() {
    for (std::size_t i = 0; i < shadows_.size(); ++i) StartRoutine(Move(i, false));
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

Routine SelectableEffectShadow::Move(std::size_t i, bool sink) {
    std::set<std::size_t>& running = sink ? sinking_ : rising_;
    if (running.count(i) || i >= baseDistance_.size()) co_return;
    running.insert(i);
    const Vec2 base = baseDistance_[i];
    const Vec2 from = sink ? base : Vec2{}, to = sink ? Vec2{} : base;
    float elapsed = 0;
    const float baseLen = base.Length();
    float runTime = 0;
    if (shadows_[i]) {
        // Only the part of the way still left takes time, so a reversal midway is not slower.
        const float now = shadows_[i]->effectDistance.Length();
        runTime = (baseLen > 0 ? (sink ? now : baseLen - now) / baseLen : 0) * FadeDuration();
    }
    while (true) {
        ui::Shadow* s = shadows_[i].Get();
        if (!s) break;
        const Vec2 d = s->effectDistance;
        const bool held = pressed_ && hovered_;
        if (sink ? !(d.x > 0 || d.y > 0) || !held : (d.x >= base.x && d.y >= base.y) || held) break;
        elapsed += Time::deltaTime();
        float t = runTime > 0 ? math::Clamp01(elapsed / runTime) : 1.0f;
        s->effectDistance = {math::Lerp(from.x, to.x, t), math::Lerp(from.y, to.y, t)};
        co_await NextFrame();
    }
    running.erase(i);
}

// ---------------------------------------------------------------- PressFeedback

void PressFeedback::Awake() {
    pressed_ = false;
    RegisterMessage("OnMouseDown", [this](const std::any&) { if (IsActiveAndEnabled()) Press(); });
    RegisterMessage("OnMouseUp", [this](const std::any&) { if (IsActiveAndEnabled()) Release(); });
}

void PressFeedback::Press() {
    pressed_ = true;
    ShowPressed(true);
}
void PressFeedback::Release() {
    pressed_ = false;
    ShowPressed(false);
}
void PressFeedback::OnPointerDown(PointerEventData&) { Press(); }
void PressFeedback::OnPointerUp(PointerEventData&) { Release(); }
void PressFeedback::OnPointerEnter(PointerEventData&) {
    if (pressed_) ShowPressed(true);
}
void PressFeedback::OnPointerExit(PointerEventData&) {
    if (pressed_) ShowPressed(false);
}

// ---------------------------------------------------------------- ButtonScaleUpDown

SceneObject* ButtonScaleUpDown::Target() const { return target ? target.Get() : GetObject(); }

void ButtonScaleUpDown::Awake() {
    PressFeedback::Awake();
    origin_ = Target()->LocalScale();
}

void ButtonScaleUpDown::ShowPressed(bool on) { Target()->SetLocalScale(on ? origin_ * scaleFactor : origin_); }

// ---------------------------------------------------------------- ButtonTransition

void ButtonTransition::Awake() {
    PressFeedback::Awake();
    ShowPressed(false);
}

void ButtonTransition::ShowPressed(bool on) {
    if (SceneObject* t = target.Get()) t->SetActive(on);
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

#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/Graphic.h"

namespace engine::ui {

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (auto* g = group_.Get()) g->Register(this);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    if (auto* g = group_.Get()) g->Unregister(this);
    Selectable::OnDisable();
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = Handle<Graphic>(g);
    PlayEffect(true);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (auto* old = group_.Get()) old->Unregister(this);
    group_ = Handle<ToggleGroup>(g);
    if (g && IsActive()) {
        g->Register(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    ToggleGroup* g = group_.Get();
    // The last toggle on in a group stays on unless the group allows none.
    if (g && !on && IsActive() && !g->allowSwitchOff && g->AnyTogglesOn() && g->ActiveToggles().size() == 1) return;
    isOn_ = on;
    if (g && on && IsActive()) g->NotifyToggleOn(this, notify);
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic_.Get();
    if (!g) return;
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

// ---------------------------------------------------------------- ToggleGroup

void ToggleGroup::Register(Toggle* t) {
    for (auto& h : toggles_)
        if (h.Get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return !h || h.Get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    for (auto& h : toggles_)
        if (h && h.Get() != toggle && h->isOn()) h->Set(false, notify);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& h : toggles_)
        if (h && h->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (h && h->isOn()) out.push_back(h.Get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    bool old = allowSwitchOff;
    allowSwitchOff = true;
    for (auto& h : toggles_)
        if (h) h->Set(false, notify);
    allowSwitchOff = old;
}

}  // namespace engine::ui

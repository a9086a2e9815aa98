/*
 * Implements an on/off control and the set that makes such controls mutually exclusive. State
 * changes go through Toggle::Set, which consults the set, updates the flag, has the others
 * switched off, fades the check graphic and then notifies listeners. The set holds handles to its
 * toggles, which join it on activation and leave it on deactivation.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/Visual.h"

namespace engine::ui {

void Toggle::OnActivate() {
    Pressable::OnActivate();
    if (auto* g = group_.Get()) g->Register(this);
    PlayEffect(true);
}

void Toggle::OnDeactivate() {
    if (auto* g = group_.Get()) g->Unregister(this);
    Pressable::OnDeactivate();
}

void Toggle::SetVisual(Visual* g) {
    graphic_ = Handle<Visual>(g);
    PlayEffect(true);
}

void Toggle::SetGroup(ToggleSet* g) {
    if (auto* old = group_.Get()) old->Unregister(this);
    group_ = Handle<ToggleSet>(g);
    if (g && IsActive()) {
        g->Register(this);
        if (isOn_) g->ToggleTurnedOn(this);
    }
}

void Toggle::SetOn(bool on) { Set(on, true); }
void Toggle::SetOnQuietly(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    ToggleSet* g = group_.Get();
    // The last toggle on in a group stays on unless the group allows none.
    if (g && !on && IsActive() && !g->allowNoneOn && g->AnyOn() && g->TogglesOn().size() == 1) return;
    // The flag changes before the group is told. With a on and b turning on, both count as on when
    // a is switched off, so the last-on check sees two and lets a go; the other order would leave
    // a on.
    isOn_ = on;
    if (g && on && IsActive()) g->ToggleTurnedOn(this, notify);
    PlayEffect(checkFade == CheckFade::None);
    if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    Visual* g = graphic_.Get();
    if (!g) return;
    g->FadeAlphaTo(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnTap(PointerInfo& e) {
    if (e.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    SetOn(!isOn_);
}

// ---------------------------------------------------------------- ToggleSet

void ToggleSet::Register(Toggle* t) {
    for (auto& h : toggles_)
        if (h.Get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleSet::Unregister(Toggle* t) {
    std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return !h || h.Get() == t; });
}

void ToggleSet::ToggleTurnedOn(Toggle* toggle, bool notify) {
    for (auto& h : toggles_)
        if (h && h.Get() != toggle && h->isOn()) h->Set(false, notify);
}

bool ToggleSet::AnyOn() const {
    for (auto& h : toggles_)
        if (h && h->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleSet::TogglesOn() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (h && h->isOn()) out.push_back(h.Get());
    return out;
}

void ToggleSet::TurnAllOff(bool notify) {
    bool old = allowNoneOn;
    // Allowing none for the duration lets the final toggle go off; otherwise the check in Set
    // would refuse it. The former setting is put back afterwards.
    allowNoneOn = true;
    for (auto& h : toggles_)
        if (h) h->Set(false, notify);
    allowNoneOn = old;
}

}  // namespace engine::ui

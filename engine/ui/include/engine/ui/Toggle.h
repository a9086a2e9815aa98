#pragma once
// A toggle: a click flips isOn and raises onValueChanged; its graphic (the check mark) fades in
// while on. In a ToggleSet at most one is on; switching the last one off needs allowNoneOn.
#include <vector>

#include "engine/ui/Pressable.h"

namespace engine::ui {

class ToggleSet;

class Toggle : public Pressable, public TapReceiver {
public:
    enum class CheckFade { None, Fade };

    bool isOn() const { return isOn_; }
    void SetOn(bool on);
    void SetOnQuietly(bool on);
    Event<bool>& onValueChanged() { return onValueChanged_; }

    CheckFade checkFade = CheckFade::Fade;
    Visual* graphic() const { return graphic_.Get(); }
    void SetVisual(Visual* g);
    ToggleSet* group() const { return group_.Get(); }
    void SetGroup(ToggleSet* g);

    void OnTap(PointerInfo& e) override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class ToggleSet;
    void Set(bool on, bool notify);
    void PlayEffect(bool instant);
    bool isOn_ = true;
    Handle<Visual> graphic_;
    Handle<ToggleSet> group_;
    Event<bool> onValueChanged_;
};

class ToggleSet : public UiComponent {
public:
    bool allowNoneOn = false;
    void ToggleTurnedOn(Toggle* toggle, bool notify = true);
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    bool AnyOn() const;
    void TurnAllOff(bool notify = true);
    std::vector<Toggle*> TogglesOn() const;

private:
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace engine::ui

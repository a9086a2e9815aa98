#pragma once
// A toggle: a click flips isOn and raises onValueChanged; its graphic (the check mark) fades in
// while on. In a ToggleGroup at most one is on; switching the last one off needs allowSwitchOff.
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None, Fade };

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Event<bool>& onValueChanged() { return onValueChanged_; }

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void PlayEffect(bool instant);
    bool isOn_ = true;
    Handle<Graphic> graphic_;
    Handle<ToggleGroup> group_;
    Event<bool> onValueChanged_;
};

class ToggleGroup : public UIBehaviour {
public:
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool notify = true);
    std::vector<Toggle*> ActiveToggles() const;

private:
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace engine::ui

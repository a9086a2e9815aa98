#pragma once
// Selectables: controls that react to the pointer with a state (normal, highlighted, pressed,
// disabled) and show it through a transition: a colour tint of the target graphic (a cross-fade
// over colors.fadeDuration on unscaled time) or a sprite swap. Subclasses (and the components
// that give buttons their feel) hook in through ShowState or onStateTransition.
#include "engine/Handle.h"
#include "engine/media/Sprite.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiComponent.h"

namespace engine::ui {

class Visual;
class Image;

struct StateColors {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorScale = 1;
    float fadeDuration = 0.1f;
};

struct StateSprites {
    SpritePtr highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

enum class PressState { Normal, Highlighted, Pressed, Selected, Disabled };
const char* ToString(PressState s);

class Pressable : public UiComponent,
                  public PressReceiver,
                  public LiftReceiver,
                  public HoverInReceiver,
                  public HoverOutReceiver {
public:
    enum class StateLook { None, TintByState, SpriteByState };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable itself and allowed by the canvas groups above.
    bool IsInteractable() const;

    StateLook transition = StateLook::TintByState;
    const StateColors& colors() const { return colors_; }
    void SetColors(const StateColors& c) {
        colors_ = c;
        RefreshState(true);
    }
    StateSprites stateSprites;
    Visual* lookTarget() const { return target_.Get(); }
    void SetLookTarget(Visual* g);
    // The target graphic as an image (sprite swap), or none.
    Image* image() const;

    PressState pressState() const;
    bool IsPressed() const { return IsActive() && IsInteractable() && pointerDown_; }
    bool IsHighlighted() const { return IsActive() && IsInteractable() && pointerInside_; }

    // Raised on every state change with the new state and whether it was instant.
    Event<PressState, bool>& onStateTransition() { return onStateTransition_; }

    void OnPress(PointerInfo& e) override;
    void OnLift(PointerInfo& e) override;
    void OnHoverIn(PointerInfo& e) override;
    void OnHoverOut(PointerInfo& e) override;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFadeGroupChanged() override { RefreshState(false); }

protected:
    // Shows a state: the colour tint or sprite swap of the target graphic, then onStateTransition.
    virtual void ShowState(PressState state, bool instant);
    void RefreshState(bool instant);
    bool pointerInside_ = false;
    bool pointerDown_ = false;

private:
    bool interactable_ = true;
    StateColors colors_;
    Handle<Visual> target_;
    SpritePtr normalSprite_;
    PressState lastState_ = PressState::Normal;
    bool hasState_ = false;
    Event<PressState, bool> onStateTransition_;
};

// A button: raises onClick on a click (left button, while active and interactable).
class Button : public Pressable, public TapReceiver {
public:
    Event<>& onClick() { return onClick_; }
    // What a click does: the event, when the button may be pressed.
    void Press();
    void OnTap(PointerInfo& e) override;

private:
    Event<> onClick_;
};

}  // namespace engine::ui

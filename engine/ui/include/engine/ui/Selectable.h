#pragma once
// Selectables: controls that react to the pointer with a state (normal, highlighted, pressed,
// disabled) and show it through a transition: a colour tint of the target graphic (a cross-fade
// over colors.fadeDuration on unscaled time) or a sprite swap. Subclasses (and the components
// that give buttons their feel) hook in through DoStateTransition or onStateTransition.
#include "engine/Handle.h"
#include "engine/media/Sprite.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

class Graphic;
class Image;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    SpritePtr highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
const char* ToString(SelectionState s);

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable itself and allowed by the canvas groups above.
    bool IsInteractable() const;

    Transition transition = Transition::ColorTint;
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c) { colors_ = c; EvaluateAndTransition(true); }
    SpriteState spriteState;
    Graphic* targetGraphic() const { return target_.Get(); }
    void SetTargetGraphic(Graphic* g);
    // The target graphic as an image (sprite swap), or none.
    Image* image() const;

    SelectionState currentSelectionState() const;
    bool IsPressed() const { return IsActive() && IsInteractable() && pointerDown_; }
    bool IsHighlighted() const { return IsActive() && IsInteractable() && pointerInside_; }

    // Raised on every state change with the new state and whether it was instant.
    Event<SelectionState, bool>& onStateTransition() { return onStateTransition_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override { EvaluateAndTransition(false); }

protected:
    // Shows a state: the colour tint or sprite swap of the target graphic, then onStateTransition.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);
    bool pointerInside_ = false;
    bool pointerDown_ = false;

private:
    bool interactable_ = true;
    ColorBlock colors_;
    Handle<Graphic> target_;
    SpritePtr normalSprite_;
    SelectionState lastState_ = SelectionState::Normal;
    bool hasState_ = false;
    Event<SelectionState, bool> onStateTransition_;
};

// A button: raises onClick on a click (left button, while active and interactable).
class Button : public Selectable, public IPointerClickHandler {
public:
    Event<>& onClick() { return onClick_; }
    // What a click does: the event, when the button may be pressed.
    void Press();
    void OnPointerClick(PointerEventData& e) override;

private:
    Event<> onClick_;
};

}  // namespace engine::ui

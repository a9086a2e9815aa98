/*
 * Reduces pointer and interactable flags to a single visual state and applies it to a target
 * graphic. The pointer down, up, enter and exit handlers update a flag and call
 * EvaluateAndTransition, which drops repeats before DoStateTransition changes the tint or sprite
 * and tells listeners. A button adds a click event on top, raised only while it is active and
 * interactable.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace engine::ui {

const char* ToString(SelectionState s) {
    switch (s) {
        case SelectionState::Normal: return "Normal";
        case SelectionState::Highlighted: return "Highlighted";
        case SelectionState::Pressed: return "Pressed";
        case SelectionState::Selected: return "Selected";
        case SelectionState::Disabled: return "Disabled";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

void Selectable::Awake() {
    // A graphic assigned earlier wins over the one found on the object.
    if (!target_) target_ = Handle<Graphic>(GetObject()->GetComponent<Graphic>());
}

void Selectable::OnEnable() {
    pointerDown_ = false;
    pointerInside_ = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    pointerDown_ = false;
    pointerInside_ = false;
    // Clearing hasState_ makes the next evaluation count as the first. The reset calls
    // DoStateTransition directly because EvaluateAndTransition does nothing on an inactive
    // control, which would leave the old look in place.
    hasState_ = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::GroupsAllowInteraction(GetObject()); }

void Selectable::SetTargetGraphic(Graphic* g) {
    target_ = Handle<Graphic>(g);
    // Instant, because a new graphic has not been given the current state's look, and a plain
    // evaluation would stop at the unchanged state.
    EvaluateAndTransition(true);
}

Image* Selectable::image() const { return dynamic_cast<Image*>(target_.Get()); }

// The order of the tests decides: not being interactable beats any pointer state. Pressing and
// then sliding off gives Normal, and sliding back gives Pressed again, since leaving clears only
// pointerInside_.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    if (!IsActive()) return;
    SelectionState s = currentSelectionState();
    if (hasState_ && s == lastState_ && !instant) return;
    hasState_ = true;
    lastState_ = s;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (Graphic* g = target_.Get()) {
        if (transition == Transition::ColorTint) {
            Color c = colors_.normalColor;
            switch (state) {
                case SelectionState::Highlighted: c = colors_.highlightedColor; break;
                case SelectionState::Pressed: c = colors_.pressedColor; break;
                case SelectionState::Selected: c = colors_.selectedColor; break;
                case SelectionState::Disabled: c = colors_.disabledColor; break;
                case SelectionState::Normal: break;
            }
            float m = colors_.colorMultiplier;
            // The multiplier scales alpha as well: a channel of 0.8 with multiplier 0.5 ends up as
            // 0.4.
            g->CrossFadeColor({c.r * m, c.g * m, c.b * m, c.a * m}, instant ? 0 : colors_.fadeDuration, true, true);
        } else if (transition == Transition::SpriteSwap) {
            if (auto* img = image()) {
                SpritePtr s;
                switch (state) {
                    case SelectionState::Highlighted: s = spriteState.highlightedSprite; break;
                    case SelectionState::Pressed: s = spriteState.pressedSprite; break;
                    case SelectionState::Selected: s = spriteState.selectedSprite; break;
                    case SelectionState::Disabled: s = spriteState.disabledSprite; break;
                    case SelectionState::Normal: break;
                }
                // The image's own sprite is the normal one; remember it the first time we swap.
                if (!normalSprite_) normalSprite_ = img->sprite();
                // A state without its own sprite falls back to the normal one, which also undoes a
                // swap on the return to Normal.
                img->SetSprite(s ? s : normalSprite_);
            }
        }
    }
    // Sent even with no target graphic, so listeners can supply their own visuals.
    onStateTransition_.Invoke(state, instant);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    EvaluateAndTransition(false);
}

// ---------------------------------------------------------------- Button

void Button::Press() {
    // Code that calls Press directly meets the same checks as a real click.
    if (!IsActive() || !IsInteractable()) return;
    onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    Press();
}

}  // namespace engine::ui

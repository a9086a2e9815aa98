/*
 * Turns pointer events and the interactable flag into one look state and shows it on a target
 * visual. The handlers store just two facts, pointer down and pointer inside; pressState derives
 * the state from them, and RefreshState passes it on to ShowState when it differs from the last
 * one shown or when an instant change is asked for. ShowState fades a tint or swaps a sprite, then
 * tells the listeners. Button adds a click event on top.
 */
#include "engine/ui/Pressable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Visual.h"

namespace engine::ui {

const char* ToString(PressState s) {
    switch (s) {
        case PressState::Normal: return "Normal";
        case PressState::Highlighted: return "Highlighted";
        case PressState::Pressed: return "Pressed";
        case PressState::Selected: return "Selected";
        case PressState::Disabled: return "Disabled";
    }
    return "?";
}

void Pressable::OnCreate() {
    // A target set before creation is kept; otherwise the visual on the same object is used.
    if (!target_) target_ = Handle<Visual>(GetObject()->Attached<Visual>());
}

void Pressable::OnActivate() {
    pointerDown_ = false;
    pointerInside_ = false;
    RefreshState(true);
}

void Pressable::OnDeactivate() {
    pointerDown_ = false;
    pointerInside_ = false;
    hasState_ = false;
    // Called directly, past RefreshState's active check, so the visual is put back to normal even
    // if this is no longer active.
    ShowState(PressState::Normal, true);
}

void Pressable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    RefreshState(false);
}

bool Pressable::IsInteractable() const {
    // The own flag and the enclosing groups must both allow it; the groups are asked afresh on
    // each call.
    return interactable_ && FadeGroup::GroupsAllowInteraction(GetObject());
}

void Pressable::SetLookTarget(Visual* g) {
    target_ = Handle<Visual>(g);
    RefreshState(true);
}

Image* Pressable::image() const { return dynamic_cast<Image*>(target_.Get()); }

PressState Pressable::pressState() const {
    // The order sets the priority: disabled hides any pointer state. A press dragged outside shows
    // Normal, and Pressed again on return, because pointerDown_ survives leaving.
    if (!IsInteractable()) return PressState::Disabled;
    if (pointerDown_ && pointerInside_) return PressState::Pressed;
    if (pointerInside_) return PressState::Highlighted;
    return PressState::Normal;
}

void Pressable::RefreshState(bool instant) {
    if (!IsActive()) return;
    PressState s = pressState();
    // An instant refresh goes through even for an unchanged state, so a newly set target gets the
    // current look.
    if (hasState_ && s == lastState_ && !instant) return;
    hasState_ = true;
    lastState_ = s;
    ShowState(s, instant);
}

void Pressable::ShowState(PressState state, bool instant) {
    if (Visual* g = target_.Get()) {
        if (transition == StateLook::TintByState) {
            Color c = colors_.normalColor;
            switch (state) {
                case PressState::Highlighted: c = colors_.highlightedColor; break;
                case PressState::Pressed: c = colors_.pressedColor; break;
                case PressState::Selected: c = colors_.selectedColor; break;
                case PressState::Disabled: c = colors_.disabledColor; break;
                case PressState::Normal: break;
            }
            // The scale multiplies alpha as well: a channel of 0.5 with a scale of 2 is sent as
            // 1.0.
            float m = colors_.colorScale;
            g->FadeColorTo({c.r * m, c.g * m, c.b * m, c.a * m}, instant ? 0 : colors_.fadeDuration, true,
                           true);
        } else if (transition == StateLook::SpriteByState) {
            if (auto* img = image()) {
                SpritePtr s;
                switch (state) {
                    case PressState::Highlighted: s = stateSprites.highlightedSprite; break;
                    case PressState::Pressed: s = stateSprites.pressedSprite; break;
                    case PressState::Selected: s = stateSprites.selectedSprite; break;
                    case PressState::Disabled: s = stateSprites.disabledSprite; break;
                    case PressState::Normal: break;
                }
                // The image's own sprite is the normal one; remember it the first time we swap.
                if (!normalSprite_) normalSprite_ = img->sprite();
                // A state without a sprite of its own falls back to the remembered normal one.
                img->SetSprite(s ? s : normalSprite_);
            }
        }
    }
    // Listeners hear of the transition even when there is no target to change.
    onStateTransition_.Invoke(state, instant);
}

void Pressable::OnPress(PointerInfo& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = true;
    RefreshState(false);
}

void Pressable::OnLift(PointerInfo& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = false;
    RefreshState(false);
}

void Pressable::OnHoverIn(PointerInfo&) {
    pointerInside_ = true;
    RefreshState(false);
}

void Pressable::OnHoverOut(PointerInfo&) {
    pointerInside_ = false;
    RefreshState(false);
}

// ---------------------------------------------------------------- Button

void Button::Press() {
    // Calls from code pass the same checks as a tap.
    if (!IsActive() || !IsInteractable()) return;
    onClick_.Invoke();
}

void Button::OnTap(PointerInfo& e) {
    if (e.button != InputButton::Left) return;
    Press();
}

}  // namespace engine::ui

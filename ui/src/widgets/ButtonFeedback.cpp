// Press feedback: shadows, a held press (scale, overlay), usable state, colour tint over many graphics.
#include <algorithm>

#include "Zozid/Widgets.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Visual.h"

namespace Zozid {

using namespace engine;
using engine::ui::PointerInfo;

// ---------------------------------------------------------------- SelectableEffectShadow

void SelectableEffectShadow::Find() const {
    if (found_) return;
    // Set before the search, so a missing button or graphic is remembered too and not searched for
    // again.
    found_ = true;
    selectable_ = Handle<ui::Pressable>(Attached<ui::Pressable>());
    ui::Visual* graphic = selectable_ ? selectable_->lookTarget() : nullptr;
    if (!graphic) return;
    for (ui::DropShadow* s : graphic->GetObject()->AllAttachedBelow<ui::DropShadow>(true))
        shadows_.emplace_back(s);
}

void SelectableEffectShadow::OnCreate() {
    Find();
    baseDistance_.clear();
    // Kept index for index with shadows_; a destroyed shadow still gets an entry so that the later
    // ones match.
    for (auto& s : shadows_) baseDistance_.push_back(s ? s->shadowOffset : Vec2{});
}

void SelectableEffectShadow::OnActivate() {
    // An index left by a routine that did not reach its end would block every later Move of that
    // shadow in that direction.
    sinking_.clear();
    rising_.clear();
    ResetDistance();
}

void SelectableEffectShadow::ResetDistance() {
    for (std::size_t i = 0; i < shadows_.size() && i < baseDistance_.size(); ++i)
        if (shadows_[i]) shadows_[i]->shadowOffset = baseDistance_[i];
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

void SelectableEffectShadow::OnHoverIn(PointerInfo&) {
    // Sinking needs both pointer down and pointer inside, and either can come last, so this
    // handler and OnPress both start it. Move itself checks the pair.
    hovered_ = true;
    SinkAll();
}
void SelectableEffectShadow::OnPress(PointerInfo&) {
    pressed_ = true;
    SinkAll();
}
void SelectableEffectShadow::OnLift(PointerInfo&) {
    pressed_ = false;
    RiseAll();
}
void SelectableEffectShadow::OnHoverOut(PointerInfo&) {
    hovered_ = false;
    RiseAll();
}

Routine SelectableEffectShadow::Move(std::size_t i, bool sink) {
    std::set<std::size_t>& running = sink ? sinking_ : rising_;
    // One routine per shadow and direction: a repeated event finds the index taken and returns at
    // once. The second test skips shadows without a recorded distance.
    if (running.count(i) || i >= baseDistance_.size()) co_return;
    running.insert(i);
    const Vec2 base = baseDistance_[i];
    const Vec2 from = sink ? base : Vec2{}, to = sink ? Vec2{} : base;
    float elapsed = 0;
    const float baseLen = base.Length();
    float runTime = 0;
    if (shadows_[i]) {
        // Only the part of the way still left takes time, so a reversal midway is not slower.
        const float now = shadows_[i]->shadowOffset.Length();
        // With a base length of 10, a current length of 4 and a fade of 0.1, sinking gets 0.04
        // seconds and rising 0.06. A base length of zero gives no time at all.
        runTime = (baseLen > 0 ? (sink ? now : baseLen - now) / baseLen : 0) * FadeDuration();
    }
    while (true) {
        // Fetched again after each wait, since the shadow may have been destroyed in between.
        ui::DropShadow* s = shadows_[i].Get();
        if (!s) break;
        const Vec2 d = s->shadowOffset;
        const bool held = pressed_ && hovered_;
        // Sinking lasts while the button is held and rising while it is not. When that changes,
        // the routine of the old direction ends at its next check and leaves the shadow to the
        // other.
        if (sink ? !(d.x > 0 || d.y > 0) || !held : (d.x >= base.x && d.y >= base.y) || held) break;
        elapsed += Time::deltaTime();
        float t = runTime > 0 ? math::ClampUnit(elapsed / runTime) : 1.0f;
        s->shadowOffset = {math::Lerp(from.x, to.x, t), math::Lerp(from.y, to.y, t)};
        co_await NextFrame();
    }
    // Reached by every break above, which frees the index for the next Move.
    running.erase(i);
}

// ---------------------------------------------------------------- PressFeedback

void PressFeedback::OnCreate() {
    pressed_ = false;
    // Messages are a second way to the same Press and Release as the pointer events, so the live
    // and enabled check is made here.
    RegisterMessage("OnMouseDown", [this](const std::any&) {
        if (IsLiveAndEnabled()) Press();
    });
    RegisterMessage("OnMouseUp", [this](const std::any&) {
        if (IsLiveAndEnabled()) Release();
    });
}

void PressFeedback::Press() {
    pressed_ = true;
    ShowPressed(true);
}
void PressFeedback::Release() {
    pressed_ = false;
    ShowPressed(false);
}
void PressFeedback::OnPress(PointerInfo&) { Press(); }
void PressFeedback::OnLift(PointerInfo&) { Release(); }
void PressFeedback::OnHoverIn(PointerInfo&) {
    // The press outlasts leaving the button: moving out shows the released look, and coming back
    // before the lift shows the pressed one again.
    if (pressed_) ShowPressed(true);
}
void PressFeedback::OnHoverOut(PointerInfo&) {
    if (pressed_) ShowPressed(false);
}

// ---------------------------------------------------------------- ButtonScaleUpDown

SceneObject* ButtonScaleUpDown::Target() const { return target ? target.Get() : GetObject(); }

void ButtonScaleUpDown::OnCreate() {
    // The base call registers the message handlers; without it only pointer events would work.
    PressFeedback::OnCreate();
    origin_ = Target()->LocalScale();
}

void ButtonScaleUpDown::ShowPressed(bool on) {
    // Computed from the recorded scale, not the current one, so repeated presses do not add up: a
    // factor of 0.9 applied twice still gives 0.9, not 0.81.
    Target()->SetLocalScale(on ? origin_ * scaleFactor : origin_);
}

// ---------------------------------------------------------------- ButtonTransition

void ButtonTransition::OnCreate() {
    PressFeedback::OnCreate();
    // Puts the overlay in its released state, whatever the scene had it set to.
    ShowPressed(false);
}

void ButtonTransition::ShowPressed(bool on) {
    if (SceneObject* t = target.Get()) t->SetLive(on);
}

// ---------------------------------------------------------------- ButtonStateControler

void ButtonStateControler::SetUsable(bool isUsable) {
    // Each part is optional. The scale effect is disabled along with the button, so an unusable
    // button does not react to a press.
    if (auto* button = Attached<ui::Pressable>()) button->SetEnabled(isUsable);
    if (auto* scale = Attached<ButtonScaleUpDown>()) scale->SetEnabled(isUsable);
    // Replaces the whole colour: the image becomes white, at full or half alpha, and loses any
    // tint it had.
    if (ui::Image* img = image.Get()) img->SetColor({1, 1, 1, isUsable ? 1.0f : 0.5f});
}

// ---------------------------------------------------------------- APButtonGraphics

void APButtonGraphics::ShowState(ui::PressState state, bool instant) {
    Button::ShowState(state, instant);
    const ui::StateColors& c = colors();
    Color color = Color::Black();
    switch (state) {
        case ui::PressState::Normal: color = c.normalColor; break;
        case ui::PressState::Highlighted: color = c.highlightedColor; break;
        case ui::PressState::Pressed: color = c.pressedColor; break;
        case ui::PressState::Disabled: color = c.disabledColor; break;
        default: break;
    }
    // The base class has already handled the state by now; just the extra tint is skipped when the
    // object is not live or uses another kind of transition.
    if (!GetObject()->IsLive() || transition != StateLook::TintByState) return;
    if (!found_) {
        // The graphics are collected once, at the first tint while live. Visuals added below the
        // target later are not included.
        found_ = true;
        if (ui::Visual* g = lookTarget())
            for (ui::Visual* child : g->GetObject()->AllAttachedBelow<ui::Visual>(true))
                graphics_.emplace_back(child);
    }
    for (auto& g : graphics_)
        if (g) g->FadeColorTo(color, instant ? 0 : c.fadeDuration, true, true);
}

}  // namespace Zozid

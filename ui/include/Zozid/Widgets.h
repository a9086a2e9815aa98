#pragma once
// Small behaviours that give buttons and decorations their feel. Each is configured in the scene;
// a `target` left empty means the component's own object.
//
//   SelectableEffectShadow  the button's drop shadows sink while pressed, rise on release
//   ButtonScaleUpDown       target scaled by scaleFactor while pressed over it
//   ButtonTransition        a pressed-look overlay shown while pressed over the button
//   ButtonStateControler    usable or not: button and scale feedback on/off, image dimmed
//   APButtonGraphics        a button whose colour tint reaches every graphic under its target
//   PuddingAnimation2       endless squash while enabled
//   BounceAnimation         endless bob of the anchored y while enabled
//   ScaleTween              endless pulse from the wake on
//   ShineRotate             constant spin
//   UGUIToggle              an "off" picture shown while the toggle is off
//   ThemeController         children shown only under the stored theme
#include <set>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Pressable.h"

namespace engine::ui {
class Visual;
class Image;
class RectTransform;
class DropShadow;
class Toggle;
}  // namespace engine::ui

namespace Zozid {

class SelectableEffectShadow : public engine::Component,
                               public engine::ui::HoverInReceiver,
                               public engine::ui::HoverOutReceiver,
                               public engine::ui::PressReceiver,
                               public engine::ui::LiftReceiver {
public:
    // Every shadow back to its base distance at once.
    void ResetDistance();

    void OnHoverIn(engine::ui::PointerInfo& e) override;
    void OnHoverOut(engine::ui::PointerInfo& e) override;
    void OnPress(engine::ui::PointerInfo& e) override;
    void OnLift(engine::ui::PointerInfo& e) override;
    void OnCreate() override;
    void OnActivate() override;

    bool IsPressed() const { return pressed_; }
    bool IsHovered() const { return hovered_; }

private:
    void Find() const;
    float FadeDuration() const;
    void SinkAll();
    void RiseAll();
    // Moves shadow i toward no distance (sink) or back to its base distance.
    engine::Routine Move(std::size_t i, bool sink);
    mutable engine::Handle<engine::ui::Pressable> selectable_;
    mutable std::vector<engine::Handle<engine::ui::DropShadow>> shadows_;
    mutable bool found_ = false;
    std::vector<engine::Vec2> baseDistance_;
    std::set<std::size_t> sinking_, rising_;
    bool pressed_ = false, hovered_ = false;
};

// The pressed look of ButtonScaleUpDown and ButtonTransition: on from a press (pointer or the
// OnMouseDown message) until the release, and off while a held pointer is outside the button.
class PressFeedback : public engine::Component,
                      public engine::ui::PressReceiver,
                      public engine::ui::LiftReceiver,
                      public engine::ui::HoverInReceiver,
                      public engine::ui::HoverOutReceiver {
public:
    void OnPress(engine::ui::PointerInfo& e) override;
    void OnLift(engine::ui::PointerInfo& e) override;
    void OnHoverIn(engine::ui::PointerInfo& e) override;
    void OnHoverOut(engine::ui::PointerInfo& e) override;
    void OnCreate() override;

    void Press();
    void Release();

protected:
    virtual void ShowPressed(bool on) = 0;

private:
    bool pressed_ = false;
};

class ButtonScaleUpDown : public PressFeedback {
public:
    engine::Handle<engine::SceneObject> target;
    float scaleFactor = 1.1f;

    void OnCreate() override;

protected:
    void ShowPressed(bool on) override;

private:
    engine::SceneObject* Target() const;
    engine::Vec3 origin_{1, 1, 1};
};

class ButtonTransition : public PressFeedback {
public:
    enum class KIND { ON_OFF = 0 };
    KIND transitionKind = KIND::ON_OFF;
    engine::Handle<engine::SceneObject> target;  // the pressed-look overlay

    void OnCreate() override;

protected:
    void ShowPressed(bool on) override;
};

class ButtonStateControler : public engine::Component {
public:
    engine::Handle<engine::ui::Image> image;
    void SetUsable(bool isUsable);
};

class APButtonGraphics : public engine::ui::Button {
protected:
    void ShowState(engine::ui::PressState state, bool instant) override;

private:
    std::vector<engine::Handle<engine::ui::Visual>> graphics_;
    bool found_ = false;
};

class PuddingAnimation2 : public engine::Component {
public:
    engine::Handle<engine::SceneObject> target;
    engine::Vec2 scaleFactor{1.02f, 0.97f};
    float duration = 1;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    engine::Vec3 Origin() const { return origin_; }

private:
    engine::SceneObject* Target() const;
    engine::Vec3 origin_{1, 1, 1};
};

class BounceAnimation : public engine::Component {
public:
    engine::Handle<engine::ui::RectTransform> target;
    float height = 0.5f;
    float duration = 1;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    engine::ui::RectTransform* Target() const;
    engine::Vec2 origin_{};
};

class ScaleTween : public engine::Component {
public:
    float scaleRate = 1.05f;
    float animationDuration = 0.5f;
    void OnCreate() override;
};

class ShineRotate : public engine::Component {
public:
    float xSpeed = 0, ySpeed = 0, zSpeed = 0;  // degrees per second
    void Update() override;
};

class UGUIToggle : public engine::Component {
public:
    engine::Handle<engine::SceneObject> off;
    void UpdateToggle();
    void OnCreate() override { UpdateToggle(); }
};

class ThemeController : public engine::Component {
public:
    enum class THEME { NORMAL = 0, XMAS = 1 };
    static constexpr const char* kThemeKey = "THEME_KEY";
    THEME theme = THEME::NORMAL;

    // Stores the theme and flushes the preference store.
    static void SetTheme(THEME theme);
    void Start() override;
};

}  // namespace Zozid

#pragma once
// The aim guide: dots from the launch point along the aim, a ball picture at each predicted hit.
// The plain guide runs to the first wall and shows ten dots of the rebound; the golden guide
// follows the ball through up to twenty rebounds off walls and blocks. Both use the physics
// circle cast with the ball's radius, so the picture predicts the real flight. While the power
// ball is armed the guide also marks the block its first hit would splash.
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsQueries.h"

namespace engine {
class Camera;
class SceneObject;
class SpriteView;
}  // namespace engine
namespace engine::ui {
class Visual;
class Slider;
}  // namespace engine::ui

class CBlock;

class Guide : public engine::Component {
public:
    engine::SpriteView* spriteRenderer = nullptr;  // part of its own tree
    bool IsBall = false;
    void SetImage(bool isBall);
    void SetLayer(int order);
    void SetTutorial(bool isTutorial);
};

class BoosterGuide : public engine::Component {
public:
    engine::SpriteView* spriteRenderer = nullptr;
    void SetImage(int tileType) { SetA(tileType); }
    void SetA(int tileType);
};

class GuideLine : public engine::Component {
public:
    engine::Handle<engine::Camera> camera;
    bool IsGoldenAim = false;
    float ratio = 1;       // mark scale
    float gap = 0.1f;      // distance between dots
    float radius = 0.07f;  // the cast circle: the ball's radius

    const std::vector<engine::Handle<Guide>>& GuideList() const { return guideList; }
    const std::vector<engine::Handle<BoosterGuide>>& BoosterGuideList() const { return boosterguideList; }

    void OnCreate() override;
    void Init();
    void Release();
    void UseGoldenAim() { IsGoldenAim = true; }
    void UpdateGuideLine(engine::Vec3 ballPos, engine::Vec3 dir);
    void UpdateGuideLineGoldenAim(engine::Vec3 ballPos, engine::Vec3 dir);

    void SetGuide(const engine::ShapeHit& hit, engine::Vec3 from, engine::Vec3 dir);
    void SetLastGuide(const engine::ShapeHit& hit, engine::Vec3 dir, engine::Vec2 end);
    void SetBoosterGuide(const engine::ShapeHit& hit);
    void UpdateBoosterGuide(engine::SceneObject* hitObject);
    bool CanShowBoosterGuide(CBlock* block, int x, int y) const;
    void MakeBoosterGuide(CBlock* block, engine::Vec3 position);

    static engine::Vec2 Reflect(engine::Vec2 dir, engine::Vec2 normal);

private:
    Guide* MakeMark(bool isBall, engine::Vec3 at);
    std::vector<engine::Handle<Guide>> guideList;
    std::vector<engine::Handle<BoosterGuide>> boosterguideList;
};

// The launcher arrow at the launch point, and its mirror while the double ball is armed.
class ShooterHandler : public engine::Component {
public:
    engine::Handle<engine::SceneObject> imgShooter;
    engine::Handle<engine::SceneObject> imgDoubleShooter;
    float gap = 0.15f;

    void Init(engine::Vec3 ballPos);
    void Show(engine::Vec3 ballPos, engine::Vec3 dir);
    void Reset();
    void Hide();
};

// The slider aim and the bar of booster and stop buttons that follows the turn state.
class JoystickHandler : public engine::Component {
public:
    engine::Handle<engine::SceneObject> touchArea;
    engine::Handle<engine::ui::Visual> handleImage;
    engine::Handle<engine::SceneObject> btnStopBall, btnHammer, btnLaser, btnAddBall, btnUndo, btnThunder;
    // The slider: its value is the launch angle in degrees. The fields mirror the UI slider when
    // one is set (its range comes from sliderMin and sliderMax).
    engine::Handle<engine::ui::Slider> slider;
    float sliderMin = 10, sliderMax = 170;
    float sliderValue = 90;
    bool sliderInteractable = true;
    // Takes the UI slider: its range, the middle value, and its value-changed event.
    void SetSlider(engine::ui::Slider* s);
    // Local y of a button in the bar, and the offset of a button slid out of view.
    float buttonShownY = 0;
    float buttonHiddenOffset = -3;

    bool IsUse() const { return isUse; }
    bool IsClickSlider() const { return isClickSlider; }

    void Init();
    void SetJoystick(int state);
    void Reset();
    void FadeIn(engine::SceneObject* button);
    void FadeOut(engine::SceneObject* button);
    void OnSliderPointerDown();
    void OnSliderPointerUp();
    void OnSliderPointerEnter();
    void OnSliderPointerExit();
    void OnSliderChangeValue(float value);

private:
    void SetInteractable(bool on);
    bool isClickSlider = false;
    bool isUse = false;
    int valueListener_ = 0;
};

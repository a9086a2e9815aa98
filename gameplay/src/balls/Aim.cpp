// GameManager's aim: touch aiming over the play area, the slider aim and the shot direction.
#include <cmath>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Input.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GuideLine.h"
#include "gameplay/TutorialHandler.h"

using engine::Vec3;

namespace {

// Whether a world point lies on the enabled touch collider (its box, scaled with its object).
bool OverArea(engine::BoxHitbox* area, engine::Vec2 p) {
    // A missing or disabled collider counts as outside, which is how JoystickDown turns touch
    // aiming off. Points exactly on the edge count as inside.
    if (!area || !area->IsLiveAndEnabled()) return false;
    engine::SceneObject* o = area->GetObject();
    const engine::Vec2 local = o->WorldToLocal(p) - area->Offset();
    const engine::Vec2 half = area->Size() * 0.5f;
    return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y;
}

}  // namespace

// Aims from endPoint towards p and returns a unit vector whose angle is held between 5 and 175
// degrees, so no shot runs nearly flat. A point 3 to the right and 0.1 up gives about 1.9 degrees,
// which becomes 5; a point to the lower left gives 175.
Vec3 GameManager::GetDirection(Vec3 p) const {
    const Vec3 e = endPoint;
    float a = std::atan2(p.y - e.y, p.x - e.x) * engine::math::kRad2Deg;
    if (p.y <= e.y) {
        if (p.x > e.x)
            a = 5;
        else if (p.x < e.x)
            a = 175;
        else
            a = 90;  // straight below the launch point: no shot downwards, straight up instead
    }
    if (std::fabs(a) < 5) a = 5;
    if (std::fabs(a) > 175) a = 175;
    const float r = a * engine::math::kDeg2Rad;
    return {std::cos(r), std::sin(r), 0};
}

void GameManager::Update() { TouchAim(); }

void GameManager::DrawGuide(Vec3 from, Vec3 dir) {
    GuideLine* g = guideLine.Get();
    if (!g) return;
    if (g->IsGoldenAim)
        g->UpdateGuideLineGoldenAim(from, dir);
    else
        g->UpdateGuideLine(from, dir);
}

// While the pointer is held inside the area the guide is redrawn each frame, a release inside
// shoots, and leaving the area cancels the aim without a shot.
void GameManager::TouchAim() {
    engine::InputSystem* input = engine::Input::Current();
    engine::Camera* cam = camera.Get();
    if (!input || !cam) return;
    const engine::PointerState pointer = input->GamePointer();
    const bool touching = pointer.held || pointer.up;
    const Vec3 world = cam->WorldFromScreen({pointer.position.x, pointer.position.y, 0});
    const bool inside = touching && OverArea(boxCollider2D.Get(), world.xy());
    if (!inside) {
        // Done once, on the first frame outside, so a pointer that stays away does not keep
        // resetting the arrow. While balls are moving the arrow is left as it is.
        if (pointerInside_) {
            pointerInside_ = false;
            if (auto* g = guideLine.Get()) g->Release();
            if (state != STATE::MOVE_BALL)
                if (auto* s = shooterHandler.Get()) s->Reset();
        }
        return;
    }
    // Set before the checks below, so leaving the area is noticed even when they refuse the aim. A
    // release clears it, and the next frame then skips the cancel branch.
    pointerInside_ = !pointer.up;
    if ((joystickHandler && joystickHandler->IsUse()) || state != STATE::CAN_INPUT || IsPaused()) return;
    if (tutorialHandler && tutorialHandler->BlocksBoard()) return;
    const Vec3 dir = GetDirection({world.x, world.y, 0});
    if (pointer.up) {
        Shoot(dir);
        HideTutorialArrows();
        return;
    }
    for (PaidBoosterHandler* h : std::initializer_list<PaidBoosterHandler*>{
             hammerHandler.Get(), doubleBallHandler.Get(), laserBallHandler.Get(), thunderHandler.Get()})
        if (h) h->DisableLockText();
    // Drawing only adds marks, so the previous frame's marks must go back to the pool first. The
    // mirrored line below is drawn without another release, which would wipe the first line.
    if (auto* g = guideLine.Get()) g->Release();
    if (auto* s = shooterHandler.Get()) s->Show(endPoint, dir);
    DrawGuide(endPoint, dir);
    if (doubleBallHandler && doubleBallHandler->IsUse) DrawGuide(endPoint, {-dir.x, dir.y, dir.z});
}

// The slider's angle is used as it comes, without the 5 to 175 limits of GetDirection;
// JoystickHandler clamps it to the slider's own range.
void GameManager::MoveAsJoystick(float degree) {
    if (state != STATE::CAN_INPUT || IsPaused()) return;
    const float r = degree * engine::math::kDeg2Rad;
    if (auto* g = guideLine.Get()) g->Release();
    DrawGuide(endPoint, {std::cos(r), std::sin(r), 0});
}

void GameManager::MoveAsJoystickUp(float degree) {
    if (state == STATE::CAN_INPUT && !IsPaused()) {
        const float r = degree * engine::math::kDeg2Rad;
        Shoot({std::cos(r), std::sin(r), 0});
    }
    if (auto* g = guideLine.Get()) g->Release();
    // Touch aiming comes back whether or not the release shot.
    if (auto* c = boxCollider2D.Get()) c->SetEnabled(true);
}

void GameManager::JoystickDown() {
    if (auto* c = boxCollider2D.Get()) c->SetEnabled(false);
}

// Ends the slider's aim without a shot and lets touches on the play area count again.
void GameManager::JoystickExit() {
    if (auto* g = guideLine.Get()) g->Release();
    if (auto* c = boxCollider2D.Get()) c->SetEnabled(true);
}

void GameManager::HideTutorialArrows() {
    for (PaidBoosterHandler* h : std::initializer_list<PaidBoosterHandler*>{
             hammerHandler.Get(), doubleBallHandler.Get(), laserBallHandler.Get(), thunderHandler.Get()})
        if (h && h->IsTutorial()) h->HideTutorial();
}

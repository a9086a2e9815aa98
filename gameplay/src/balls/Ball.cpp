/*
 * Runs a ball from launch to its return, the pickup that turns into a ball, and the walls around
 * the play area. Init leaves a ball hidden and without collisions; Move or Copy sets it flying,
 * Update nudges it off paths that would repeat, and the bottom wall hands what it touches to
 * GameManager::StopBall. The slide to an end point is a tween plus a routine that waits for it, so
 * a slide has to be cancelled through StopSlide, which ends both.
 */
#include "gameplay/Ball.h"

#include <cmath>
#include <random>

#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsBody.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameRandom.h"
#include "gameplay/GameSprites.h"

using engine::Vec2;
using engine::Vec3;

namespace {

std::mt19937& Random() { return GameRandom::Generator(); }

}  // namespace

// ---------------------------------------------------------------- Ball

Vec3 Ball::Velocity() const { return rigidbody ? Vec3(rigidbody->Velocity()) : Vec3{}; }

void Ball::SetVelocity(Vec2 v) {
    if (rigidbody) rigidbody->SetVelocity(v);
}

// Cancels the tween and the waiting routine together; a pending callback is dropped without being
// called.
void Ball::StopSlide() {
    if (routine) StopRoutine(routine);
    routine = {};
    slideCallback_ = nullptr;
    engine::tweens::Kill(GetObject());
}

void Ball::Init(float camSize) {
    // The size follows the camera but does not grow past 1: a camSize of 4.26 gives 0.75, and 6
    // gives 1.
    const float s = std::min(camSize / 5.68f, 1.0f);
    GetObject()->SetLocalScale({s, s, s});
    if (collider2D) collider2D->SetEnabled(false);
    if (rigidbody) {
        rigidbody->SetSimulated(true);
        rigidbody->SetVelocity({0, 0});
    }
    nothingCollisionCount = 0;
    SetSprite();
    SetVisible(false);
    isMove = IsCopyBall = UseCopy = false;
    StopSlide();
}

void Ball::SetSprite() {
    if (!spriteRenderer) return;
    GameManager* gm = GameManager::Current();
    if (gm && gm->boosterHandler && gm->boosterHandler->UseBooster())
        spriteRenderer->SetSprite("obj_ball_power");
    else if (gm && gm->laserBallHandler && gm->laserBallHandler->UseLaser())
        spriteRenderer->SetSprite("obj_ball_laser");
    else
        spriteRenderer->SetSprite(GameSprites::BallSkin());
}

void Ball::SetVisible(bool isVisible) {
    if (spriteRenderer) spriteRenderer->SetEnabled(isVisible);
}

bool Ball::IsVisible() const { return spriteRenderer && spriteRenderer->IsEnabled(); }

void Ball::ChangeOrderInLayer(int layer) {
    if (spriteRenderer) spriteRenderer->SetSortingOrder(layer);
}

void Ball::Move(Vec3 dir) {
    SetVisible(true);
    isMove = true;
    if (collider2D) collider2D->SetEnabled(true);
    curDir = dir;
    SetVelocity(Vec2{dir.x, dir.y} * speed);
    nothingCollisionCount = 0;
}

void Ball::Copy(Vec3 velocity) {
    isMove = IsCopyBall = true;
    nothingCollisionCount = 0;
    if (collider2D) collider2D->SetEnabled(true);
    if (rigidbody) rigidbody->SetSimulated(true);
    SetSprite();
    SetVisible(true);
    // Adding 2 to x before normalizing turns the copy off the original's path: (0, 8) becomes (2,
    // 8), then about (0.24, 0.97) times speed.
    SetVelocity(Vec2{velocity.x + 2, velocity.y}.Normalized() * speed);
    StopSlide();
}

void Ball::MoveToUp() {
    auto& rng = Random();
    const int r = std::uniform_int_distribution<int>(0, 1)(rng);
    const int c = r == 1 ? std::uniform_int_distribution<int>(0, 80)(rng)
                         : std::uniform_int_distribution<int>(280, 360)(rng);
    Vec2 v = Velocity().xy().Normalized();
    // Integer division leaves k at 0 for 0 to 80, at 1 for 280 to 359 and at 2 for 360, so the
    // cosine is 1 or -1 and x shifts by one whole unit to either side.
    const int k = c / 180;
    v.x -= std::cos(static_cast<float>(k) * engine::math::kPi);
    v.y = std::fabs(v.y);
    SetVelocity(v.Normalized() * speed);
}

void Ball::MoveToEndPoint(Vec3 pos, std::function<void(engine::SceneObject*)> callback) {
    StopSlide();
    slideCallback_ = std::move(callback);
    slideTarget_ = pos;
    routine = StartRoutine(CoMoveToEndPoint(pos));
}

void Ball::RedirectSlide(Vec3 pos) {
    if (!routine) {
        MoveToEndPoint(pos, nullptr);
        return;
    }
    // A slide already heading there goes on; restarting it would begin its 0.3 seconds again.
    if ((slideTarget_ - pos).Length() < 1e-5f) return;
    // Taken out first because MoveToEndPoint calls StopSlide, which clears slideCallback_ and
    // would lose the callback.
    std::function<void(engine::SceneObject*)> callback = std::move(slideCallback_);
    MoveToEndPoint(pos, std::move(callback));
}

engine::Routine Ball::CoMoveToEndPoint(Vec3 pos) {
    engine::TweenMove(GetObject(), pos, 0.3f);
    // The wait slightly outlasts the 0.3 second move, so the ball has arrived when the callback
    // runs.
    co_await engine::Sleep(0.31f);
    // The routine and the callback are cleared before the call, so the callback may start a new
    // slide without StopSlide stopping this routine or the new callback being wiped.
    routine = {};
    std::function<void(engine::SceneObject*)> callback = std::move(slideCallback_);
    slideCallback_ = nullptr;
    if (callback) callback(GetObject());
}

void Ball::Stop() {
    isMove = false;
    if (collider2D) collider2D->SetEnabled(false);
    SetVelocity({0, 0});
    Vec3 p = GetObject()->LocalPosition();
    p.y = -0.04f;
    GetObject()->SetLocalPosition(p);
}

void Ball::StopInPlace() {
    isMove = false;
    if (collider2D) collider2D->SetEnabled(false);
    SetVelocity({0, 0});
}

void Ball::Pause() {
    if (collider2D) collider2D->SetEnabled(false);
    if (rigidbody) rigidbody->SetSimulated(false);
}

void Ball::Resume() {
    // isMove survives Pause, so a ball that was at rest does not get its collider back.
    if (collider2D) collider2D->SetEnabled(isMove);
    if (rigidbody) rigidbody->SetSimulated(true);
}

// After more than five counted contacts a moving ball is checked each frame: nearly vertical
// flight gets a sideways part, nearly flat flight a downward one. Without this it could bounce
// between two walls forever.
void Ball::Nudge() {
    if (!isMove || nothingCollisionCount <= 5 || !rigidbody) return;
    const Vec2 v = rigidbody->Velocity();
    float x = v.x, y = v.y;
    if (std::fabs(v.x) < 0.05f) {
        SetVelocity({0.1f * speed, v.y});
        x = 0.1f;
        y = v.y / speed;
    }
    if (std::fabs(y) < 0.05f) SetVelocity({x, -0.1f * speed});
}

void Ball::Update() { Nudge(); }

void Ball::OnContact(const engine::ContactInfo& collision) {
    if (!isMove || !collision.collider) return;
    if (!collision.collider->IsTrigger()) ++nothingCollisionCount;
}

// ---------------------------------------------------------------- BallItem

void BallItem::Init(float camSize) {
    if (routine) StopRoutine(routine);
    routine = {};
    scale = std::min(camSize / 5.68f, 1.0f);
    GetObject()->SetLocalScale({scale, scale, scale});
    isChanged = false;
    if (spriteRenderer) {
        spriteRenderer->SetEnabled(true);
        spriteRenderer->SetSprite("item_addball_1");
    }
}

void BallItem::MoveAndChange(Vec3 endPos) { routine = StartRoutine(CoChangeBall(endPos)); }

void BallItem::MoveDown(Vec3 endPos) {
    const Vec3 p = GetObject()->Position();
    engine::TweenMove(GetObject(), Vec3{p.x, endPos.y, 99}, 0.5f);
}

void BallItem::ChangeBall(Vec3 endPos) {
    isChanged = true;
    if (spriteRenderer) spriteRenderer->SetSprite("obj_ball");
    const Vec3 p = GetObject()->Position();
    GetObject()->SetPosition({p.x, endPos.y, 99});
    GetObject()->SetLocalScale({scale, scale, scale});
}

void BallItem::MoveEndPoint(Vec3 endPos) { engine::TweenMove(GetObject(), endPos, 0.3f); }

engine::Routine BallItem::CoChangeBall(Vec3 endPos) {
    MoveDown(endPos);
    co_await engine::Sleep(0.5f);
    ChangeBall(endPos);
    // The item may land before the manager has an end point, so it checks once per frame and reads
    // the point only when there is one.
    while (true) {
        GameManager* gm = GameManager::Current();
        if (gm && gm->HasEndPoint()) {
            engine::TweenMove(GetObject(), gm->EndPoint(), 0.3f);
            co_await engine::Sleep(0.3f);
            if (spriteRenderer) spriteRenderer->SetEnabled(false);
            routine = {};
            co_return;
        }
        co_await engine::FrameEnd();
    }
}

// ---------------------------------------------------------------- walls

void BgHandler::SetColliders() {
    engine::Camera* cam = camera.Get();
    if (!cam) return;
    const engine::Vec2 view = engine::Camera::ViewSize();
    const Vec3 p = cam->WorldFromScreen({0, view.y, cam->nearPlane});
    const Vec3 c = cam->GetObject()->Position();
    const float hx = std::fabs(p.x - c.x), hy = std::fabs(p.y - c.y);
    // The first two boxes are the horizontal walls, the other two the vertical ones: with hx 3 and
    // hy 5 they measure 6 by 0.15 and 0.15 by 10. Only sizes change here, not positions.
    for (int i = 0; i < 4; ++i)
        if (auto* box = collider2Ds[i].Get()) box->SetSize(i < 2 ? Vec2{2 * hx, 0.15f} : Vec2{0.15f, 2 * hy});
}

void BgBottomCollider::OnContact(const engine::ContactInfo& collision) {
    GameManager* gm = GameManager::Current();
    if (gm && collision.hitObject) gm->StopBall(collision.hitObject.Get(), false);
}

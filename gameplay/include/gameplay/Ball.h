#pragma once
// Balls fly on the engine's 2D physics: the code sets velocities only (launch, copy, kick,
// teleport, nudge, stop) and the physics bounces them off walls and blocks at constant speed.
// The bottom wall hands every ball that touches it back to GameManager. A BallItem is the
// pickup an extra-ball item leaves: it drops to the launch row, becomes a ball picture, follows
// the end point and turns into a real ball at the end of the turn.
#include <functional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/physics/ContactHandler.h"

namespace engine {
class BoxHitbox;
class Camera;
class CircleHitbox;
class PhysicsBody;
class SceneObject;
class SpriteView;
}  // namespace engine

class Ball final : public engine::Component, public engine::ContactHandler {
public:
    float speed = 7;  // world units per second
    bool IsCopyBall = false;
    bool UseCopy = false;  // this ball has made its copy this turn

    // Parts of the ball's own tree, set by its template.
    engine::SpriteView* spriteRenderer = nullptr;
    engine::PhysicsBody* rigidbody = nullptr;
    engine::CircleHitbox* collider2D = nullptr;

    engine::SceneObject* GetTransform() const { return GetObject(); }
    bool IsMove() const { return isMove; }
    bool IsSliding() const { return static_cast<bool>(routine); }
    int NothingCollisionCount() const { return nothingCollisionCount; }
    engine::Vec3 Velocity() const;
    engine::Vec3 CurDir() const { return curDir; }

    void Init(float camSize);
    void SetSprite();
    void SetVisible(bool isVisible);
    bool IsVisible() const;
    void ChangeOrderInLayer(int layer);
    void Move(engine::Vec3 dir);
    void Copy(engine::Vec3 velocity);
    void MoveToUp();
    void MoveToEndPoint(engine::Vec3 pos, std::function<void(engine::SceneObject*)> callback);
    // A running slide goes to pos instead, with its own callback, a fresh 0.3 s from where the ball
    // is; a slide already heading there goes on. A ball not sliding slides there without callback.
    void RedirectSlide(engine::Vec3 pos);
    void Stop();
    void StopInPlace();
    void Pause();
    void Resume();
    // The anti-stuck nudge of one frame (Update runs it).
    void Nudge();

    void Update() override;
    void OnContact(const engine::ContactInfo& collision) override;

private:
    engine::Routine CoMoveToEndPoint(engine::Vec3 pos);
    void StopSlide();
    void SetVelocity(engine::Vec2 v);

    bool isMove = false;
    engine::RoutineHandle routine;
    std::function<void(engine::SceneObject*)> slideCallback_;  // of the running slide
    engine::Vec3 slideTarget_{};
    int nothingCollisionCount = 0;
    engine::Vec3 curDir{};
};

class BallItem : public engine::Component {
public:
    engine::SpriteView* spriteRenderer = nullptr;  // part of its own tree

    bool IsChanged() const { return isChanged; }
    void Init(float camSize);
    void MoveAndChange(engine::Vec3 endPos);
    void MoveDown(engine::Vec3 endPos);
    void ChangeBall(engine::Vec3 endPos);
    void MoveEndPoint(engine::Vec3 endPos);

private:
    engine::Routine CoChangeBall(engine::Vec3 endPos);

    bool isChanged = false;
    engine::RoutineHandle routine;
    float scale = 1;
};

// Sizes the four walls to the screen when it starts.
class BgHandler : public engine::Component {
public:
    engine::Handle<engine::Camera> camera;
    // 0 and 1: the horizontal walls; 2 and 3: the vertical walls.
    engine::Handle<engine::BoxHitbox> collider2Ds[4];

    void Start() override { SetColliders(); }
    void SetColliders();
};

// On the bottom wall: every solid body that touches it goes back to GameManager.
class BgBottomCollider : public engine::Component, public engine::ContactHandler {
public:
    void OnContact(const engine::ContactInfo& collision) override;
};

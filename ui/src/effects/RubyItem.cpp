/*
 * Plays the two ruby effects and returns the object to the pool when each ends. StartMove and
 * MoveUp first reset colour, rotation and scale, then start a routine that launches tweens, sleeps
 * for their length and releases the object. The sleep must match the tweens, since nothing else
 * tells the routine that they are done.
 */
#include "Zozid/RubyItem.h"

#include "Quorvane/ObjectPoolManager.h"
#include "Zozid/APSound.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"

namespace Zozid {

using namespace engine;

namespace {
constexpr float kFlightSeconds = 1.2f;
constexpr float kFlipSeconds = 0.2f;
// Six flips of 0.2 s fill the 1.2 s flight exactly; change one of the three values and the spin no
// longer ends on landing.
constexpr int kFlips = 6;
}  // namespace

void RubyItem::OnCreate() {
    spriteRenderer = Handle<SpriteView>(Attached<SpriteView>());
    myTransform = Handle<SceneObject>(GetObject());
}

// A pooled object comes back as its last run left it, such as turned by 180 degrees and half
// transparent after Rise.
void RubyItem::ResetLook(float scale) {
    if (spriteRenderer) spriteRenderer->SetColor(Color::White());
    GetObject()->SetLocalAngles({0, 0, 0});
    GetObject()->SetLocalScale({scale, scale, scale});
}

void RubyItem::StartMove(Vec3 startPos, Vec3 endPos, std::function<void()> callback) {
    ResetLook(1);
    GetObject()->SetPosition(startPos);
    StartRoutine(Move(endPos, std::move(callback)));
}

Routine RubyItem::Move(Vec3 endPos, std::function<void()> callback) {
    SceneObject* self = GetObject();
    TweenMove(self, endPos, kFlightSeconds).WithEase(Ease::OutCubic);
    TweenLocalRotate(self, {0, 180, 0}, kFlipSeconds, RotateMode::FastBeyond360)
        .Repeat(kFlips, LoopType::Restart);
    co_await Sleep(kFlightSeconds);
    // Runs before the release, while the ruby still belongs to this flight; an empty callback is
    // skipped.
    if (callback) callback();
    APSound::Play("ruby");
    Quorvane::ObjectPoolManager::Release(GetObject());
}

void RubyItem::MoveUp() {
    ResetLook(0.8f);
    StartRoutine(Rise());
}

Routine RubyItem::Rise() {
    SceneObject* self = GetObject();
    Vec3 to = self->LocalPosition();
    to.y += 0.3f;
    TweenMove(self, to, 0.5f);
    TweenLocalRotate(self, {0, 180, 0}, 0.25f, RotateMode::FastBeyond360).Repeat(2, LoopType::Restart);
    if (SpriteView* sr = spriteRenderer.Get()) TweenColor(sr, Color(1, 1, 1, 0.5f), 0.5f);
    co_await Sleep(0.5f);
    Quorvane::ObjectPoolManager::Release(GetObject());
}

}  // namespace Zozid

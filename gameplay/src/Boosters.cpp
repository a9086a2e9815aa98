/*
 * Holds the flags and counters of the boosters and has the balls set their sprites again when one
 * that shows on them starts or ends. Init of the laser and double-ball handlers clears their own
 * state, then runs the shared Init, which locks a booster below its tutorial level. The gauge
 * handler counts up to a total, grants one booster when full and keeps it in use until released.
 * GameManager drives the order: Init at level start, the release methods at a turn's end unless
 * the turn is being undone.
 */
#include "Boosters.h"

#include "Ball.h"
#include "GameManager.h"
#include "GameSound.h"
#include "Quorvane/ObjectPoolManager.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"

namespace {

void ReskinBalls() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (auto& h : gm->BallList())
        if (Ball* b = h.Get()) b->SetSprite();
}

}  // namespace

// ---------------------------------------------------------------- paid boosters

void PaidBoosterHandler::Init(int currentLevel) {
    DisableLockText();
    IsFree = false;
    IsLock = currentLevel < tutorialLevel;
    StopGlowAnimation();
    UpdateCost();
}

void PaidBoosterHandler::ShowGlowAnimation() {
    if (auto* g = goGlow.Get()) g->SetActive(true);
}

void PaidBoosterHandler::StopGlowAnimation() {
    if (auto* g = goGlow.Get()) g->SetActive(false);
}

bool PaidBoosterHandler::IsGlowing() const {
    auto* g = goGlow.Get();
    return g && g->ActiveSelf();
}

void PaidBoosterHandler::DisableLockText() {
    if (auto* t = goLockText.Get()) t->SetActive(false);
}

void PaidBoosterHandler::ShowLockText() {
    if (auto* t = goLockText.Get()) t->SetActive(true);
}

void LaserBallHandler::Init(int currentLevel) {
    useLaser = false;
    PaidBoosterHandler::Init(currentLevel);
}

void LaserBallHandler::Use() {
    GameSound::Play("poweruse");
    useLaser = true;
    ReskinBalls();
}

// Called at turn ends whether or not the laser was used, so the early return spares a needless
// reskin.
void LaserBallHandler::ReleaseLaser() {
    if (!useLaser) return;
    useLaser = false;
    ReskinBalls();
}

void DoubleBallHandler::Init(int currentLevel) {
    IsUse = false;
    BallCount = 0;
    PaidBoosterHandler::Init(currentLevel);
}

void DoubleBallHandler::Release() {
    IsUse = false;
    BallCount = 0;
}

// ---------------------------------------------------------------- power-ball gauge

void BoosterHandler::Init(int boosterCount, bool) {
    totalCount = boosterCount;
    currentCount = prevCount = 0;
    hasBooster = useBooster = false;
}

void BoosterHandler::UpdateGauge() {
    // A total of 0 (a level without BOOSTER tiles) would otherwise count as full on the first
    // call.
    if (totalCount <= 0) return;
    currentCount = std::min(currentCount + 1, totalCount);
    // With a total of 3 the third call grants the booster; later calls stay at 3 and hasBooster
    // keeps the sound from repeating.
    if (currentCount >= totalCount && !hasBooster) {
        hasBooster = true;
        GameSound::Play("powerfinish");
    }
}

void BoosterHandler::OnClickBooster() {
    GameManager* gm = GameManager::Current();
    if (!hasBooster || useBooster || !gm || gm->State() != GameManager::STATE::CAN_INPUT) return;
    GameSound::Play("poweruse");
    hasBooster = false;
    // The gauge restarts at once, so it can fill again while this booster is still in use.
    currentCount = 0;
    useBooster = true;
    ReskinBalls();
}

void BoosterHandler::Undo() {
    if (totalCount <= 0) return;
    currentCount = prevCount;
    // Derived from the restored count: undoing the turn that filled the gauge takes the booster
    // back.
    hasBooster = currentCount >= totalCount;
}

void BoosterHandler::ReleaseBooster() {
    if (!useBooster) return;
    useBooster = false;
    ReskinBalls();
}

void BoosterItem::Init(engine::Vec3 worldPosition) { GetObject()->SetPosition(worldPosition); }

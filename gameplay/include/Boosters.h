#pragma once
// The booster handlers the turn reads and releases: the four paid boosters (hammer, laser ball,
// thunder, double ball) and the power-ball gauge. Each keeps its armed state and its button's
// look; the presses, prices and tutorials come with the booster feature itself.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
}

// What the four paid boosters share: lock, free level, glow and lock text.
class PaidBoosterHandler : public engine::Component {
public:
    explicit PaidBoosterHandler(int unlockLevel = 1) : tutorialLevel(unlockLevel) {}

    const int tutorialLevel;  // the unlock level
    engine::Handle<engine::SceneObject> goGlow;
    engine::Handle<engine::SceneObject> goLockText;
    bool IsLock = true;
    bool IsFree = false;
    bool IsTutorial() const { return false; }

    virtual void Init(int currentLevel);
    virtual void UpdateCost() {}
    void ShowGlowAnimation();
    void StopGlowAnimation();
    void DisableLockText();
    void ShowLockText();
    bool IsGlowing() const;
};

class HammerHandler : public PaidBoosterHandler {
public:
    HammerHandler() : PaidBoosterHandler(9) {}
};

class LaserBallHandler : public PaidBoosterHandler {
public:
    LaserBallHandler() : PaidBoosterHandler(29) {}
    bool UseLaser() const { return useLaser; }
    void Init(int currentLevel) override;
    void Use();  // arms the laser: every ball re-skins
    void ReleaseLaser();

private:
    bool useLaser = false;
};

class ThunderHandler : public PaidBoosterHandler {
public:
    ThunderHandler() : PaidBoosterHandler(23) {}
    bool IsAnimation() const { return false; }
    void Release() {}
};

class DoubleBallHandler : public PaidBoosterHandler {
public:
    DoubleBallHandler() : PaidBoosterHandler(14) {}
    bool IsUse = false;
    int BallCount = 0;  // balls added for the armed volley
    void Init(int currentLevel) override;
    void Release();
};

// The power-ball gauge: booster items fill it; a full gauge arms the 3 x 3 power ball.
class BoosterHandler : public engine::Component {
public:
    bool UseBooster() const { return useBooster; }
    bool HasBooster() const { return hasBooster; }
    int TotalCount() const { return totalCount; }
    int CurrentCount() const { return currentCount; }

    void Init(int boosterCount, bool isRetry);
    void UpdateGauge();
    void OnClickBooster();  // arms a full gauge
    void SetUndoData() { prevCount = currentCount; }
    void Undo();
    void ReleaseBoosterBallEffect() {}
    void ReleaseBooster();

private:
    int totalCount = 0;
    int currentCount = 0;
    int prevCount = 0;
    bool hasBooster = false;
    bool useBooster = false;
};

// The pooled "BoosterItemGet": flies from a taken item and goes back to the pool after 2 s.
class BoosterItem : public engine::Component {
public:
    void Init(engine::Vec3 worldPosition);
};

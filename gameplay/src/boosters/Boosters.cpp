/*
 * Runs the boosters of a level: the paid ones on their buttons and the power-ball gauge that fills
 * as the level is played. For a paid booster, Init settles whether it is locked, free or priced,
 * and Use marks it used, shows its effect and refreshes the button; laser and double ball then
 * stay armed until their release. For the gauge, UpdateGauge queues steps, CoFill works them off
 * and marks the booster ready, OnClickBooster arms it and ReleaseBooster ends it. Init must come
 * first on each handler, as it clears what the last level left behind. Many questions about state
 * are answered by whether a scene object is switched on.
 */
#include "gameplay/Boosters.h"

#include <algorithm>

#include "Quorvane/Context.h"
#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Wallet.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Text.h"
#include "gameplay/Ball.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/TutorialHandler.h"

namespace Boosters {

// The popup name must equal the name the introduction was built under, because ShowPopup looks it
// up by string.
const BoosterInfo kHammer{9,        "hammer",       100, "hammer", "USE_HAMMER_ITEM", "HammerTutorialPopup",
                          "Hammer", "UseHammerItem"};
const BoosterInfo kLaser{
    29, "laser", 200, "laser", "USE_LASERBALL_ITEM", "LaserBallTutorialPopup", "Laserball", "UseLaserItem"};
// The last entry is null here, unlike in the other three, so code that reads it must allow for
// that.
const BoosterInfo kThunder{23,        "thunder", 100, "thunder", "USE_THUNDER_ITEM", "ThunderTutorialPopup",
                           "Thunder", nullptr};
const BoosterInfo kDoubleBall{14,           "doubleball",          100,
                              "doubleball", "USE_DOUBLEBALL_ITEM", "DoubleBallTutorialPopup",
                              "Doubleball", "UseDoubleItem"};

// There are just two steps: 200 and above give 198, everything below gives 99. It does not scale,
// so 300 would give 198 too.
int EconomyValue(int price) { return price >= 200 ? 198 : 99; }

void LogEvent(const std::string& name, const std::vector<std::string>& values) {
    if (auto* a = Quorvane::Context::ZELTH.Get()) a->logEvent(name, values);
}

namespace {
// When set, this takes the place of the popup manager in ShowPopup; setting an empty opener brings
// the manager back.
PopupOpener g_opener;
}

// The result tells the caller who runs onClose. On false, PaidBoosterHandler::Init runs it itself,
// so an opener that returns false must not call it as well, or the level start would run twice.
bool ShowPopup(const std::string& name, std::function<void()> onClose) {
    if (g_opener) return g_opener(name, std::move(onClose));
    return Zozid::APPopupManager::Show(name, Zozid::APPageManager::CurrentPage(),
                                       [cb = std::move(onClose)](const std::any&) {
                                           if (cb) cb();
                                       });
}

void SetPopupOpener(PopupOpener opener) { g_opener = std::move(opener); }

}  // namespace Boosters

namespace {

// Callers change their flag first and call this after, so the balls pick their sprite with the new
// state in place. Handles of balls that are gone are skipped.
void ReskinBalls() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (auto& h : gm->BallList())
        if (Ball* b = h.Get()) b->SetSprite();
}

// An empty handle is passed over, so a handler works without some of its scene objects.
void SetLive(const engine::Handle<engine::SceneObject>& h, bool on) {
    if (auto* o = h.Get()) o->SetLive(on);
}

bool IsActive(const engine::Handle<engine::SceneObject>& h) {
    auto* o = h.Get();
    return o && o->IsLiveSelf();
}

// The particle of an armed booster stands at the first ball.
void PlaceAtFirstBall(const engine::Handle<engine::SceneObject>& h) {
    auto* o = h.Get();
    GameManager* gm = GameManager::Current();
    if (!o) return;
    // The particle goes on even when there is no ball to stand at; it then keeps its last
    // position.
    o->SetLive(true);
    if (gm && !gm->BallList().empty())
        if (Ball* b = gm->BallList().front().Get()) o->SetPosition(b->GetObject()->Position());
}

bool LevelCleared(int levelNumber) {
    GameManager* gm = GameManager::Current();
    return gm && gm->IsLevelCleared(levelNumber);
}

}  // namespace

// ---------------------------------------------------------------- paid boosters

bool PaidBoosterHandler::IsTutorial() const { return IsActive(goTutorialArrow); }

// Without a valid wallet the count reads as 0, so the button shows the price.
int PaidBoosterHandler::OwnedCount() const {
    return Quorvane::Wallet::IsValid() ? Quorvane::Wallet::GetItemCount(Info().item) : 0;
}

// With tutorialLevel 9, level 9 is free until it has been cleared, and later levels are unlocked
// but paid. Level 8 is locked unless level 9 was cleared or the booster was used before, which the
// stored key tells.
void PaidBoosterHandler::Init(int currentLevel) {
    SetLive(goTutorialArrow, false);
    DisableLockText();
    const bool unlockCleared = LevelCleared(tutorialLevel);
    IsFree = currentLevel == tutorialLevel && !unlockCleared;
    if (currentLevel > tutorialLevel - 1 || unlockCleared) {
        IsLock = false;
        SetLive(goLock, false);
    } else {
        auto* prefs = engine::Preferences::Current();
        const bool used = prefs && prefs->HasEntry(Info().storedKey);
        IsLock = !used;
        // Owning one hides the lock picture but leaves IsLock true, so the two can differ;
        // UpdateCost applies the same rule.
        SetLive(goLock, !used && OwnedCount() <= 0);
    }
    StopGlowAnimation();
    if (IsFree) {
        SetLive(goCost, false);
        SetLive(goCount, false);
        // The popup may close after this handler is gone, so the callback keeps a handle and
        // checks it.
        engine::Handle<PaidBoosterHandler> self(this);
        const auto onClose = [self] {
            PaidBoosterHandler* h = self.Get();
            if (!h) return;
            SetLive(h->goTutorialArrow, true);
            h->AnimationTutorial();
            // On the free level the game start waits for the introduction to close.
            if (GameManager* gm = GameManager::Current()) gm->PlayGameStart();
        };
        // Without its popup the introduction still ends, so the level does start.
        if (!Boosters::ShowPopup(Info().popup, onClose)) onClose();
        SetLive(freeCost, true);
    } else {
        SetLive(freeCost, false);
        UpdateCost();
    }
}

// Both labels go off first and at most one comes back: the price when none is owned, otherwise a
// count such as "x3". On the free level both stay off.
void PaidBoosterHandler::UpdateCost() {
    SetLive(goCost, false);
    SetLive(goCount, false);
    const int owned = OwnedCount();
    SetLive(goLock, IsLock && owned <= 0);
    if (IsFree) return;
    if (owned <= 0) {
        SetLive(goCost, true);
        if (auto* t = textCost.Get()) t->SetText(std::to_string(Info().price));
    } else {
        SetLive(goCount, true);
        if (auto* t = textCount.Get()) t->SetText("x" + std::to_string(owned));
    }
}

// The first use stores the key that Init looks for, so the booster stays unlocked on levels before
// its tutorial level. Without preferences the unlock lasts only until the next Init. Hiding the
// arrow also makes IsTutorial false.
void PaidBoosterHandler::MarkUsed() {
    auto* prefs = engine::Preferences::Current();
    if (prefs && !prefs->HasEntry(Info().storedKey)) {
        IsLock = false;
        prefs->StoreInt(Info().storedKey, 1);
        prefs->Save();
    } else if (!prefs) {
        IsLock = false;
    }
    SetLive(goTutorialArrow, false);
}

void PaidBoosterHandler::ShowGlowAnimation() { SetLive(goGlow, true); }

void PaidBoosterHandler::StopGlowAnimation() {
    if (auto* g = goGlow.Get()) {
        g->SetLocalScale({1, 1, 1});
        g->SetLive(false);
    }
}

bool PaidBoosterHandler::IsGlowing() const { return IsActive(goGlow); }

bool PaidBoosterHandler::IsLockTextShown() const { return IsActive(goLockText); }

void PaidBoosterHandler::DisableLockText() {
    if (!IsActive(goLockText)) return;
    if (lockTextRoutine) StopRoutine(lockTextRoutine);
    lockTextRoutine = {};
    SetLive(goLockText, false);
}

// A repeated call restarts the three seconds: shown at 0 s and again at 2 s, the text goes at 5 s.
void PaidBoosterHandler::ShowLockText() {
    if (lockTextRoutine) StopRoutine(lockTextRoutine);
    lockTextRoutine = {};
    if (!GetObject()->IsLive()) return;
    lockTextRoutine = StartRoutine(CoLockText());
}

engine::Routine PaidBoosterHandler::CoLockText() {
    SetLive(goLockText, true);
    co_await engine::Sleep(3.0f);
    SetLive(goLockText, false);
    // Clearing the handle marks the routine as finished, so a later ShowLockText does not stop one
    // that has already ended.
    lockTextRoutine = {};
}

// After a release on the free level this brings back just the glow, because MarkUsed has switched
// the arrow off.
void PaidBoosterHandler::AnimationTutorial() {
    ShowGlowAnimation();
    auto* arrow = goTutorialArrow.Get();
    if (!arrow) return;
    // The arrow's address is the tween's id. Killing by it first keeps repeated calls from
    // stacking bounces, and StopAnimationTutorial must use the same id.
    engine::tweens::Kill(static_cast<const void*>(arrow));
    engine::TweenMoveY(arrow, arrow->Position().y + 0.1f, 0.5f)
        .SetId(static_cast<const void*>(arrow))
        .Repeat(-1, engine::LoopType::PingPong);
}

void PaidBoosterHandler::StopAnimationTutorial() {
    StopGlowAnimation();
    if (auto* arrow = goTutorialArrow.Get()) {
        engine::tweens::Kill(static_cast<const void*>(arrow));
        // The bounce can be stopped anywhere on its way, so the arrow is put back to its rest
        // place, the origin of its parent.
        arrow->SetLocalPosition({0, 0, 0});
    }
}

void PaidBoosterHandler::HideTutorial() { SetLive(goTutorialArrow, false); }

// Only the button's state changes here. UpdateCost reads the wallet anew, so a spent hammer must
// be taken out before this call for the count to be right.
void HammerHandler::Use() {
    MarkUsed();
    // On the free level the glow keeps running and the free mark stays.
    if (!IsFree) {
        StopAnimationTutorial();
        UpdateCost();
    }
}

// The base Init may run the whole introduction at once when no popup opens, so it comes before the
// laser's own reset.
void LaserBallHandler::Init(int currentLevel) {
    PaidBoosterHandler::Init(currentLevel);
    useLaser = false;
    SetLive(goLaserAdderParticle, false);
}

void LaserBallHandler::Use() {
    MarkUsed();
    GameSound::Play("poweruse");
    useLaser = true;
    ReskinBalls();
    PlaceAtFirstBall(goLaserAdderParticle);
    StopAnimationTutorial();
    if (!IsFree) UpdateCost();
}

// A call without an armed laser does nothing. On the free level the glow returns, which invites
// another use.
void LaserBallHandler::ReleaseLaser() {
    if (!useLaser) return;
    useLaser = false;
    SetLive(goLaserAdderParticle, false);
    ReskinBalls();
    if (IsFree) AnimationTutorial();
}

void ThunderHandler::Init(int currentLevel) {
    PaidBoosterHandler::Init(currentLevel);
    if (particleRoutine) StopRoutine(particleRoutine);
    particleRoutine = {};
    SetLive(particle, false);
}

// The particle itself is the flag: it goes on in Use and off again after 1.1 seconds, or sooner
// through Release or Init.
bool ThunderHandler::IsAnimation() const { return IsActive(particle); }

void ThunderHandler::Use() {
    MarkUsed();
    SetLive(particle, true);
    // A second use stops the first timer, which would otherwise hide the new particle too early.
    if (particleRoutine) StopRoutine(particleRoutine);
    particleRoutine = {};
    if (GetObject()->IsLive()) particleRoutine = StartRoutine(CoHideParticle());
    if (!IsFree) {
        StopAnimationTutorial();
        UpdateCost();
    }
}

engine::Routine ThunderHandler::CoHideParticle() {
    co_await engine::Sleep(1.1f);
    SetLive(particle, false);
    particleRoutine = {};
}

void ThunderHandler::Release() {
    if (particleRoutine) StopRoutine(particleRoutine);
    particleRoutine = {};
    SetLive(particle, false);
}

void DoubleBallHandler::Init(int currentLevel) {
    IsUse = false;
    BallCount = 0;
    SetLive(raderParticle, false);
    PaidBoosterHandler::Init(currentLevel);
}

// The count is kept as given; no doubling happens here.
void DoubleBallHandler::Use(int ballCount) {
    MarkUsed();
    IsUse = true;
    BallCount = ballCount;
    PlaceAtFirstBall(raderParticle);
    StopAnimationTutorial();
    if (!IsFree) UpdateCost();
}

// Unlike ReleaseLaser this does not ask whether the booster was armed, so on the free level each
// call starts the glow again.
void DoubleBallHandler::Release() {
    IsUse = false;
    BallCount = 0;
    SetLive(raderParticle, false);
    if (IsFree) AnimationTutorial();
}

// Only the particle goes; IsUse and BallCount outlive a deactivation.
void DoubleBallHandler::OnDeactivate() { SetLive(raderParticle, false); }

// ---------------------------------------------------------------- power-ball gauge

std::shared_ptr<IRewardedVideo> BoosterHandler::video_;

// The source is shared by all handlers, and null means no offers. The pointer from Video() is
// borrowed, so don't keep it across a call to this.
void BoosterHandler::SetVideo(std::shared_ptr<IRewardedVideo> video) { video_ = std::move(video); }
IRewardedVideo* BoosterHandler::Video() { return video_.get(); }

// fill keeps the raw value while the drawn width is held between 0 and 1.
void BoosterHandler::SetFill(float value) {
    fill = value;
    if (auto* g = boosterGauge.Get()) {
        engine::Vec3 s = g->LocalScale();
        s.x = std::clamp(value, 0.0f, 1.0f);
        g->SetLocalScale(s);
    }
}

bool BoosterHandler::IsVideoOfferShown() const { return IsActive(btnVideo); }

void BoosterHandler::ShowVideoOffer(bool show) { SetLive(btnVideo, show); }

void BoosterHandler::Init(int boosterCount, bool retry) {
    if (fillRoutine) StopRoutine(fillRoutine);
    fillRoutine = {};
    queueCount = 0;
    totalCount = boosterCount;
    SetFill(0);
    hasBooster = useBooster = false;
    prevCount = currentCount = 0;
    for (auto* h :
         {&boosterGetParticle, &boosterCompleteParticle, &boosterIdleParticle, &boosterBallParticle})
        SetLive(*h, false);
    useVideoBooster = false;
    isRetry = retry;
    hasVideoBooster = video_ && video_->IsPossibleToShowVideo();
    if (hasVideoBooster) Boosters::LogEvent("BoosterVideoLoaded", {"1"});
    GameManager* gm = GameManager::Current();
    const int level = gm ? gm->currentLevel : 0;
    // The video is offered only on a retry, and not on level 4. Otherwise hasVideoBooster is
    // cleared too, so a click leads to the tutorial instead.
    if (isRetry && level != 4) {
        ShowVideoOffer(hasVideoBooster);
    } else {
        hasVideoBooster = false;
        ShowVideoOffer(false);
    }
}

// A running CoFill picks up the new step by itself, so a routine starts only when the queue was
// empty, none is running and the gauge still has room.
void BoosterHandler::UpdateGauge() {
    const int before = queueCount;
    queueCount += 1;
    if (before == 0 && currentCount < totalCount && !hasBooster && !fillRoutine && GetObject()->IsLive())
        fillRoutine = StartRoutine(CoFill());
}

// Each step raises currentCount by one and moves the bar to its share: with a totalCount of 20 the
// fifth step aims at 0.25. The bar grows by one full length per second, whatever the frame rate.
engine::Routine BoosterHandler::CoFill() {
    for (;;) {
        // Whether the booster is ready is decided only once the queue is empty, so steps beyond
        // the full gauge are worked off first.
        if (queueCount <= 0) {
            SetLive(boosterGetParticle, false);
            hasBooster = totalCount > 0 && currentCount >= totalCount;
            SetLive(boosterCompleteParticle, hasBooster);
            if (!hasBooster) break;
            ShowVideoOffer(false);
            GameSound::Play("powerfinish");
            co_await engine::Sleep(1.5f);
            SetLive(boosterIdleParticle, true);
            break;
        }
        SetLive(boosterGetParticle, true);
        currentCount += 1;
        const float goal = static_cast<float>(currentCount) / static_cast<float>(totalCount);
        while (fill < goal && fill < 1) {
            SetFill(std::min(fill + engine::Time::deltaTime(), goal));
            co_await engine::NextFrame();
        }
        // The step leaves the queue after its fill is shown, so queueCount includes the one in
        // progress.
        queueCount = std::max(0, queueCount - 1);
        co_await engine::NextFrame();
    }
    fillRoutine = {};
}

// Steps not yet begun are lost; currentCount and the bar stay where they are.
void BoosterHandler::StopGauge() {
    if (fillRoutine) StopRoutine(fillRoutine);
    fillRoutine = {};
    queueCount = 0;
}

void BoosterHandler::ArmBallEffect() {
    PlaceAtFirstBall(boosterBallParticle);
    ReskinBalls();
}

// A click has three outcomes: a ready booster is armed, without one a video on offer is played,
// and failing both the tutorial is shown. While a booster is in use, clicks do nothing.
void BoosterHandler::OnClickBooster() {
    GameManager* gm = GameManager::Current();
    if (!gm || !gm->CanAcceptInput() || useBooster) return;
    if (!hasBooster) {
        if (hasVideoBooster && IsVideoOfferShown()) {
            Boosters::LogEvent("BoosterVideoShow", {"1"});
            Quorvane::Platform::SetRecoverPoint("boostervideo");
            // The level is remembered because the video may close after the player has moved on;
            // OnVideoClosed compares it.
            videoLevelSerial_ = gm->LevelSerial();
            engine::Handle<BoosterHandler> self(this);
            auto onClose = [self](bool rewarded) {
                if (BoosterHandler* b = self.Get()) b->OnVideoClosed(rewarded);
            };
            if (video_)
                video_->ShowVideo("rewardad", onClose, 0);
            else
                onClose(false);
            return;
        }
        if (auto* t = gm->tutorialHandler.Get()) t->Tutorial_Booster();
        return;
    }
    GameSound::PlayDelayed(0.7f, "poweruse");
    // Clearing hasBooster and the count lets the gauge fill for the next booster while this one is
    // in use.
    hasBooster = false;
    useBooster = true;
    currentCount = 0;
    SetFill(0);
    SetLive(boosterIdleParticle, false);
    SetLive(boosterCompleteParticle, false);
    ArmBallEffect();
}

void BoosterHandler::OnVideoClosed(bool rewarded) {
    if (!rewarded) return;
    // A video that closes after its level was left rewards nothing in the next one.
    GameManager* gm = GameManager::Current();
    if (gm && gm->LevelSerial() != videoLevelSerial_) return;
    Boosters::LogEvent("BoosterVideoComplete", {"1"});
    useBooster = true;
    ArmBallEffect();
    // This makes ReleaseBooster return before it renews the offer, so no second video is offered
    // there until Init clears it.
    useVideoBooster = true;
    ShowVideoOffer(false);
}

void BoosterHandler::UsePreBooster() {
    useBooster = true;
    ArmBallEffect();
}

// useBooster stays set, so ReleaseBooster still does the full clean-up later.
void BoosterHandler::ReleaseBoosterBallEffect() {
    if (useBooster) SetLive(boosterBallParticle, false);
}

void BoosterHandler::ReleaseBooster() {
    GameManager* gm = GameManager::Current();
    if (hasBooster && gm)
        if (auto* t = gm->tutorialHandler.Get()) t->CheckBooster2Tutorial();
    if (!useBooster) return;
    useBooster = false;
    ReskinBalls();
    SetLive(boosterGetParticle, false);
    SetLive(boosterCompleteParticle, false);
    // Steps gained while the booster was in use keep the idle particle on.
    SetLive(boosterIdleParticle, currentCount > 0);
    SetLive(boosterBallParticle, false);
    if (useVideoBooster) return;
    // Availability is asked again, since it may have changed since Init.
    hasVideoBooster = video_ && video_->IsPossibleToShowVideo();
    if (gm && gm->tutorialHandler && gm->tutorialHandler->CurrentLevel == 4) hasVideoBooster = false;
    if (isRetry && hasVideoBooster) {
        ShowVideoOffer(true);
    } else {
        hasVideoBooster = false;
        ShowVideoOffer(false);
    }
}

// The gauge returns to prevCount: 6 of 20 puts the bar at 0.3. A total of 0 returns early, which
// also keeps the division valid.
void BoosterHandler::Undo() {
    if (totalCount <= 0) return;
    if (fillRoutine) StopRoutine(fillRoutine);
    fillRoutine = {};
    queueCount = 0;
    currentCount = prevCount;
    SetFill(static_cast<float>(prevCount) / static_cast<float>(totalCount));
    hasBooster = currentCount >= totalCount;
    SetLive(boosterGetParticle, false);
    SetLive(boosterCompleteParticle, hasBooster);
    SetLive(boosterIdleParticle, hasBooster);
    SetLive(boosterBallParticle, hasBooster);
}

void BoosterItem::Init(engine::Vec3 worldPosition) { GetObject()->SetPosition(worldPosition); }

// The timer starts on each activation, so an item taken from the pool again gets its full
// lifetime.
void BoosterItem::OnActivate() { StartRoutine(ReturnLater()); }

engine::Routine BoosterItem::ReturnLater() {
    co_await engine::Sleep(kLifetime);
    Quorvane::ObjectPoolManager::Release(GetObject());
}

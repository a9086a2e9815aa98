#pragma once
// The booster handlers: the four paid boosters (hammer, laser ball, thunder, double ball) and the
// power-ball gauge. A paid booster's handler keeps its button's look (lock, price or owned count,
// free mark, tutorial arrow, glow) and its armed state; the presses themselves are the
// GameManager's (OnClickHammer ...), which pays with an owned item first, then with coins.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class WorldText;
}  // namespace engine

// What tells the four paid boosters apart.
struct BoosterInfo {
    int unlockLevel;
    const char* item;         // wallet item id
    int price;                // coins
    const char* reason;       // wallet reason text
    const char* storedKey;    // "used once": unlocks the booster for good
    const char* popup;        // the introduction on its free level
    const char* economyName;  // the item name of the "Economy" event
    const char* useEvent;     // event after a use, or none
};

namespace Boosters {
extern const BoosterInfo kHammer, kLaser, kThunder, kDoubleBall;
constexpr int kUndoPrice = 200;
// "Economy" value of a spend: 99 for a 100-coin booster, 198 for a 200-coin one.
int EconomyValue(int price);

// An analytics event through the framework's analytics component (nothing without one).
void LogEvent(const std::string& name, const std::vector<std::string>& values);

// Opens a popup by name over the current page; onClose runs when it closes. The UI framework's
// popup manager unless replaced (tests). False when the popup could not open.
using PopupOpener = std::function<bool(const std::string& name, std::function<void()> onClose)>;
bool ShowPopup(const std::string& name, std::function<void()> onClose);
void SetPopupOpener(PopupOpener opener);  // none: back to the popup manager
}  // namespace Boosters

// What the four paid boosters share: lock, free level, price label, glow, tutorial arrow and the
// lock message.
class PaidBoosterHandler : public engine::Component {
public:
    explicit PaidBoosterHandler(const BoosterInfo& info) : info_(info), tutorialLevel(info.unlockLevel) {}

    const BoosterInfo& Info() const { return info_; }

private:
    const BoosterInfo& info_;

public:
    const int tutorialLevel;  // the unlock level
    engine::Handle<engine::SceneObject> goTutorialArrow;
    engine::Handle<engine::SceneObject> goLockText;  // shown for 3 s when a locked button is pressed
    engine::Handle<engine::WorldText> textCost;
    engine::Handle<engine::SceneObject> goLock;
    engine::Handle<engine::SceneObject> goGlow;
    engine::Handle<engine::SceneObject> goCost;
    engine::Handle<engine::SceneObject> goCount;
    engine::Handle<engine::WorldText> textCount;
    engine::Handle<engine::SceneObject> freeCost;
    bool IsLock = true;
    bool IsFree = false;
    // The tutorial arrow shows.
    bool IsTutorial() const;

    virtual void Init(int currentLevel);
    void UpdateCost();
    // Marks the booster used (unlocked for good) and ends its introduction's arrow.
    void MarkUsed();
    void SetLock(bool lock) { IsLock = lock; }
    int OwnedCount() const;
    void ShowGlowAnimation();
    void StopGlowAnimation();
    bool IsGlowing() const;
    void DisableLockText();
    void ShowLockText();
    bool IsLockTextShown() const;
    void AnimationTutorial();
    void StopAnimationTutorial();
    void HideTutorial();

protected:
    engine::Routine CoLockText();
    engine::RoutineHandle lockTextRoutine;
};

class HammerHandler : public PaidBoosterHandler {
public:
    HammerHandler() : PaidBoosterHandler(Boosters::kHammer) {}
    void Use();
};

class LaserBallHandler : public PaidBoosterHandler {
public:
    LaserBallHandler() : PaidBoosterHandler(Boosters::kLaser) {}
    engine::Handle<engine::SceneObject> goLaserAdderParticle;
    bool UseLaser() const { return useLaser; }
    void Init(int currentLevel) override;
    void Use();  // arms the laser: every ball re-skins
    void ReleaseLaser();

private:
    bool useLaser = false;
};

class ThunderHandler : public PaidBoosterHandler {
public:
    ThunderHandler() : PaidBoosterHandler(Boosters::kThunder) {}
    engine::Handle<engine::SceneObject> particle;  // the thunder effect
    bool IsAnimation() const;
    void Init(int currentLevel) override;
    void Use();
    void Release();

private:
    engine::Routine CoHideParticle();
    engine::RoutineHandle particleRoutine;
};

class DoubleBallHandler : public PaidBoosterHandler {
public:
    DoubleBallHandler() : PaidBoosterHandler(Boosters::kDoubleBall) {}
    engine::Handle<engine::SceneObject> raderParticle;
    bool IsUse = false;
    int BallCount = 0;  // balls added for the armed volley
    void Init(int currentLevel) override;
    void Use(int ballCount);
    void Release();
    void OnDeactivate() override;
};

// The rewarded video behind the power-ball gauge's offer. The ad subsystem installs the real one;
// until then no video is ever possible.
class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;
    virtual bool IsPossibleToShowVideo() = 0;
    // onClose(rewarded) on the main thread; an impossible video answers false.
    virtual void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) = 0;
};

// The power-ball gauge: booster items fill it; a full gauge arms the 3 x 3 power ball, and on a
// replayed level a rewarded video can arm it instead.
class BoosterHandler : public engine::Component {
public:
    engine::Handle<engine::SceneObject> boosterGauge;  // its x scale is the fill
    engine::Handle<engine::SceneObject> boosterGetParticle;
    engine::Handle<engine::SceneObject> boosterCompleteParticle;
    engine::Handle<engine::SceneObject> boosterIdleParticle;
    engine::Handle<engine::SceneObject> boosterBallParticle;
    engine::Handle<engine::SceneObject> btnVideo;

    static void SetVideo(std::shared_ptr<IRewardedVideo> video);
    static IRewardedVideo* Video();

    bool UseBooster() const { return useBooster; }
    bool HasBooster() const { return hasBooster; }
    bool HasVideoBooster() const { return hasVideoBooster; }
    bool IsVideoOfferShown() const;
    int TotalCount() const { return totalCount; }
    int CurrentCount() const { return currentCount; }
    int QueueCount() const { return queueCount; }
    float Fill() const { return fill; }

    void Init(int boosterCount, bool isRetry);
    void UpdateGauge();
    void OnClickBooster();
    void SetUndoData() { prevCount = currentCount; }
    void Undo();
    void ReleaseBoosterBallEffect();
    void ReleaseBooster();
    void UsePreBooster();
    // The gauge's fill (and its sounds) stops where it is: the level is left.
    void StopGauge();

private:
    engine::Routine CoFill();
    void SetFill(float value);
    void ShowVideoOffer(bool show);
    void ArmBallEffect();
    void OnVideoClosed(bool rewarded);

    int totalCount = 0;
    int prevCount = 0;
    int currentCount = 0;
    bool hasBooster = false;
    bool useBooster = false;
    int queueCount = 0;
    bool hasVideoBooster = false;
    engine::RoutineHandle fillRoutine;
    std::uint64_t videoLevelSerial_ = 0;  // the level whose video is showing
    bool useVideoBooster = false;
    bool isRetry = false;
    float fill = 0;

    static std::shared_ptr<IRewardedVideo> video_;
};

// The pooled "BoosterItemGet": shown where an item was taken; its template returns it to the pool.
// The effect where a booster item was taken; it stays 2 s and goes back to the pool.
class BoosterItem : public engine::Component {
public:
    static constexpr float kLifetime = 2.0f;
    void Init(engine::Vec3 worldPosition);
    void OnActivate() override;

private:
    engine::Routine ReturnLater();
};

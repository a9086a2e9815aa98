#pragma once
// What the app flow calls outside itself, each behind one small seam. The ad, consent, analytics,
// attribution and cloud subsystems fill them later; until then each has an offline stand-in:
//   - ads: the framework's ad slot (Context::AdManager) holds an IAppAds; the stand-in is
//     SimulatedAdManager, whose rewarded video answers on the next frame (fill or no fill) and
//     which also serves the power-ball gauge's video seam, so every reward button works;
//   - analytics: the framework's analytics slot (Context::ZELTH); stage events and attribution
//     events reach richer components when they offer IStageAnalytics and IRichEvents;
//   - the cloud mirror: ICloudMirror (launch check, stored counters) and the record store; coin
//     copies go through the framework's cloud-wallet seam (Wallet::SaveAndCopyToCloud);
//   - consent and the Facebook SDK: IConsentStep and ISocialSdk.
// Every facade answers neutrally (false, nothing) when its seam is empty.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Quorvane/Services.h"
#include "gameplay/GameEvent.h"

class IJsonFileSystem;

namespace tarnwhistle {

// ---------------------------------------------------------------- ads

enum class AdType : int { NONE = 0, INTERSTITIAL = 1, BANNER = 2, VIDEO = 3 };
const char* AdTypeName(AdType type);

// The ad manager as the app flow uses it: the framework's slot plus running, zones and videos.
class IAppAds : public Quorvane::IAdManager {
public:
    virtual void Run(int mode) = 0;
    virtual void Stop() = 0;
    virtual void SkipInterstitial(float seconds) = 0;
    virtual bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) = 0;
    virtual bool IsPossibleToShowVideo() = 0;
    // onClose(rewarded) on the main thread; an impossible video answers false on the next frame.
    virtual void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) = 0;

    GameEvent<AdType> OnPrevShow;  // before an ad shows
    GameEvent<AdType> OnClosed;    // after an ad closed
};

// The facade over Context::AdManager.
class AdManager {
public:
    static IAppAds* Current();
    // How a slot holding another kind of ad manager is seen as the app's (the real services).
    using Resolver = IAppAds* (*)(Quorvane::IAdManager* slot);
    static void SetResolver(Resolver resolver);
    static void Run(int mode);
    static void Stop();
    static void SkipInterstitial(float seconds);
    static bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter);
    static void ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose);
    static bool IsPossibleToShowVideo();
    static void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level);
};

// The stored ad-free flag ("Penwick.IsRich" above 0).
bool IsRich();

// ---------------------------------------------------------------- analytics and attribution

class IStageAnalytics {
public:
    virtual ~IStageAnalytics() = default;
    virtual void startStageEvent(const std::string& stageName) = 0;
    virtual void endStageEvent(bool cleared, int stars, double value) = 0;
};

class IRichEvents {
public:
    virtual ~IRichEvents() = default;
    virtual void TrackRichEvent(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& params) = 0;
};

class Analytics {
public:
    static void logEvent(const std::string& name, const std::vector<std::string>& values);
    static void startStageEvent(const std::string& stageName);
    static void endStageEvent(bool cleared, int stars, double value);
    // The light recorder (ZELTHLight).
    static void logLightEvent(const std::string& name, const std::vector<std::string>& values);
    // An attribution rich event with one parameter of the same name and "1".
    static void TrackRichEvent(const std::string& name);
    // The real services' stage analytics and attribution events (before: the slots' components).
    static void SetStageAnalytics(std::shared_ptr<IStageAnalytics> stage);
    static void SetRichEvents(std::shared_ptr<IRichEvents> rich);
};

// ---------------------------------------------------------------- cloud, consent, social

class ICloudMirror {
public:
    virtual ~ICloudMirror() = default;
    // The launch check; done(success) arrives on the main thread.
    virtual void InitializeFirebaseSync(std::function<void(bool success)> done) = 0;
    // The cloud copy of a stored integer.
    virtual void SaveStoredInt(const std::string& key, int defaultValue) = 0;
    // The record store every player record goes through (the cloud-mirroring one when online).
    virtual std::shared_ptr<IJsonFileSystem> RecordStore() = 0;
};

class IConsentStep {
public:
    virtual ~IConsentStep() = default;
    virtual void Begin(std::function<void()> done) = 0;
};

class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() = 0;
    virtual void Init(std::function<void()> done) = 0;
    virtual void ActivateApp() = 0;
};

class AppServices {
public:
    // Never null: an unset seam is its offline stand-in.
    static ICloudMirror& Cloud();
    static IConsentStep& Consent();
    static ISocialSdk& Social();
    static void SetCloud(std::shared_ptr<ICloudMirror> cloud);
    static void SetConsent(std::shared_ptr<IConsentStep> consent);
    static void SetSocial(std::shared_ptr<ISocialSdk> social);
    static void Reset();
};

// Adds the simulated ad manager to the framework object (LaunchOptions::serviceComponents) and
// points the power-ball gauge's video seam at the ad slot.
void InstallSimulatedAds(std::function<void(engine::SceneObject&)>& serviceComponents);
// Points the power-ball gauge's video seam at the ad slot through AdManager::ShowVideo, so that its
// recover point is cleared like every other video's when the show is refused.
void InstallBoosterVideo();

}  // namespace tarnwhistle

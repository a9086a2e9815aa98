// The app flow's seams and their offline stand-ins.
#include "tarnwhistle/AppServices.h"

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/TaskManager.h"
#include "data/JsonFileSystem.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "gameplay/Boosters.h"
#include "tarnwhistle/SimulatedAdManager.h"

namespace tarnwhistle {

using Quorvane::Context;

// Values other than the three named give "NONE", including ones cast from an integer outside the
// enum, so the result is never null.
const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::INTERSTITIAL: return "INTERSTITIAL";
        case AdType::BANNER: return "BANNER";
        case AdType::VIDEO: return "VIDEO";
        default: return "NONE";
    }
}

// ---------------------------------------------------------------- ads

namespace {
// Null until SetResolver runs. Until then an ad manager in the slot counts for the app's calls
// only if it implements IAppAds itself.
AdManager::Resolver g_adResolver = nullptr;
// When set, this sink and the rich-event one below take precedence over whatever sits in the
// framework's Context slots.
std::shared_ptr<IStageAnalytics> g_stageAnalytics;
std::shared_ptr<IRichEvents> g_richEvents;
}  // namespace

// Looks for the app's view of the ad slot in two steps: the slot's object may implement IAppAds
// itself, otherwise the resolver may supply a view for it. The result is null for an empty slot,
// without a resolver, or when the resolver does not know the object, so callers must test it. It
// is looked up anew on each call because the slot can change.
IAppAds* AdManager::Current() {
    Quorvane::IAdManager* slot = Context::AdManager.Get();
    if (auto* app = dynamic_cast<IAppAds*>(slot)) return app;
    return slot && g_adResolver ? g_adResolver(slot) : nullptr;
}

void AdManager::SetResolver(Resolver resolver) { g_adResolver = resolver; }

void AdManager::Run(int mode) {
    if (IAppAds* ads = Current()) ads->Run(mode);
}
void AdManager::Stop() {
    if (IAppAds* ads = Current()) ads->Stop();
}
void AdManager::SkipInterstitial(float seconds) {
    if (IAppAds* ads = Current()) ads->SkipInterstitial(seconds);
}
// With no app view of the ads the answer is false, the same as for an ad that is not ready.
bool AdManager::IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) {
    IAppAds* ads = Current();
    return ads && ads->IsPossibleToShowInterstitial(zone, isEnter);
}
namespace {

// The recover point marks a coming return from an outside screen; an ad that never opened sends
// the player nowhere, so its point is cleared when the ad layer reports the close.
std::function<void(bool)> ClearRecoverPointIfNotOpened(bool willOpen, std::function<void(bool)> onClose) {
    // An ad that will open takes the player out, so the callback goes through unwrapped and the
    // recover point survives for the return.
    if (willOpen) return onClose;
    return [cb = std::move(onClose)](bool result) {
        // The reset runs before cb, so a recover point that cb sets for a screen of its own is not
        // wiped.
        if (Quorvane::PlatformContext* info = Context::QVPlatform.Get()) info->recoverPoint.reset();
        if (cb) cb(result);
    };
}

}  // namespace

// This goes through the framework's slot rather than Current(), so a manager without an app view
// can still show its interstitial.
void AdManager::ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose) {
    if (Quorvane::IAdManager* ads = Context::AdManager.Get()) {
        IAppAds* app = Current();
        // Asked before the show, while the answer still describes the state the request meets. A
        // manager without an app view cannot be asked and is taken to open, which leaves the
        // recover point alone.
        const bool willOpen = !app || app->IsPossibleToShowInterstitial(zone, isEnter);
        ads->ShowInterstitial(zone, isEnter, ClearRecoverPointIfNotOpened(willOpen, std::move(onClose)));
        return;
    }
    auto cb = ClearRecoverPointIfNotOpened(false, std::move(onClose));
    // Nothing can be shown, yet the caller still gets its answer, on a later frame and not from
    // inside its own call. Passing false above returns the wrapping lambda, so cb is callable here
    // even when onClose was empty.
    Quorvane::TaskManager::DoNextFrame([cb] { cb(false); }, 1);
}
bool AdManager::IsPossibleToShowVideo() {
    IAppAds* ads = Current();
    return ads && ads->IsPossibleToShowVideo();
}
// Unlike ShowInterstitial, this needs the app view: a slot object that Current() cannot present as
// IAppAds is treated like an empty slot and answers false on the next frame.
void AdManager::ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) {
    if (IAppAds* ads = Current()) {
        const bool willOpen = ads->IsPossibleToShowVideo();
        ads->ShowVideo(zone, ClearRecoverPointIfNotOpened(willOpen, std::move(onClose)), level);
        return;
    }
    auto cb = ClearRecoverPointIfNotOpened(false, std::move(onClose));
    Quorvane::TaskManager::DoNextFrame([cb] { cb(false); }, 1);
}

// A missing preference store or a missing key both read as not rich; the stored number must be 1
// or more.
bool IsRich() {
    engine::Preferences* prefs = engine::Preferences::Current();
    return prefs && prefs->IntValue("Penwick.IsRich", 0) > 0;
}

void SimulatedAdManager::OnCreate() { Context::AdManager.Set(this, this); }
// The slot is cleared only while it still holds this component, so a manager that took its place
// meanwhile stays registered.
void SimulatedAdManager::OnTeardown() {
    if (Context::AdManager.Get() == this) Context::AdManager.Clear();
}
void SimulatedAdManager::Run(int mode) {
    runMode_ = mode;
    Quorvane::Diagnostics::Debugger::Log("AdManager.Run " + std::to_string(mode) + " (simulated ads)");
}
void SimulatedAdManager::Stop() { runMode_ = 0; }
// Because this is false, AdManager::ShowInterstitial wraps the callback and the recover point is
// cleared when the close is reported.
bool SimulatedAdManager::IsPossibleToShowInterstitial(const std::string&, bool) { return false; }
// No interstitial is simulated: the shown flag drops at once and the close arrives on the next
// frame with false.
void SimulatedAdManager::ShowInterstitial(const std::string&, bool, std::function<void(bool)> onClose) {
    videoAdShown_ = false;
    if (onClose) Quorvane::TaskManager::DoNextFrame([cb = std::move(onClose)] { cb(false); }, 1);
}
void SimulatedAdManager::ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int) {
    // With fill off the request fails like an ad without stock: false on the next frame, no
    // before-show or closed event, and the counter stays as it was.
    if (!fill) {
        if (onClose) Quorvane::TaskManager::DoNextFrame([cb = std::move(onClose)] { cb(false); }, 1);
        return;
    }
    // The before-show event fires inside this call, while the closed event waits for the next
    // frame, so listeners see the two in separate frames.
    OnPrevShow.Invoke(AdType::VIDEO);
    ++videosShown_;
    Quorvane::Diagnostics::Debugger::Log("AdManager.ShowVideo " + zone + " (simulated)");
    // The component may be destroyed before the next frame. The handle then yields null, and the
    // lambda skips the flag and the event but still answers onClose.
    engine::Handle<engine::Component> self(this);
    Quorvane::TaskManager::DoNextFrame(
        [self, cb = std::move(onClose)] {
            auto* ads = dynamic_cast<SimulatedAdManager*>(self.Get());
            // Set before cb runs, so the callback already reads the video as shown.
            if (ads) ads->videoAdShown_ = true;
            // The simulated video never leaves the app: its close is also the return.
            if (Quorvane::PlatformContext* info = Context::QVPlatform.Get()) info->recoverPoint.reset();
            if (cb) cb(true);
            if (ads) ads->OnClosed.Invoke(AdType::VIDEO);
        },
        1);
}

namespace {

// The power-ball gauge's video seam, answered by whatever ad manager sits in the framework's slot.
class AdSlotVideo final : public IRewardedVideo {
public:
    // Both calls go through AdManager's static functions and hold no manager, so this object stays
    // usable when the slot is filled later or changes hands.
    bool IsPossibleToShowVideo() override { return AdManager::IsPossibleToShowVideo(); }
    void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) override {
        AdManager::ShowVideo(zone, std::move(onClose), level);
    }
};

}  // namespace

void InstallSimulatedAds(std::function<void(engine::SceneObject&)>& serviceComponents) {
    // The earlier hook is copied so the new one extends it. Capturing serviceComponents by
    // reference would make the lambda call itself, since it is assigned to that same variable.
    auto before = serviceComponents;
    serviceComponents = [before](engine::SceneObject& holder) {
        if (before) before(holder);
        // Installing twice nests the hook twice; this test keeps the inner run's component from
        // getting a twin that would take over the slot.
        if (!holder.Attached<SimulatedAdManager>()) holder.Attach<SimulatedAdManager>();
    };
    InstallBoosterVideo();
}

void InstallBoosterVideo() { BoosterHandler::SetVideo(std::make_shared<AdSlotVideo>()); }

// ---------------------------------------------------------------- analytics

void Analytics::logEvent(const std::string& name, const std::vector<std::string>& values) {
    if (Quorvane::IAnalytics* a = Context::ZELTH.Get()) a->logEvent(name, values);
}
// Passing null removes the sink, and stage events go back to the Context slot.
void Analytics::SetStageAnalytics(std::shared_ptr<IStageAnalytics> stage) {
    g_stageAnalytics = std::move(stage);
}
void Analytics::SetRichEvents(std::shared_ptr<IRichEvents> rich) { g_richEvents = std::move(rich); }
void Analytics::startStageEvent(const std::string& stageName) {
    // The installed sink takes the event alone. Without one, the general analytics object receives
    // it if it also implements IStageAnalytics; otherwise the event is dropped.
    if (g_stageAnalytics) return g_stageAnalytics->startStageEvent(stageName);
    if (auto* a = dynamic_cast<IStageAnalytics*>(Context::ZELTH.Get())) a->startStageEvent(stageName);
}
void Analytics::endStageEvent(bool cleared, int stars, double value) {
    if (g_stageAnalytics) return g_stageAnalytics->endStageEvent(cleared, stars, value);
    if (auto* a = dynamic_cast<IStageAnalytics*>(Context::ZELTH.Get()))
        a->endStageEvent(cleared, stars, value);
}
void Analytics::logLightEvent(const std::string& name, const std::vector<std::string>& values) {
    Quorvane::ExternalServices::LightAnalytics()->logEvent(name, values);
}
void Analytics::TrackRichEvent(const std::string& name) {
    // The event's own name doubles as its single parameter: "x" is sent with the pair {"x", "1"}.
    if (g_richEvents) return g_richEvents->TrackRichEvent(name, {{name, "1"}});
    if (auto* a = dynamic_cast<IRichEvents*>(Context::AppsFlyerHelper.Get()))
        a->TrackRichEvent(name, {{name, "1"}});
}

// ---------------------------------------------------------------- cloud, consent, social

namespace {

// Offline: no sync id can exist, so the launch check answers false once the Firebase check ended.
class OfflineCloud final : public ICloudMirror {
public:
    // Returns at once; the answer comes from the routine after the Firebase check has finished.
    void InitializeFirebaseSync(std::function<void(bool)> done) override {
        Quorvane::TaskManager::StartRoutine(Wait(std::move(done)));
    }
    void SaveStoredInt(const std::string&, int) override {}
    std::shared_ptr<IJsonFileSystem> RecordStore() override {
        // Created on first request and kept, so later callers share one store.
        if (!store_) store_ = std::make_shared<ResourceFileSystem>();
        return store_;
    }

private:
    // The callback is taken by value because the coroutine outlives the call that started it; a
    // reference would dangle after the first suspension.
    static engine::Routine Wait(std::function<void(bool)> done) {
        while (!Quorvane::Platform::FinishedCheckFirebase()) co_await engine::NextFrame();
        Quorvane::TaskManager::ExecuteOnMainThread([done] {
            if (done) done(false);
        });
    }
    std::shared_ptr<IJsonFileSystem> store_;
};

class NoConsentStep final : public IConsentStep {
public:
    void Begin(std::function<void()> done) override {
        // The callback runs before Begin returns, so a caller must have its own state ready
        // beforehand.
        if (done) done();
    }
};

class NoSocialSdk final : public ISocialSdk {
public:
    bool IsInitialized() override { return initialized_; }
    void Init(std::function<void()> done) override {
        // Set before the callback, which may itself ask IsInitialized.
        initialized_ = true;
        if (done) done();
    }
    void ActivateApp() override {}

private:
    bool initialized_ = false;
};

// A function-local static is built on first use, so the slot works whatever order other globals
// are initialized in. The reference lets callers replace the pointer itself.
std::shared_ptr<ICloudMirror>& CloudSlot() {
    static std::shared_ptr<ICloudMirror> slot;
    return slot;
}
std::shared_ptr<IConsentStep>& ConsentSlot() {
    static std::shared_ptr<IConsentStep> slot;
    return slot;
}
std::shared_ptr<ISocialSdk>& SocialSlot() {
    static std::shared_ptr<ISocialSdk> slot;
    return slot;
}

}  // namespace

// The offline version is made when nothing was installed. The returned reference should not be
// stored: SetCloud or Reset can release the object behind it.
ICloudMirror& AppServices::Cloud() {
    if (!CloudSlot()) CloudSlot() = std::make_shared<OfflineCloud>();
    return *CloudSlot();
}
IConsentStep& AppServices::Consent() {
    if (!ConsentSlot()) ConsentSlot() = std::make_shared<NoConsentStep>();
    return *ConsentSlot();
}
ISocialSdk& AppServices::Social() {
    if (!SocialSlot()) SocialSlot() = std::make_shared<NoSocialSdk>();
    return *SocialSlot();
}
// Setting null is allowed in these three setters: the next access builds the offline version
// again.
void AppServices::SetCloud(std::shared_ptr<ICloudMirror> cloud) { CloudSlot() = std::move(cloud); }
void AppServices::SetConsent(std::shared_ptr<IConsentStep> consent) { ConsentSlot() = std::move(consent); }
void AppServices::SetSocial(std::shared_ptr<ISocialSdk> social) { SocialSlot() = std::move(social); }
void AppServices::Reset() {
    CloudSlot().reset();
    ConsentSlot().reset();
    SocialSlot().reset();
    // The stage and rich-event sinks installed with the real services go too: a launch on other
    // services must not report through the last one's.
    g_stageAnalytics.reset();
    g_richEvents.reset();
}

}  // namespace tarnwhistle

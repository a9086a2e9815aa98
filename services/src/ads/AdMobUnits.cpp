/*
 * Runs the AdMob interstitial, rewarded video and banner behind the common unit interface.
 * Notifications from the SDK are handed to the main thread, where the handlers change the unit's
 * status, record impressions and call the stored callbacks. A generation number ties each
 * hand-over to one SDK object: Destroy() raises it, and work queued for the old object lapses. The
 * two full-screen units load again after a close and some time after a failed load, so that the
 * next show can find an ad ready. Clicks and rewards go into shared flags as they arrive, and the
 * close handlers read them.
 */
#include "Quorvane/Promotion/AdMobUnits.h"

#include <chrono>
#include <cstdio>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "engine/Time.h"
#include "engine/media/AudioSystem.h"

namespace Quorvane::Promotion {

namespace {

constexpr float kRetrySeconds = 30;

platform::AdNetwork& Sdk() { return platform::AdNetwork::Current(); }

// Real time on a clock that any thread may read (the SDK's thread takes the "delay" arrival).
double SteadySeconds() {
    using namespace std::chrono;
    // The clock's zero is arbitrary, so a value has a meaning only as the difference of two.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

void Impression(const std::string& stage, const std::string& zone, const std::string& adapter, AdType type,
                const std::optional<double>& delay = std::nullopt) {
    // The order is the event's format: stage, zone, adapter, type, then the delay as a fifth value
    // when one is given, with three decimals (0.35 becomes "0.350"). Without an analytics object
    // in the Context nothing is recorded.
    std::vector<std::string> values{stage, zone, adapter, AdTypeName(type)};
    if (delay) values.push_back(Seconds(*delay));
    if (auto* analytics = Context::ZELTH.Get()) analytics->logEvent("impression_v3", values);
}

void AdClicked(const std::string& type, const std::string& adapter, const std::string& zone) {
    if (auto* attribution = Context::AppsFlyerHelper.Get())
        attribution->TrackRichInAppEvent(
            "af_ad_clicked", {{"af_ad_type", type}, {"af_ad_network", adapter}, {"af_ad_zone", zone}});
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Hands a notification's main-thread work over, for the unit's SDK object of that generation only.
template <class Unit, class Fn>
void OnMain(const std::weak_ptr<Unit>& weak, int generation, Fn fn) {
    // Both tests belong inside the queued work, not before it: a Destroy() on the main thread can
    // come between the notification and this moment, and the unit itself may be gone. The weak
    // pointer keeps a queued notification from extending the unit's life.
    TaskManager::ExecuteOnMainThread([weak, generation, fn] {
        auto unit = weak.lock();
        if (unit && unit->Generation() == generation) fn(*unit);
    });
}

}  // namespace

// What the interstitial and the video do alike around a load: the loaded, failed and opening
// notifications handed to the main thread for the SDK object of the unit's present generation,
// and the new try 30 seconds of game time after a failed load (lapsed once the unit is destroyed).
struct FullScreenLoad {
    template <class Unit>
    static platform::AdListener Listener(Unit& unit) {
        std::weak_ptr<Unit> weak = unit.weak_from_this();
        // The generation is fixed at subscribing, so this listener speaks for the SDK object it
        // was made for, even if the unit has a new one by the time the work runs.
        const int gen = unit.generation;
        platform::AdListener l;
        l.loaded = [weak, gen] { OnMain(weak, gen, [](Unit& u) { u.OnLoaded(); }); };
        l.failedToLoad = [weak, gen](const std::string& message) {
            OnMain(weak, gen, [message](Unit& u) { u.OnFailedToLoad(message); });
        };
        l.opening = [weak, gen] {
            // Taken on arrival and carried along, so the wait for the main thread does not count
            // in the reported delay.
            const double arrival = SteadySeconds();
            OnMain(weak, gen, [arrival](Unit& u) { u.OnOpening(arrival); });
        };
        return l;
    }

    template <class Unit>
    static void RetryLater(Unit& unit) {
        std::weak_ptr<Unit> weak = unit.weak_from_this();
        // Taken when the retry is ordered. A Destroy() within the wait raises the unit's number,
        // and the retry then does nothing.
        const int gen = unit.generation;
        TaskManager::DoSecondsAfter(
            [weak, gen] {
                auto u = weak.lock();
                if (!u || u->generation != gen) return;
                // Load() reaches the SDK only from Init, so the status is put back first. The null
                // callback leaves the stored one in place, and the outcome of the retry is
                // reported to it.
                u->status = Unit::Status::Init;
                u->Load(nullptr);
            },
            kRetrySeconds);
    }
};

// Only the network "admob" mediates here, so only then does the SDK's adapter class count:
// ("admob", "") gives "unknown", while another configured name is returned as it stands.
std::string AdapterName(const std::string& networkInConfig, const std::string& sdkAdapterClass) {
    if (networkInConfig != "admob") return networkInConfig;
    return sdkAdapterClass.empty() ? "unknown" : sdkAdapterClass;
}

platform::AdRequest MakeAdRequest() {
    platform::AdRequest request;
    // In the Google ads SDK "npa" set to "1" asks for non-personalized ads. It is sent for a
    // player in the EU who has not agreed to targeting; outside the EU the value is "0" whatever
    // the consent says.
    request.extras["npa"] = Platform::IsEU() && !Platform::IsTargetingAdsAgreed() ? "1" : "0";
    return request;
}

// ================================================================ interstitial

AdMobInterstitialImpl::AdMobInterstitialImpl(std::string key)
    : AdMobInterstitialImpl(std::move(key), std::nullopt) {}
// Without ids the placement list is the single entry "none", not an empty list.
AdMobInterstitialImpl::AdMobInterstitialImpl(std::string key, PlacementIds ids)
    : interstitialKey(std::move(key)), placementID(ids.value_or(std::vector<std::string>{"none"})) {}

bool AdMobInterstitialImpl::IsLoadedImpl() { return status == Status::Loaded; }
bool AdMobInterstitialImpl::IsLoadableImpl() { return status == Status::None || status == Status::Init; }
void AdMobInterstitialImpl::Initialize() { Debugger::Log("AdMobInterstitialImpl] OnInit()"); }

void AdMobInterstitialImpl::Load(BoolCallback onLoad) {
    // The first load needs no Initialize() before it; None counts as Init.
    if (status == Status::None) status = Status::Init;
    // A refused load leaves without calling onLoad, so callers ask IsLoadable() first, as the
    // manager does.
    if (status != Status::Init) {
        Debugger::LogWarning(std::string("AdMobInterstitialImpl] Load(). Not loadable status : ") +
                             UnitStatusName(status));
        return;
    }
    status = Status::Loading;
    // Each load gets a new SDK object; the previous one was released by the Destroy() that
    // followed its close or its failure.
    admob = Sdk().NewInterstitial(interstitialKey);
    // An empty onLoad keeps the callback of an earlier load, so the unit's own reloads go on
    // reporting to it.
    if (onLoad) admanagerCallback->OnAdLoad = std::move(onLoad);
    // Subscribed before the request goes out, so that no answer can come while there is no
    // listener.
    Subscribe();
    admob->Load(MakeAdRequest());
}

void AdMobInterstitialImpl::Subscribe() {
    std::weak_ptr<AdMobInterstitialImpl> weak = weak_from_this();
    const int gen = generation;
    // The listener shares the flag itself and does not reach it through the unit, so the SDK's
    // thread can set it without touching the unit or waiting for the main thread.
    auto clicked = didClicked;
    platform::AdListener l = FullScreenLoad::Listener(*this);
    l.leavingApplication = [clicked] {
        Debugger::Log("AdMobInterstitialImpl] OnAdLeavingApplication");
        clicked->store(true);
    };
    l.closed = [weak, gen, clicked] {
        Debugger::Log("AdMobInterstitialImpl] OnAdClosed");
        Debugger::Log(std::string("AdMobInterstitialImpl] Interstitial.Close clicked : ") +
                      TrueFalse(clicked->load()));
        OnMain(weak, gen, [](AdMobInterstitialImpl& u) { u.OnClosed(); });
    };
    admob->Subscribe(std::move(l));
}

void AdMobInterstitialImpl::OnLoaded() {
    networkAdapterName = AdapterName(networkInConfig, admob ? admob->MediationAdapterClassName() : "");
    Impression("loaded", "", networkAdapterName, AdType::INTERSTITIAL);
    Platform::SafeCallback(admanagerCallback->OnAdLoad, true);
    // Clears a click left from the previous ad; the close handler reads the flag but does not
    // reset it.
    didClicked->store(false);
    status = Status::Loaded;
    Debugger::Log("AdMobInterstitialImpl] Interstitial.LResult : success");
    Debugger::Log("AdMobInterstitialImpl] adapterName : " + networkAdapterName);
}

void AdMobInterstitialImpl::OnFailedToLoad(const std::string& message) {
    // Has to come before RetryLater(): it raises the generation, and a retry ordered earlier would
    // carry the old number and lapse. It also frees the failed SDK object and makes the unit
    // loadable again.
    Destroy();
    Platform::SafeCallback(admanagerCallback->OnAdLoad, false);
    Debugger::Log("AdMobInterstitialImpl] Interstitial.LResult : " + message);
    FullScreenLoad::RetryLater(*this);
}

void AdMobInterstitialImpl::Show(const std::string& zone, std::function<void()> onShown,
                                 BoolCallback onClosed) {
    Debugger::Assert(admob != nullptr,
                     std::string("AdMobInterstitialImpl] OnShow() : admob is null") + UnitStatusName(status));
    Debugger::Assert(admob && admob->IsLoaded(), "AdMobInterstitialImpl] OnShow() : admob is not loaded");
    Impression("chance", zone, networkAdapterName, AdType::INTERSTITIAL);
    Debugger::Log("name = " + networkInConfig + ", networkAdapterName : " + networkAdapterName);
    Debugger::Log("AdMobInterstitialImpl] Interstitial.Show");
    status = Status::Show;
    // Remembered before OnOpening() pauses the sound, so the close restores what held before the
    // ad: sound that was already paused stays paused.
    alBak = engine::AudioSystem::AllPaused();
    showInvokeTime = engine::Time::realTime();
    // The delay is measured on the steady clock because the arrival is read on that clock too,
    // possibly on another thread.
    showInvokeSteady = SteadySeconds();
    targetZone = zone;
    admanagerCallback->OnAdShown = std::move(onShown);
    admanagerCallback->OnAdClosed = std::move(onClosed);
    // No recover point of its own: the caller sets one when its return is to be no fresh resume.
    if (admob && admob->IsLoaded()) {
        admob->Show();
        return;
    }
    // Nothing to show: answer next frame, then start over with a new load, so that interstitials
    // do not stop for the rest of the process.
    std::weak_ptr<AdMobInterstitialImpl> weak = weak_from_this();
    // The generation is not compared here: if a Destroy() comes within the frame, the caller still
    // gets its answer, and the status test below then ends the work.
    TaskManager::DoNextFrame(
        [weak] {
            auto unit = weak.lock();
            if (!unit) return;
            // A copy, because the callback may start something that replaces the stored one while
            // it is running.
            auto closed = unit->admanagerCallback->OnAdClosed;
            Platform::SafeCallback(closed, false);
            // The status is no longer Show if the unit was destroyed since, for example by the
            // callback itself. Whoever did that decides what comes next, so no new load starts
            // here.
            if (unit->status != Status::Show) return;
            // Destroy() sets Init by itself, but is skipped when there is no SDK object; the line
            // after it covers that case.
            if (unit->admob) unit->Destroy();
            unit->status = Status::Init;
            unit->Load(nullptr);
        },
        1);
}

void AdMobInterstitialImpl::OnOpening(double arrival) {
    Debugger::Log("AdMobInterstitialImpl] OnAdOpening");
    // With Show() at 12.000 and the arrival at 12.350 on the steady clock, the event carries
    // "0.350".
    Impression("delay", targetZone, networkAdapterName, AdType::INTERSTITIAL, arrival - showInvokeSteady);
    // Paused when the ad opens and not in Show(), so an ad that does not open leaves the game's
    // sound alone.
    engine::AudioSystem::SetAllPaused(true);
    Platform::SafeCallback(admanagerCallback->OnAdShown);
}

void AdMobInterstitialImpl::OnClosed() {
    const bool clicked = didClicked->load();
    // For an interstitial "success" means that the player clicked through, not that the ad was
    // seen. The close callback gets the same value.
    Impression(clicked ? "success" : "fail", targetZone, networkAdapterName, AdType::INTERSTITIAL);
    if (clicked) AdClicked("interstitial", networkAdapterName, targetZone);
    // Set before Destroy() below, which would otherwise take the unit for one still showing and
    // set the sound a second time, over what the callback may have chosen.
    status = Status::Init;
    // Restored before the callback, so that the caller finds the game's own sound state and may
    // change it.
    engine::AudioSystem::SetAllPaused(alBak);
    auto closed = admanagerCallback->OnAdClosed;
    Platform::SafeCallback(closed, clicked);
    if (admob) Destroy();
    // The next ad starts loading at the close, so that it has the time until the next show to
    // arrive.
    Load(nullptr);
}

void AdMobInterstitialImpl::Destroy() {
    Debugger::Log("AdMobInterstitialImpl] Destroy()");
    // Torn down while showing, the unit hears no close: it gives the sound back now.
    if (status == Status::Show) engine::AudioSystem::SetAllPaused(alBak);
    if (admob) {
        // The empty listener stops further notifications from the old object. Those already queued
        // for the main thread are stopped by the new generation below.
        admob->Subscribe({});
        admob->Destroy();
        admob.reset();
    }
    status = Status::Init;
    ++generation;
}

// ================================================================ rewarded video

AdMobVideoImpl::AdMobVideoImpl(std::string network, std::string key)
    : AdMobVideoImpl(std::move(network), std::move(key), std::nullopt) {}
AdMobVideoImpl::AdMobVideoImpl(std::string network, std::string key, PlacementIds ids)
    : videoKey(std::move(key)),
      placementID(ids.value_or(std::vector<std::string>{"none"})),
      networkInConfig(std::move(network)) {
    admanagerCallback = std::make_shared<AdManagerCallbackListener>();
}

bool AdMobVideoImpl::IsLoadedImpl() {
    Debugger::Log("AdMobVideoImpl] IsLoaded()");
    // The status alone is not enough: Destroy() drops the SDK object without resetting the status,
    // which can still say Loaded.
    return status == Status::Loaded && admob != nullptr;
}
bool AdMobVideoImpl::IsLoadableImpl() {
    Debugger::Log("AdMobVideoImpl] IsLoadable()");
    return status == Status::None || status == Status::Init;
}
// Asks the SDK object itself, where IsLoaded() goes by the status this unit keeps.
bool AdMobVideoImpl::IsAvailableImpl() { return admob && admob->IsLoaded(); }

void AdMobVideoImpl::Initialize() {
    Debugger::Log("AdMobVideoImpl] Initialize()");
    if (!admob) {
        // The rewarded object is shared and serves one load after another, unlike the
        // interstitial's. It is therefore subscribed to once, when the unit takes it, and not at
        // each load.
        admob = Sdk().SharedRewarded();
        std::weak_ptr<AdMobVideoImpl> weak = weak_from_this();
        const int gen = generation;
        auto clicked = didClicked;
        auto complete = isCompleteShow;
        platform::AdListener l = FullScreenLoad::Listener(*this);
        l.leavingApplication = [clicked] {
            clicked->store(true);
            Debugger::Log("AdMobVideoImpl] OnAdLeavingApplication");
        };
        // The reward goes into the shared flag on arrival. The close is evaluated later on the
        // main thread, so a reward that arrives before that moment still counts.
        l.rewarded = [complete] {
            Debugger::Log("AdMobVideoImpl] OnAdRewarded");
            complete->store(true);
        };
        // Reaching the end of the video is just logged; what counts for the player is the reward
        // notification above.
        l.videoCompleted = [] { Debugger::Log("AdMobVideoImpl] OnRewardVideoCompleted"); };
        l.closed = [weak, gen] {
            Debugger::Log("AdMobVideoImpl] Video.Close");
            OnMain(weak, gen, [](AdMobVideoImpl& u) { u.OnClosed(); });
        };
        admob->Subscribe(std::move(l));
    }
    status = Status::Init;
}

void AdMobVideoImpl::Load(BoolCallback onLoad) {
    Debugger::Log("AdMobVideoImpl] Load()");
    // The first load fetches the SDK object and subscribes by itself.
    if (status == Status::None) Initialize();
    // A video that is ready or on screen is not loaded again. The caller is answered with false,
    // and the stored load callback stays as it was.
    if (status == Status::Loaded || status == Status::Show) {
        Platform::SafeCallback(onLoad, false);
        return;
    }
    if (status != Status::Init) return;
    if (!admob) {
        Debugger::Assert(false, "AdMobVideoImpl] Load() : admob is null!!!");
        return;
    }
    if (onLoad) admanagerCallback->OnAdLoad = std::move(onLoad);
    admob->Load(MakeAdRequest());
}

void AdMobVideoImpl::OnLoaded() {
    Debugger::Log("AdMobVideoImpl] OnAdLoaded");
    // Set before the callback below, so that a callback which shows the video at once finds it
    // loaded.
    status = Status::Loaded;
    didClicked->store(false);
    networkAdapterName = AdapterName(networkInConfig, admob ? admob->MediationAdapterClassName() : "");
    Impression("loaded", "", networkAdapterName, AdType::VIDEO);
    Platform::SafeCallback(admanagerCallback->OnAdLoad, true);
    Debugger::Log("AdMobVideoImpl] adapterName : " + networkAdapterName);
}

void AdMobVideoImpl::OnFailedToLoad(const std::string& message) {
    Debugger::Log("AdMobVideoImpl] OnAdFailedToLoad");
    Platform::SafeCallback(admanagerCallback->OnAdLoad, false);
    // There is no Destroy() here, unlike the interstitial's failure: the shared object and its
    // listener stay, the generation is unchanged, and the retry sends its request through the same
    // object.
    FullScreenLoad::RetryLater(*this);
    Debugger::Log("AdMobVideoImpl] OnAdFailedToLoad Reason : " + message);
}

void AdMobVideoImpl::Show(const std::string& zone, BoolCallback onRewarded) {
    Debugger::Log("AdMobVideoImpl] Video.Show");
    // Recorded before the test, so a show that is refused for want of a video counts as a chance
    // too.
    Impression("chance", zone, networkAdapterName, AdType::VIDEO);
    if (!IsLoaded()) {
        // Refused: the callback of this show answers, and no later close calls it again.
        Platform::SafeCallback(onRewarded, false);
        return;
    }
    if (onRewarded) admanagerCallback->OnRewarded = std::move(onRewarded);
    // Has to be read before the pause two lines below; afterwards it would say paused, and the
    // close would leave the game silent.
    alBak = engine::AudioSystem::AllPaused();
    status = Status::Show;
    engine::AudioSystem::SetAllPaused(true);
    showInvokeTime = engine::Time::realTime();
    showInvokeSteady = SteadySeconds();
    targetZone = zone;
    if (auto* manager = Context::AdManager.Get()) manager->SetVideoAdShown(true);
    // Set as the video opens, on the main thread: work queued from the SDK's thread would run only
    // after the return, when the resume handling has already cleared the point.
    Platform::SetRecoverPoint("rewardvideoads");
    admob->Show();
}

void AdMobVideoImpl::OnOpening(double arrival) {
    Debugger::Log("AdMobVideoImpl] OnAdOpening");
    Impression("delay", targetZone, networkAdapterName, AdType::VIDEO, arrival - showInvokeSteady);
}

void AdMobVideoImpl::OnClosed() {
    // Both flags are copied before they are cleared below; the impression, the click event and the
    // answer to the caller rest on these copies.
    const bool complete = isCompleteShow->load();
    const bool clicked = didClicked->load();
    // For a video "success" means that the reward was earned; a click is reported apart from it.
    Impression(complete ? "success" : "fail", targetZone, networkAdapterName, AdType::VIDEO);
    if (clicked) AdClicked("rewardvideo", networkAdapterName, "rewardvideo");
    status = Status::Init;
    engine::AudioSystem::SetAllPaused(alBak);
    // Taken out of the unit before the call, so it answers for one show and a later close cannot
    // call it again. The language leaves a moved-from function unspecified, hence the explicit
    // null.
    auto rewarded = std::move(admanagerCallback->OnRewarded);
    admanagerCallback->OnRewarded = nullptr;
    didClicked->store(false);
    // Left set, this flag would pay out the next video even if the player broke it off.
    isCompleteShow->store(false);
    Platform::SafeCallback(rewarded, complete);
    Load(nullptr);
}

void AdMobVideoImpl::Destroy() {
    Debugger::Log("AdMobVideoImpl] Destroy()");
    if (status == Status::Show) engine::AudioSystem::SetAllPaused(alBak);  // as the interstitial's
    if (!admob) {
        Debugger::Log("AdMobVideoImpl] Destroy() : admob instance is null");
        return;
    }
    // The SDK object is shared, so it is let go without being destroyed; the empty listener takes
    // this unit off it.
    admob->Subscribe({});
    admob.reset();
    ++generation;
}

// ================================================================ banner

AdMobBannerImpl::AdMobBannerImpl(bool onBottomEdge, std::string key)
    : AdMobBannerImpl("admob", onBottomEdge, std::move(key)) {}
AdMobBannerImpl::AdMobBannerImpl(std::string network, bool onBottomEdge, std::string key)
    : onBottom(onBottomEdge), adMobId(std::move(key)), networkInConfig(std::move(network)) {}

void AdMobBannerImpl::Initialize() {
    // A second call keeps the banner and its listener and just resets the status below.
    if (!admob) {
        admob = Sdk().NewBanner(adMobId, onBottom);
        std::weak_ptr<AdMobBannerImpl> weak = weak_from_this();
        const int gen = generation;
        platform::AdListener l;
        l.loaded = [weak, gen] {
            OnMain(weak, gen, [](AdMobBannerImpl& u) {
                u.networkAdapterName =
                    AdapterName(u.networkInConfig, u.admob ? u.admob->MediationAdapterClassName() : "");
                if (!u.visible && u.admob) u.admob->Hide();  // the SDK shows a loaded banner by itself
                Platform::SafeCallback(u.admanagerCallback->OnAdLoad, true);
                u.status = Status::Loaded;
                Debugger::Log("AdMobBannerImpl] Banner.LResult : success");
                Debugger::Log("AdMobBannerImpl] adapterName : " + u.networkAdapterName);
            });
        };
        l.failedToLoad = [weak, gen](const std::string& message) {
            OnMain(weak, gen, [message](AdMobBannerImpl& u) {
                Platform::SafeCallback(u.admanagerCallback->OnAdLoad, false);
                Debugger::Log("AdMobBannerImpl] Banner.LResult : " + message);
            });
        };
        l.opening = [] { Debugger::Log("AdMobBannerImpl] OnAdOpening"); };
        // The notification has two parts: the recover point is set at once, the impression waits
        // for the main thread and lapses if the banner has been replaced by then.
        l.leavingApplication = [weak, gen] {
            // On arrival, not with the rest on the main thread: the app's pause for the landing
            // page can come before the main thread's next frame.
            Platform::SetRecoverPointFromAnyThread("click");
            OnMain(weak, gen, [](AdMobBannerImpl& u) {
                Debugger::Log("AdMobBannerImpl] OnAdLeavingApplication - AdapterClassName : " +
                              u.networkAdapterName);
                // A banner has no show request to measure from, so the delay is a fixed zero, sent
                // as "0.000".
                Impression("delay", "banner", u.networkAdapterName, AdType::BANNER, 0.0);
            });
        };
        l.closed = [weak, gen] {
            Debugger::Log("AdMobBannerImpl] OnAdClosed");
            OnMain(weak, gen, [](AdMobBannerImpl& u) {
                Impression("success", "banner", u.networkAdapterName, AdType::BANNER);
                AdClicked("banner", u.networkAdapterName, "banner");
            });
        };
        admob->Subscribe(std::move(l));
    }
    // None makes the banner loadable, since IsLoadable() wants an SDK object and None or Init.
    status = Status::None;
}

void AdMobBannerImpl::Load(BoolCallback onLoad) {
    Debugger::Assert(admob != nullptr, "AdMobBannerImpl] Load : Banner Instance is null");
    if (!admob) return;
    if (onLoad) admanagerCallback->OnAdLoad = std::move(onLoad);
    status = Status::Loading;
    admob->Load(MakeAdRequest());
}

int AdMobBannerImpl::GetBannerHeightInPixel() {
    const int h = Sdk().SmartBannerHeightInPixels();
    Debugger::Log("AdMobBannerImpl] GetBannerHeightInPixelImpl :" + std::to_string(h));
    return h;
}

void AdMobBannerImpl::Show() {
    Debugger::Assert(admob != nullptr, "AdMobBannerImpl] Show : Banner Instance is null");
    if (!admob) return;
    Debugger::Log("AdMobBannerImpl] Banner.Show");
    // The SDK is asked only on a change; a second Show() just sets the status and the flag again.
    if (!visible) admob->Show();
    status = Status::Show;
    visible = true;
}

void AdMobBannerImpl::Hide() {
    Debugger::Assert(admob != nullptr, "AdMobBannerImpl] Hide : Banner Instance is null");
    if (!admob) return;
    Debugger::Log("AdMobBannerImpl] OnHide");
    if (visible) admob->Hide();
    // The status is left as it is. The loaded handler reads this flag, so a banner hidden during
    // its load stays hidden unless the load callback shows it.
    visible = false;
}

void AdMobBannerImpl::Destroy() {
    Debugger::Log("AdMobBannerImpl] Destroy()");
    if (!admob) return;
    // Comes first because Hide() needs the SDK object. It also clears the visible flag, without
    // which the next object would count as shown already and Show() would not reach the SDK.
    Hide();
    admob->Subscribe({});
    admob->Destroy();
    admob.reset();
    status = Status::Init;
    ++generation;
}

void AdMobBannerImpl::Reload() {
    if (!admob) {
        Debugger::Log("AdMobBannerImpl] Reload() : admob instance is null");
        return;
    }
    // The order matters: Destroy() drops the object, Initialize() makes and subscribes a new one,
    // and Load() would refuse without it.
    Destroy();
    Initialize();
    // The null callback keeps the one from the first load. The manager's callback shows the
    // banner, so a reloaded banner comes up again once it has loaded.
    Load(nullptr);
}

bool AdMobBannerImpl::IsVisibleImpl() { return admob && visible; }
// Without an SDK object the banner is neither loadable, loaded nor visible, so Initialize() has to
// come before this question, as it does in AdManager::Run().
bool AdMobBannerImpl::IsLoadableImpl() { return admob && (status == Status::None || status == Status::Init); }
bool AdMobBannerImpl::IsLoadedImpl() { return admob && status == Status::Loaded; }

}  // namespace Quorvane::Promotion

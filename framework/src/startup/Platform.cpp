/*
 * Runs the platform start-up and holds its shared state: Firebase readiness, region, consent,
 * recover points and the push token. Init goes through the Firebase check, the framework object,
 * the control center, the profile and the Android plugin in that order. The check ends on a worker
 * thread, so its outcome travels through atomics, while a mutex guards the token and locale.
 * Consent lives in the engine's preferences and is also passed to attribution, analytics and the
 * ad-consent service.
 */
#include "Quorvane/Platform.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "Quorvane/TaskManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace Quorvane {
namespace {

// initialized and holder are neither atomic nor under the mutex, so they must be used from one
// thread.
struct PlatformState {
    // Written once each by the worker thread that ends the Firebase check; result before "finished".
    std::atomic<bool> checkAndFixedFirebase{false};
    std::atomic<bool> finishedCheckFirebase{false};
    std::atomic<int> tokenHandler{0};  // the push-token subscription's id, 0 = none
    std::mutex mutex;                  // token, locale
    std::string firebaseDeviceToken;
    std::optional<std::string> locale;  // read once per process
    bool initialized = false;
    engine::Handle<engine::SceneObject> holder;
};
PlatformState g_platform;

constexpr std::string_view kEU[] = {"BE", "FR", "IT", "LU", "NL", "DE", "DK", "IE", "GB", "GR",
                                    "PT", "ES", "AT", "FI", "SE", "HU", "CY", "CZ", "EE", "LV",
                                    "LT", "MT", "PL", "SK", "SI", "BG", "RO", "HR"};

engine::Preferences* Prefs() { return engine::Preferences::Current(); }

// A 1 under either of the two older keys counts as agreement to the terms.
bool OlderAgreement() {
    auto* p = Prefs();
    return p && (p->IntValue("GDPR_Agreed", 0) == 1 || p->IntValue("QV_TermsAgree", 0) == 1);
}

}  // namespace

const char* Platform::Name(CONSENT kind) {
    // The name serves both as preference key and as analytics event, so changing it would orphan
    // the answers already stored.
    return kind == CONSENT::TOS_Agreed ? "TOS_Agreed" : "Targeting_Ads_Agreed";
}

// ---------------------------------------------------------------- start-up

void Platform::Init() {
    if (g_platform.initialized) {
        engine::Log::Warning("Platform.Init runs once per process; this call does nothing");
        return;
    }
    // Set before the steps run, so a call made from inside the start-up is turned away too.
    g_platform.initialized = true;

    // 1. The Firebase check. Consent and region are read here on the main thread, so the
    //    continuation on the worker thread touches neither the locale nor the store.
    {
        const bool eu = IsEU();
        const bool tos = IsTOSAgreed();
        // The weak pointer keeps the pending check from holding the service alive. If the service
        // is gone when the answer comes, the check counts as failed.
        std::weak_ptr<IFirebase> weak = ExternalServices::Firebase();
        ExternalServices::Firebase()->CheckDependencies([eu, tos, weak](bool available) {
            auto firebase = weak.lock();
            if (available && firebase) {
                // Outside the EU the collection setting is left untouched.
                if (eu) firebase->SetAnalyticsCollectionEnabled(tos);
                g_platform.tokenHandler.store(firebase->OnTokenReceived(
                    [](const std::string& token) { Platform::OnFIRTokenReceived(token); }));
                g_platform.checkAndFixedFirebase.store(true);
            } else {
                g_platform.checkAndFixedFirebase.store(false);
            }
            // Comes last, so whoever sees the check as finished also sees its final result and, on
            // success, the token handler's id.
            g_platform.finishedCheckFirebase.store(true);
        });
    }
    // 2. The framework object and its components.
    Module::Init();
    // 3. The control center.
    ExternalServices::ControlCenter()->GetControlCenterInfo();
    // 4. The profile.
    Profile::Init();
    // 5. The Android plugin. A failure must not stop the start-up: it counts as a false answer.
    bool pluginReady = false;
    try {
        pluginReady = ExternalServices::AndroidPlugin()->Init();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Platform.Init: the plugin's init failed: ") + e.what());
    } catch (...) {
        engine::Log::Error("Platform.Init: the plugin's init failed");
    }
    // A false answer and an exception lead to the same event, which is skipped when no analytics
    // component is present.
    if (!pluginReady)
        if (IAnalytics* a = Context::ZELTH.Get()) a->logEvent("TS_AsycTaskNotExist", {"", ""});
}

bool Platform::Initialized() { return g_platform.initialized; }

PlatformContext* Platform::Info() { return Context::QVPlatform.Get(); }
engine::SceneObject* Platform::Holder() { return Module::Holder(); }

bool Platform::CheckAndFixedFirebase() { return g_platform.checkAndFixedFirebase.load(); }
bool Platform::FinishedCheckFirebase() { return g_platform.finishedCheckFirebase.load(); }

std::string Platform::FirebaseDeviceToken() {
    // The string is copied under the lock, since a new token can replace it at any time. It is
    // empty until the first token arrives.
    std::lock_guard lock(g_platform.mutex);
    return g_platform.firebaseDeviceToken;
}

// ---------------------------------------------------------------- region and consent

bool Platform::IsEUCountry(std::string_view code) {
    // Exact match on a two-letter upper-case code: DE is found, de or de_DE is not. IsEU passes
    // the locale id unchanged, so the bridge must supply it in this form.
    return std::find(std::begin(kEU), std::end(kEU), code) != std::end(kEU);
}

bool Platform::IsEU() {
    std::string locale;
    {
        std::lock_guard lock(g_platform.mutex);
        // The bridge is called with the mutex held, and the mutex is not recursive, so
        // GetCurrentLocaleID must not call back into IsEU or FirebaseDeviceToken.
        if (!g_platform.locale) g_platform.locale = ExternalServices::NativeBridge()->GetCurrentLocaleID();
        locale = *g_platform.locale;
    }
    return IsEUCountry(locale);
}

bool Platform::GetConsentAgree(CONSENT kind) {
    auto* p = Prefs();
    // Only a stored yes counts; a missing entry or a missing store means no consent.
    return p && p->TextValue(Name(kind), "") == "yes";
}

bool Platform::IsTOSAgreed() {
    // This read can also write: an agreement found under an older key is carried over to all three
    // keys and saved.
    if (OlderAgreement()) {
        // Needs no null test, as OlderAgreement is true only when there is a store.
        auto* p = Prefs();
        p->StoreText("TOS_Agreed", "yes");
        p->StoreInt("GDPR_Agreed", 1);
        p->StoreInt("QV_TermsAgree", 1);
        p->Save();
    }
    return GetConsentAgree(CONSENT::TOS_Agreed);
}

bool Platform::ReportingBlockedByConsent() {
    // Outside the EU consent never blocks reporting. Inside, the same agreements count as in
    // IsTOSAgreed, but nothing is written.
    if (!IsEU()) return false;
    return !(OlderAgreement() || GetConsentAgree(CONSENT::TOS_Agreed));
}

void Platform::SetTOSAgreed(bool agree) { SetConsentAgree(CONSENT::TOS_Agreed, agree); }
bool Platform::IsTargetingAdsAgreed() { return GetConsentAgree(CONSENT::Targeting_Ads_Agreed); }
void Platform::SetTargetingAdsAgreed(bool agree) { SetConsentAgree(CONSENT::Targeting_Ads_Agreed, agree); }

void Platform::SetConsentAgree(CONSENT kind, bool agree) {
    // Runs for both kinds of consent, so either answer switches the attribution component.
    PlatformModulesGDPRStateChange(agree);
    // Without a store the answer is not kept, but the services below are still told.
    if (auto* p = Prefs()) {
        p->StoreText(Name(kind), agree ? "yes" : "no");
        p->Save();
    }
    ExternalServices::LightAnalytics()->logEvent(Name(kind), {agree ? "1" : "0"});
    ExternalServices::AdConsent()->ConsentAgree(agree);
}

void Platform::PlatformModulesGDPRStateChange(bool agree) {
    engine::Log::Info("Platform::PlatformModulesGDPRStateChange");
    // The value passed is the opposite of the consent: agreeing sends false.
    if (IAttribution* a = Context::AppsFlyerHelper.Get()) a->TrackingONOFF(!agree);
}

// ---------------------------------------------------------------- app-wide helpers

void Platform::SetRecoverPoint(const std::string& reason) {
    // Without a platform context the reason is dropped.
    if (PlatformContext* info = Info()) info->recoverPoint = reason;
}

namespace {
std::mutex g_pendingRecoverMutex;
// Holds a single reason: a newer one replaces one not yet taken. The separate slot lets other
// threads leave a reason without touching the platform context.
std::optional<std::string> g_pendingRecoverPoint;
}  // namespace

void Platform::SetRecoverPointFromAnyThread(const std::string& reason) {
    std::lock_guard lock(g_pendingRecoverMutex);
    g_pendingRecoverPoint = reason;
}

std::optional<std::string> Platform::TakeRecoverPointFromAnyThread() {
    std::lock_guard lock(g_pendingRecoverMutex);
    // Reading and clearing happen under one lock, so each reason is handed out once.
    return std::exchange(g_pendingRecoverPoint, std::nullopt);
}

void Platform::BroadcastMessage(std::string_view message, const std::any& parameter) {
    auto* engine = engine::Engine::Current();
    if (!engine) return;
    // The roots are collected as handles first, because a receiver may destroy objects or change
    // scenes during the broadcast. Each handle is then checked again before use.
    std::vector<engine::Handle<engine::SceneObject>> roots;
    for (auto* r : engine->Scenes().AllRoots()) roots.emplace_back(r);
    for (auto& h : roots)
        if (engine::SceneObject* r = h.Get(); r && r->IsLive()) r->NotifyTree(message, parameter);
}

void Platform::SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                           const std::string& negative, std::function<void(bool)> callback) {
    ExternalServices::NativeBridge()->SystemAlert(title, message, positive, negative, std::move(callback));
}

std::vector<std::string> Platform::TokenPieces(const std::string& token) {
    std::vector<std::string> pieces;
    // There is always one piece more than the full blocks of 64: 150 characters give 64, 64 and
    // 22, while 128 give 64, 64 and an empty piece. An empty token gives one empty piece.
    const std::size_t count = token.size() / 64 + 1;
    for (std::size_t i = 0; i < count; ++i)
        pieces.push_back(i * 64 < token.size() ? token.substr(i * 64, 64) : "");
    return pieces;
}

void Platform::OnFIRTokenReceived(const std::string& token) {
    // The token is captured by value, since the task can run after the caller's string is gone.
    TaskManager::ExecuteOnMainThread([token] {
        Debugger::Log("devicetoken:");  // never the token itself
        auto light = ExternalServices::LightAnalytics();
        light->logEvent("devicetoken", TokenPieces(token));
        light->SetUninstallToken(token);
        // Locked only for the assignment, so the analytics calls above run without the mutex.
        std::lock_guard lock(g_platform.mutex);
        g_platform.firebaseDeviceToken = token;
    });
}

void Platform::RemoveFIRTokenHandler() {
    // The exchange hands the id to one caller only, so a second or simultaneous call finds 0 and
    // does nothing.
    const int id = g_platform.tokenHandler.exchange(0);
    if (id != 0) ExternalServices::Firebase()->RemoveTokenHandler(id);
}

void Platform::ResetForTests() {
    // Only forgets the id. A live subscription has to be ended through RemoveFIRTokenHandler
    // before this.
    g_platform.tokenHandler.store(0);
    g_platform.checkAndFixedFirebase.store(false);
    g_platform.finishedCheckFirebase.store(false);
    {
        std::lock_guard lock(g_platform.mutex);
        g_platform.firebaseDeviceToken.clear();
        g_platform.locale.reset();
    }
    g_platform.initialized = false;
    g_platform.holder.Reset();
}

// ---------------------------------------------------------------- module

void Module::Init() {
    if (g_platform.holder) {
        engine::Log::Warning(std::string("Module.Init: ") + HolderName + " exists already");
        return;
    }
    auto* engine = engine::Engine::Current();
    // The template comes from RegisterModuleTemplate, which Launch calls before Platform::Init.
    if (!engine || !engine->ObjectTemplates().Has(ModuleCntx)) {
        engine::Log::Error(std::string("Module.Init: the built-in template ") + ModuleCntx + " is missing");
        return;
    }
    // The components wake inside Spawn, in template order.
    engine::SceneObject* obj = engine->ObjectTemplates().Spawn(ModuleCntx);
    if (!obj) return;
    obj->SetName(HolderName);
    obj->SetLocalPosition({0, 0, 0});
    obj->SetLocalAngles({0, 0, 0});
    engine::SceneObject::KeepAcrossScenes(obj);
    // Set only after Spawn returns, so components cannot reach the object through Module::Holder
    // while they wake.
    g_platform.holder = engine::Handle<engine::SceneObject>(obj);
}

engine::SceneObject* Module::Holder() {
    // Asking for the holder before Module::Init has succeeded fails this assertion.
    Debugger::Assert(static_cast<bool>(g_platform.holder));
    return g_platform.holder.Get();
}

}  // namespace Quorvane

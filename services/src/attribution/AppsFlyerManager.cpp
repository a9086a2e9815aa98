/*
 * Starts the attribution SDK once tracking is allowed and turns its conversion answer into a
 * campaign name. OnCreate, or a later TrackingONOFF(false), leads to Initialize, which hands the
 * SDK its ids before starting it. Its answers are moved to the main thread, where OnConversionData
 * parses the text through CampaignOf, keeps the name in a process-wide string and starts a routine
 * that passes it on as an analytics user property.
 */
#include "Quorvane/AppsFlyerManager.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/TaskManager.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "platform/AnalyticsSdk.h"
#include "platform/BoundedJson.h"
#include "platform/Settings.h"

namespace Quorvane {
namespace {

// Finds or creates the scene object and is also handed to the SDK's Start, so both uses must keep
// the same name.
constexpr const char* kCallbackObject = "AppsFlyerTrackerCallbacks";
// Stays "none" until a conversion answer is read successfully or the setter is called; a refused
// answer leaves the previous name in place.
std::string g_campaign = "none";

// The campaign is taken by value because the routine is suspended until the Firebase check has
// finished, by which time a caller's string could be gone.
engine::Routine SetCampaignProperty(std::string campaign) {
    co_await engine::ResumeWhen([] { return Platform::FinishedCheckFirebase(); });
    if (Platform::CheckAndFixedFirebase())
        platform::AnalyticsSdk::Current().SetUserProperty("c", campaign);
    else
        Debugger::Log("AppsFlyerManager: Firebase is not usable, the campaign property is not set");
}

}  // namespace

// ---------------------------------------------------------------- invite info

// Most builds ship no invite file: looking for it is not a missing resource worth a warning.
bool AppsFlyerInviteInfo::HaveMetaFile() {
    for (const char* ext : {"", ".txt", ".json", ".xml", ".csv"}) {
        // With the error code overload, a file system error counts as "not found" instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(engine::Paths::ResourceDir() + "/invite" + ext, ec)) return true;
    }
    return false;
}

// The members are assigned only after the whole text has parsed as an object, so a false return
// leaves them as they were.
bool AppsFlyerInviteInfo::LoadFromFile() {
    if (!HaveMetaFile()) return false;
    auto text = engine::Resources::LoadText("invite");
    if (!text) return false;
    nlohmann::json j;
    std::string why;
    if (!platform::ReadJson(*text, j, why, {.maxBytes = std::size_t{1} << 20}) || !j.is_object()) {
        engine::Log::Warning("AppsFlyerInviteInfo: the resource invite is not a JSON object" +
                             (why.empty() ? std::string() : " (" + why + ")"));
        return false;
    }
    // A missing or non-string member reads as empty: {"key":"a1","amount":5} gives key "a1" and
    // amount "".
    auto field = [&j](const char* k) {
        return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
    };
    key = field("key");
    name = field("name");
    title = field("title");
    amount = field("amount");
    content = field("content");
    linkid = field("linkid");
    return true;
}

// ---------------------------------------------------------------- set-up and tracking

bool AppsFlyerManager::TrackingAllowed() { return !Platform::IsEU() || Platform::IsTOSAgreed(); }

// Values already set on the component win over the settings. Without consent it stops before
// Initialize, which TrackingONOFF can still run later.
void AppsFlyerManager::OnCreate() {
    if (AppKey.empty()) AppKey = platform::Settings::Get("appsflyer.dev_key", "");
    if (AppID.empty()) AppID = platform::Settings::Get("appsflyer.app_id", "");
    if (!TrackingAllowed()) return;  // no set-up, not registered
    if (_isInitialized) return;
    Initialize();
}

void AppsFlyerManager::Initialize() {
    engine::Log::Info("AppsFlyer::Initialize()");
    Context::AppsFlyerHelper.Set(this, this);
    auto& sdk = platform::AttributionSdk::Current();
    sdk.SetCollectDeviceId(true);
    sdk.SetDeviceId(Profile::ADID());
    sdk.SetAppId(AppID);

    engine::SceneObject* callbacks = engine::SceneObject::FindByName(kCallbackObject, true);
    if (!callbacks) {
        callbacks = engine::SceneObject::Create(kCallbackObject);
        if (callbacks) {
            callbacks->Attach<AppsFlyerTrackerCallbacks>();
            engine::SceneObject::KeepAcrossScenes(callbacks);
        }
    }
    AppsFlyerInviteInfo invite;
    if (AppsFlyerInviteInfo::HaveMetaFile() && invite.LoadFromFile()) sdk.SetAppInviteOneLinkId(invite.key);
    // The SDK may answer on any thread; the handler runs on the main thread.
    sdk.Start(AppKey, kCallbackObject, [](const std::string& text) {
        // The text is captured by copy, since the task may run after the SDK's call has returned.
        TaskManager::ExecuteOnMainThread([text] { AppsFlyerManager::OnConversionData(text); });
    });
    // The link may arrive after the component is gone, so the handle is resolved on the main
    // thread at that moment and a dead target drops the link.
    engine::Handle<AppsFlyerTrackerCallbacks> target(
        callbacks ? callbacks->Attached<AppsFlyerTrackerCallbacks>() : nullptr);
    sdk.GenerateUserInviteLink({{"channel", "Visit"}}, [target](const std::string& link) {
        if (link.empty()) return;
        TaskManager::ExecuteOnMainThread([target, link] {
            if (auto* c = target.Get()) c->inviteLink = link;
        });
    });
    _isInitialized = true;
}

// Each consent answer written while the component is registered switches tracking with it.
void AppsFlyerManager::TrackingONOFF(bool turnOff) {
    // The flag is inverted: true stops tracking, while false first does any set-up that OnCreate
    // skipped and then lifts the stop.
    if (turnOff) {
        engine::Log::Info("AppsFlyer off");
        platform::AttributionSdk::Current().StopTracking(true);
        return;
    }
    if (!_isInitialized) Initialize();
    engine::Log::Info("AppsFlyer on");
    platform::AttributionSdk::Current().StopTracking(false);
}

const std::string& AppsFlyerManager::CampaignName() { return g_campaign; }
void AppsFlyerManager::CampaignName(const std::string& name) { g_campaign = name; }

void AppsFlyerManager::TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    platform::AttributionSdk::Current().SendRichEvent(name, values);
}

// The organic status is tested before the campaign: {"af_status":"Organic","campaign":"x"} gives
// "organic", while any other status with "campaign":"spring" gives "spring". An empty result comes
// with its reason in why.
std::optional<std::string> AppsFlyerManager::CampaignOf(const std::string& text, std::string& why) {
    nlohmann::json j;
    if (!platform::ReadJson(text, j, why, {.maxBytes = std::size_t{1} << 20})) {
        why = "the conversion data is refused (" + why + ")";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "the conversion data is not a JSON object";
        return std::nullopt;
    }
    auto status = j.find("af_status");
    if (status != j.end() && status->is_string() && status->get<std::string>() == "Organic") return "organic";
    auto c = j.find("campaign");
    if (c == j.end() || !c->is_string()) {
        why = "the key 'campaign' is missing";
        return std::nullopt;
    }
    return c->get<std::string>();
}

void AppsFlyerManager::OnConversionData(const std::string& text) {
    Debugger::Log(text);
    std::string why;
    auto campaign = CampaignOf(text, why);
    if (!campaign) {
        Debugger::LogWarning("didReceiveConversionData Exception: " + why);
        return;
    }
    // The name is readable at once through CampaignName, while the user property follows only when
    // the routine resumes.
    CampaignName(*campaign);
    TaskManager::StartRoutine(SetCampaignProperty(*campaign));
}

void AppsFlyerManager::ResetForTests() { g_campaign = "none"; }

void AppsFlyerTrackerCallbacks::Start() { engine::Log::Info("AppsFlyerTrackerCallbacks.Start"); }

}  // namespace Quorvane

/*
 * Provides the game's main analytics calls, a light variant that needs no component, and a sender
 * that builds log addresses and queues entries while offline. Events from both variants are passed
 * to FirebaseAnalyticsHelper, so its consent check and name rewriting apply to them as well.
 * OnCreate fills the full helper's device fields, while the light variant fills its own on first
 * use. Stages follow a start, pause and end cycle with the open time kept in the preferences. The
 * sender keeps its unsent entries in one preferences text, which SendLog appends to and
 * SendLogQueue empties.
 */
#include "Quorvane/ZELTHHelper.h"

#include <algorithm>
#include <cstdio>

#include "Quorvane/AppsFlyerManager.h"
#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/FirebaseAnalyticsHelper.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Profile.h"
#include "Quorvane/QuorvaneRequest.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/WallClock.h"
#include "platform/AnalyticsSdk.h"
#include "platform/Settings.h"

namespace Quorvane {
namespace {

// Differs from the key in FirebaseAnalyticsHelper, so each helper can store and remove its own
// open stage without touching the other's.
constexpr const char* kOpenStageKey = "ZELTH.cielp";
constexpr const char* kLogQueueKey = "ZELTHLogQueue";

struct HelperState {
    std::string appID, version, OS, deviceModel, formatVersion = "2", storeType;
    float startTime = 0;
    std::string stageName, prefix, adRevision;
    bool loggingStageEvent = false;
};
// Shared by the methods and the log sender. OnCreate sets the device fields but leaves the prefix
// alone, so a prefix that arrives earlier is kept.
HelperState g_zelth;

// Kept apart from HelperState so that light logging works before, or without, a ZELTHHelper being
// created.
struct LightState {
    bool ready = false;
    std::string appID, version, OS, deviceModel, formatVersion = "2", storeType = "GoogleStore", prefix;
};
LightState g_light;

engine::Preferences* Prefs() { return engine::Preferences::Current(); }

float GameTime() {
    auto* e = engine::Engine::Current();
    return e ? static_cast<float>(e->Time().time) : 0.0f;
}

// The table is indexed by the enum value, so its order must follow PlatformSettings::StoreType. A
// value beyond the end becomes "GoogleStore".
std::string StoreTypeName(PlatformSettings::StoreType t) {
    static constexpr const char* kNames[] = {"AppleStore",  "GoogleStore",     "Tstore",      "OllehStore",
                                             "AmazonStore", "BlackBerryStore", "MacAppStore", "MetroStore",
                                             "WP8Store",    "FacebookStore"};
    auto i = static_cast<std::size_t>(t);
    return i < std::size(kNames) ? kNames[i] : "GoogleStore";
}

std::string Seconds(float s) { return AnalyticsValue(s).Text(); }

AnalyticsValues Texts(const std::vector<std::string>& values) {
    return AnalyticsValues(values.begin(), values.end());
}

// Reads the device fields once; later calls return at the flag. Every light entry point that uses
// these fields has to call it first.
void LightReady() {
    if (g_light.ready) return;
    g_light.ready = true;
    const std::string bundle = NativeInterface::GetBundleIdentifier();
    // Keeps what follows the last dot: "com.example.puzzle" gives "puzzle". An identifier without
    // a dot is kept whole.
    g_light.appID = bundle.substr(bundle.rfind('.') == std::string::npos ? 0 : bundle.rfind('.') + 1);
    g_light.version = NativeInterface::GetBundleVersion();
    g_light.OS = UrlEscape("Linux desktop");
    g_light.deviceModel = UrlEscape(ExternalServices::NativeBridge()->DeviceModel());
}

}  // namespace

// ---------------------------------------------------------------- values

std::string AnalyticsValue::Text() const {
    // This text is what reaches the SDK, the log and the address parameters, so changing a format
    // here changes all three. Booleans become "True" or "False", and an empty value becomes an
    // empty text.
    switch (kind_) {
        case Kind::None: return "";
        case Kind::Int: return std::to_string(i_);
        case Kind::Bool: return b_ ? "True" : "False";
        case Kind::Float: {
            char buf[32];
            // Seven significant digits are about what a float holds: 42.5 stays "42.5", while
            // 12345678 turns into "1.234568e+07".
            std::snprintf(buf, sizeof buf, "%.7g", f_);
            return buf;
        }
        case Kind::Text: return s_;
    }
    return "";
}

std::string AnalyticsDebugLine(const std::string& prefix, const std::string& name,
                               const AnalyticsValues& values) {
    // Numbers the values as LogEventToFirebase does. Prefix "P:", name "e" and the values 3 and
    // true give "P:e v1:3 v2:True".
    std::string line = prefix + name;
    for (std::size_t n = 0; n < values.size(); ++n)
        line += " v" + std::to_string(n + 1) + ":" + values[n].Text();
    return line;
}

// ---------------------------------------------------------------- events

void ZELTHHelper::logEvent(const std::string& eventName, const AnalyticsValues& values) {
    // Built from the name as given, so this line shows "Penwick.Use" where the Firebase line shows
    // "Penwick_Use".
    const std::string line = AnalyticsDebugLine("ZELTHHelper.logEvent:", eventName, values);
    FirebaseAnalyticsHelper::logEvent(eventName, values);
    Debugger::Log(line);
}

void ZELTHLight::logEvent(const std::string& eventName, const AnalyticsValues& values) {
    // Fills the device fields on the first event, although only Prefix and SendLog need them in
    // place.
    LightReady();
    // The push token is a credential of this install: it goes to the sink, never into the log.
    const std::string line =
        eventName == "devicetoken"
            ? "ZELTHLight.logEvent:devicetoken (" + std::to_string(values.size()) + " pieces)"
            : AnalyticsDebugLine("ZELTHLight.logEvent:", eventName, values);
    FirebaseAnalyticsHelper::logEvent(eventName, values);
    engine::Log::Info(line);
}

void ZELTHLight::Prefix(const std::string& prefix) {
    LightReady();
    g_light.prefix = prefix;
}

void ZELTHHelper::startStageEvent(const std::string& stage) {
    // A stored time means a stage was paused and not ended since. It is reported before
    // SetLastStageName below replaces the name it belongs to, with "-1" for both result and stars.
    if (auto* p = Prefs(); p && p->HasEntry(kOpenStageKey)) {
        const float open = p->FloatValue(kOpenStageKey, 0);
        logEvent("clearinfo", {"-1", Seconds(open), Profile::LastStageName(), "-1"});
        p->RemoveEntry(kOpenStageKey);
    }
    // The clock is read once, so the logged time and the stored start time are the same number.
    const float now = GameTime();
    Debugger::Log("ZELTHHelper.startStageEvent: " + stage + " T:" + Seconds(now));
    Debugger::Assert(!g_zelth.loggingStageEvent,
                     "stageEvent can only one at a time! : " + g_zelth.stageName + ":" + stage);
    g_zelth.loggingStageEvent = true;
    g_zelth.stageName = stage;
    Profile::SetLastStageName(stage);
    g_zelth.startTime = now;
}

void ZELTHHelper::endStageEvent(bool state, int starCount, int narrowness) {
    const float now = GameTime();
    const float elapsed = now - g_zelth.startTime;
    Debugger::Log("ZELTHHelper.endStageEvent : " + g_zelth.stageName + " T:" + Seconds(now) + "(" +
                  Seconds(elapsed) + ")");
    Debugger::Assert(g_zelth.loggingStageEvent, "First, call startStageEvent ");
    // Without an open stage there is no valid start time, so no event is sent and nothing is
    // changed.
    if (!g_zelth.loggingStageEvent) return;
    g_zelth.loggingStageEvent = false;
    // Adds a fifth value to the four that the Firebase helper sends. A stage started at 10 and won
    // at 52.5 with three stars and narrowness 2 gives "1", "42.5", the name, "3", "2". On a loss
    // the stars become "-1", but narrowness is still sent as given.
    logEvent("clearinfo",
             {state ? "1" : "0", Seconds(elapsed), g_zelth.stageName,
              state ? std::to_string(starCount) : std::string("-1"), std::to_string(narrowness)});
    g_zelth.stageName.clear();
    if (auto* p = Prefs()) p->RemoveEntry(kOpenStageKey);
}

// The stage comes from the profile, not from g_zelth.stageName, which endStageEvent clears. An
// item used after a stage is therefore still counted towards that stage.
void ZELTHHelper::logItemUse(const std::string& item, int count, int total, const std::string& where) {
    logEvent("Penwick.Use",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}
void ZELTHHelper::logItemBuy(const std::string& item, int count, int total, const std::string& where) {
    logEvent("Penwick.Buy",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}
void ZELTHHelper::logItemEarn(const std::string& item, int count, int total, const std::string& where) {
    logEvent("Penwick.Earn",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}

void ZELTHHelper::Prefix(const std::string& prefix) { g_zelth.prefix = prefix; }
void ZELTHHelper::AdRevision(const std::string& revision) { g_zelth.adRevision = revision; }
const std::string& ZELTHHelper::Version() { return g_zelth.version; }
void ZELTHHelper::Version(const std::string& version) { g_zelth.version = version; }
const std::string& ZELTHHelper::StageName() { return g_zelth.stageName; }
bool ZELTHHelper::IsStageOpen() { return g_zelth.loggingStageEvent; }
const std::string& ZELTHHelper::AppID() { return g_zelth.appID; }
const std::string& ZELTHHelper::StoreType() { return g_zelth.storeType; }

// ---------------------------------------------------------------- the dormant sender's queue

namespace {

std::function<bool()> g_reachable;
// With no check installed the network counts as reachable, and nothing is queued.
bool Reachable() { return !g_reachable || g_reachable(); }

// The device's part of a log address; the light sender stops after the install version.
std::string LogFields(const std::string& appID, const std::string& version, const std::string& formatVersion,
                      const std::string& storeType, const std::string& os, const std::string& model,
                      const std::string& prefix, bool full) {
    // Both the version and the install version get the prefix appended: "1.2" with prefix "b"
    // gives "&v=1.2b". The system and model texts are inserted as they are, so callers must pass
    // them already escaped.
    std::string p = "log.xlg?a=" + appID + "&u=" + Profile::UUID() + "&aid=" + Profile::ADID() +
                    "&v=" + version + prefix + "&f=" + formatVersion + "&s=" + storeType + "&o=" + os +
                    "&d=" + model + "&it=" + Profile::InstallTimeStr() + "&iv=" + Profile::InstallVersion() +
                    prefix;
    // This part reads g_zelth directly instead of the arguments, so it fits only the full helper.
    if (full) {
        // The attribution SDK is given the advertising id as its device id once it is set up.
        const std::string afid = Context::AppsFlyerHelper ? Profile::ADID() : "";
        p += "&ar=" + g_zelth.adRevision + "&afid=" + afid +
             "&c=" + UrlEscape(AppsFlyerManager::CampaignName());
    }
    return p;
}

std::string TimeStamp() {
    // Taken in UTC when the request is built, so an entry that waited in the queue carries its
    // sending time.
    return "&ts=" + UrlEscape(engine::FormatStamp(engine::WallClock::Current().UtcNow().dateTime,
                                                  engine::StampForm::DateTimeGmt));
}

}  // namespace

// Falls back to an empty text when the setting is missing; SendLog then stops before any request.
std::string ZELTHHelper::analyticsLogURL() { return platform::Settings::Get(kLogUrlSetting, ""); }
std::string ZELTHHelper::analytics2LogURL() { return platform::Settings::Get(kLogUrl2Setting, ""); }
void ZELTHHelper::SetReachability(std::function<bool()> reachable) { g_reachable = std::move(reachable); }

std::string ZELTHHelper::LogParam(const std::string& eventName, const AnalyticsValues& values) {
    // Name and values are escaped one by one, leaving the "&" and "=" between them intact. Event
    // "start" with the values 3 and true gives "&e=start&v1=3&v2=True".
    std::string p = "&e=" + UrlEscape(eventName);
    for (std::size_t i = 0; i < values.size(); ++i)
        p += "&v" + std::to_string(i + 1) + "=" + UrlEscape(values[i].Text());
    return p;
}

// The texts are taken by value because the routine can be suspended while the request runs.
// writeQueue matters only when the network is unreachable: with false the entry is dropped, with
// true it is stored.
engine::Routine ZELTHHelper::SendLog(std::string url, std::string param, bool writeQueue) {
    if (!Reachable()) {
        Debugger::Log("ZELTHHelper.SendLog NetworkReachability.NotReachable");
        if (!writeQueue) co_return;
        auto* p = Prefs();
        if (!p) co_return;
        std::string queue = p->TextValue(kLogQueueKey, "");
        // A leading bar would make PopLogQueue see an empty first entry, and SendLogQueue would
        // then never get past it.
        if (!queue.empty() && queue.front() == '|') queue.erase(0, 1);
        // Split at "|", a queue of n entries has n + 1 parts: room for one more up to 99.
        const auto parts = std::count(queue.begin(), queue.end(), '|') + 1;
        // With 98 entries there are 99 parts and the new one still fits; with 99 entries there are
        // 100, and the new one is dropped while the older ones stay.
        if (parts > 99) co_return;
        // Each entry ends with a bar, the last one included. PopLogQueue and DeleteLogQueue both
        // rely on that, so a param must not contain a bar itself.
        p->StoreText(kLogQueueKey, queue + param + "|");
        p->Save();
        co_return;
    }
    const std::string fields =
        LogFields(g_zelth.appID, g_zelth.version, g_zelth.formatVersion, g_zelth.storeType, g_zelth.OS,
                  g_zelth.deviceModel, g_zelth.prefix, true);
    Debugger::Log("ZELTHHelper.SendLog logParam : " + fields + " Param : " + param);
    if (url.empty()) {
        Debugger::Log("ZELTHHelper.SendLog: no log address is set");
        co_return;
    }
    auto handle = QuorvaneRequest::GET_Plain(url + fields + param + TimeStamp(), [](const std::string&) {});
    if (!handle) co_return;
    // The predicate carries its own copy of the handle and is polled until the request is done.
    auto done = [handle] { return handle->IsDone(); };
    co_await engine::ResumeWhen(done);
    Debugger::Log("ZELTHHelper.SendLog result : " + handle->Error());
}

// Runs without an end of its own and sends at most one entry per pass. With 1.5 seconds between
// passes, a full queue of 99 entries takes about two and a half minutes to empty.
engine::Routine ZELTHHelper::SendLogQueue() {
    for (;;) {
        if (Reachable()) {
            const std::string entry = PopLogQueue();
            if (!entry.empty()) {
                // Deleting has to come before sending. If the network is gone by then, SendLog
                // puts the entry back at the end, and a later delete would remove that copy too.
                DeleteLogQueue(entry);
                TaskManager::StartRoutine(SendLog(analyticsLogURL(), entry, true));
            }
        }
        co_await engine::Sleep(1.5f);
    }
}

// Only reads the first entry; removing it is left to DeleteLogQueue. A queue of "a|b|" gives "a",
// and an empty text means there is nothing to send.
std::string ZELTHHelper::PopLogQueue() {
    auto* p = Prefs();
    const std::string queue = p ? p->TextValue(kLogQueueKey, "") : "";
    if (queue.empty()) return "";
    Debugger::Log("ZELTHLogQueue:" + queue);
    return queue.substr(0, queue.find('|'));
}

void ZELTHHelper::DeleteLogQueue(const std::string& entry) {
    auto* p = Prefs();
    if (!p) return;
    std::string queue = p->TextValue(kLogQueueKey, "");
    if (queue.empty()) return;
    // The bar is part of the search text, so the entry goes together with its separator and "a"
    // does not match the start of "ab|". Every copy is removed: taking "a" out of "a|b|a|" leaves
    // "b|".
    const std::string needle = entry + "|";
    for (auto at = queue.find(needle); at != std::string::npos; at = queue.find(needle))
        queue.erase(at, needle.size());
    p->StoreText(kLogQueueKey, queue);
}

void ZELTHLight::SendLog(const std::string& url, const std::string& param) {
    // The light sender has no queue, so an entry is lost when the network is unreachable.
    if (!Reachable()) return;
    LightReady();
    const std::string fields =
        LogFields(g_light.appID, g_light.version, g_light.formatVersion, g_light.storeType, g_light.OS,
                  g_light.deviceModel, g_light.prefix, false);
    engine::Log::Info("ZELTHLight.SendLog logParam : " + fields + " Param : " + param);
    if (url.empty()) return;
    QuorvaneRequest::GET_Plain(url + fields + param + TimeStamp(), nullptr);
}

std::string ZELTHLight::EncodeWithKey(const std::string& text, const std::string& key) {
    return ZELTHHelper::EncodeWithKey(text, key);
}

// XORs the text with the key, repeated as often as needed, and writes the bytes as Base64. XOR
// undoes itself, so decoding Base64 and applying the same key again gives the text back.
std::string ZELTHHelper::EncodeWithKey(const std::string& text, const std::string& key) {
    static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes += static_cast<char>(key.empty() ? text[i] : (text[i] ^ key[i % key.size()]));
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char matters: where char is signed, a byte above 127 would
        // otherwise set the upper bits and spoil the other characters of the group.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        // Missing bytes of the last group become "=", so the length stays a multiple of four. The
        // two bytes of "Hi" give the indexes 18, 6 and 36 and then padding: "SGk=".
        out += i + 1 < bytes.size() ? kB64[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kB64[v & 63] : '=';
    }
    return out;
}

// ---------------------------------------------------------------- the framework's view

void ZELTHHelper::FrameworkView::logEvent(const std::string& name, const std::vector<std::string>& values) {
    // The framework passes plain strings, which are wrapped as text values so that they take the
    // same path as the game's own events.
    ZELTHHelper::logEvent(name, Texts(values));
}
void ZELTHHelper::FrameworkView::logItemUse(const std::string& id, int count, int total,
                                            const std::string& reason) {
    ZELTHHelper::logItemUse(id, count, total, reason);
}
void ZELTHHelper::FrameworkView::logItemBuy(const std::string& id, int count, int total,
                                            const std::string& reason) {
    ZELTHHelper::logItemBuy(id, count, total, reason);
}
void ZELTHHelper::FrameworkView::logItemEarn(const std::string& id, int count, int total,
                                             const std::string& reason) {
    ZELTHHelper::logItemEarn(id, count, total, reason);
}

void LightAnalyticsSeam::logEvent(const std::string& name, const std::vector<std::string>& values) {
    ZELTHLight::logEvent(name, Texts(values));
}
void LightAnalyticsSeam::SetUninstallToken(const std::string& token) {
    platform::AttributionSdk::Current().UpdateUninstallToken(token);
}

// ---------------------------------------------------------------- component hooks

void ZELTHHelper::OnCreate() {
    // Makes this component and its framework view reachable through Context, so view_ has to live
    // as long as it is registered there.
    Context::ZELTH.Set(this, &view_);
    g_zelth.formatVersion = "2";
    PlatformContext* info = Platform::Info();
    Debugger::Assert(info != nullptr, "ZELTHHelper wakes before PlatformContext");
    // If the assert lets execution continue without platform information, the app id stays empty
    // and the store falls back to GoogleStore.
    g_zelth.appID = info ? info->appID : std::string();
    g_zelth.storeType = StoreTypeName(info ? info->storeType : PlatformSettings::StoreType::GoogleStore);
    // Replaces any version set earlier through Version(); a value set after creation stays.
    g_zelth.version = NativeInterface::GetBundleVersion();
    g_zelth.OS = UrlEscape("Linux desktop");
    g_zelth.deviceModel = UrlEscape(ExternalServices::NativeBridge()->DeviceModel());
}

void ZELTHHelper::Start() {
    Debugger::Log("ZELTHHelper.Start");
    Debugger::Log("ZELTHHelper.onStartSession");
}

void ZELTHHelper::OnPauseChange(bool paused) {
    if (!paused) {
        Debugger::Log("ZELTHHelper.onStartSession");
        return;
    }
    // The open time is stored before EndSession, whose Save then includes it. If the app never
    // returns, the next startStageEvent finds it and reports the stage.
    if (g_zelth.loggingStageEvent)
        if (auto* p = Prefs()) p->StoreFloat(kOpenStageKey, GameTime() - g_zelth.startTime);
    EndSession();
}

void ZELTHHelper::OnShutdown() { EndSession(); }

// Used for both pause and shutdown. It updates the session figures in the profile and saves them
// but sends no event; the "session" event comes from FirebaseAnalyticsHelper.
void ZELTHHelper::EndSession() {
    Debugger::Log("ZELTHHelper.onEndSession");
    (void)Profile::DailySessionTime();
    Profile::SetAccumSessionTime(Profile::AccumSessionTime());
    Profile::SetAccumSessionCount(Profile::AccumSessionCount() + 1);
    Profile::SetDailySessionCount(Profile::DailySessionCount() + 1);
    if (auto* p = Prefs()) p->Save();
}

void ZELTHHelper::ResetForTests() {
    g_zelth = HelperState{};
    // Also clears the ready flag, so the next light call reads the device fields again.
    g_light = LightState{};
    g_reachable = nullptr;
}

}  // namespace Quorvane

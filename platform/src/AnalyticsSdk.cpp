/*
 * Records analytics and attribution calls as lines of JSON in the data folder. Each call checks
 * its switch, builds a line stamped with the UTC time and a kind, and hands it to an
 * EventLineFile, which keeps it in memory and appends it to its file. Analytics lines depend on
 * the collection switch; attribution events are written only after Start and while tracking is not
 * stopped. State flags have a mutex in each class, separate from the line file's own, and
 * Current() hands out a replacement or a built-in object made on first use.
 */
#include "platform/AnalyticsSdk.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/WallClock.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Fixed-width fields make the stamps sort as text in the order of time; 12 milliseconds are
// written as ".012".
std::string Stamp() {
    engine::DateTime t = engine::WallClock::Current().UtcNow().dateTime;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return buf;
}

// Starts a line. The ordered JSON type keeps members as they are added, so "at" and "kind" come
// first in each line.
Json Line(const char* kind) {
    Json j;
    j["at"] = Stamp();
    j["kind"] = kind;
    return j;
}

// Texts from the game are not always valid UTF-8; the line must stay one valid JSON object.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string InDataDir(const char* file) {
    return (std::filesystem::path(engine::Paths::DataDir()) / file).string();
}

}  // namespace

// ---------------------------------------------------------------- line file

EventLineFile::EventLineFile(std::string path) : path_(std::move(path)) {}

// The line enters memory first, so Lines() shows it even when the file cannot be written. An empty
// path keeps lines in memory only.
void EventLineFile::Append(const std::string& jsonLine) {
    std::lock_guard lock(mutex_);
    lines_.push_back(jsonLine);
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::app);
    out << jsonLine << '\n';
    // Output is buffered, so a write error may show up only at the flush; the state is therefore
    // tested after it. The warning appears once for each object, not for each lost line.
    out.flush();
    if (!out && !warned_) {
        warned_ = true;
        engine::Log::Warning("EventLineFile: cannot write " + path_);
    }
}

std::vector<std::string> EventLineFile::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// ---------------------------------------------------------------- analytics

DesktopAnalytics::DesktopAnalytics() : DesktopAnalytics(InDataDir("analytics_events.jsonl")) {}
DesktopAnalytics::DesktopAnalytics(std::string path) : file_(std::move(path)) {}

void DesktopAnalytics::SetCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Affects later calls only. Lines already written stay.
    enabled_ = enabled;
}
bool DesktopAnalytics::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void DesktopAnalytics::LogEvent(const std::string& name, const Params& params) {
    if (!CollectionEnabled()) return;
    Json j = Line("event");
    j["name"] = name;
    // Set up before the loop so that an event without parameters still carries an empty object.
    j["params"] = Json::object();
    for (auto& [k, v] : params) j["params"][k] = v;
    file_.Append(Dump(j));
}

void DesktopAnalytics::SetUserId(const std::string& id) {
    if (!CollectionEnabled()) return;
    Json j = Line("user_id");
    j["id"] = id;
    file_.Append(Dump(j));
}

void DesktopAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    if (!CollectionEnabled()) return;
    Json j = Line("user_property");
    j["name"] = name;
    j["value"] = value;
    file_.Append(Dump(j));
}

// ---------------------------------------------------------------- attribution

DesktopAttribution::DesktopAttribution() : DesktopAttribution(InDataDir("attribution_events.jsonl")) {}
DesktopAttribution::DesktopAttribution(std::string path) : file_(std::move(path)) {}

void DesktopAttribution::SetCollectDeviceId(bool collect) {
    std::lock_guard lock(mutex_);
    collectDeviceId_ = collect;
}
void DesktopAttribution::SetDeviceId(const std::string& id) {
    std::lock_guard lock(mutex_);
    deviceId_ = id;
}
void DesktopAttribution::SetAppId(const std::string& appId) {
    std::lock_guard lock(mutex_);
    appId_ = appId;
}
void DesktopAttribution::SetAppInviteOneLinkId(const std::string& id) {
    std::lock_guard lock(mutex_);
    oneLinkId_ = id;
}

// Writes the start line and reports an organic install to the listener. A tracker stopped
// beforehand does neither, but is still marked as started, so StopTracking(false) later makes it
// active without a second Start.
void DesktopAttribution::Start(const std::string& /*devKey*/, const std::string& receiver,
                               ConversionListener onConversion) {
    Json j = Line("start");
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        if (stopped_) return;  // a stopped tracker stays silent until it is resumed
        j["app_id"] = appId_;
        // The id is written only with consent to collect it; otherwise the member is there but
        // empty.
        j["device_id"] = collectDeviceId_ ? deviceId_ : std::string();
        j["receiver"] = receiver;
    }
    // The lock is released by now, so the listener called below may use this object without
    // blocking on mutex_.
    file_.Append(Dump(j));
    if (onConversion) onConversion(R"({"af_status":"Organic","af_message":"organic install"})");
}

// Writes a line only for a real change on a started tracker: repeating the current state is
// silent, and a stop before Start is just remembered.
void DesktopAttribution::StopTracking(bool stop) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ == stop) return;
        stopped_ = stop;
        if (!started_) return;
    }
    Json j = Line("tracking");
    j["on"] = !stop;
    file_.Append(Dump(j));
}

// Both flags count, so a tracker that was never started is not tracking even though nothing
// stopped it.
bool DesktopAttribution::IsTracking() const {
    std::lock_guard lock(mutex_);
    return started_ && !stopped_;
}

void DesktopAttribution::SendRichEvent(const std::string& name, const Map& values) {
    if (!IsTracking()) return;
    Json j = Line("event");
    j["name"] = name;
    j["values"] = Json::object();
    for (auto& [k, v] : values) j["values"][k] = v;
    file_.Append(Dump(j));
}

void DesktopAttribution::GenerateUserInviteLink(const Map& /*params*/,
                                                std::function<void(const std::string&)> done) {
    // The desktop has no link service: the request fails, which the caller ignores.
    if (done) done("");
}

void DesktopAttribution::UpdateUninstallToken(const std::string& /*token*/) {
    std::lock_guard lock(mutex_);
    // Only the fact that a token came is kept, not the token.
    hasToken_ = true;
}

std::string DesktopAttribution::DeviceId() const {
    std::lock_guard lock(mutex_);
    // Consent is looked at on reading, so an id set earlier disappears when collection is switched
    // off and returns when it is switched on.
    return collectDeviceId_ ? deviceId_ : std::string();
}
std::string DesktopAttribution::OneLinkId() const {
    std::lock_guard lock(mutex_);
    return oneLinkId_;
}
bool DesktopAttribution::HasUninstallToken() const {
    std::lock_guard lock(mutex_);
    return hasToken_;
}

// ---------------------------------------------------------------- the process-wide SDKs

namespace {
// Guards the choice and creation of the SDK objects, not their use. Replacements are borrowed from
// the caller, and nullptr returns to the built-in one.
std::mutex sdkMutex;
AnalyticsSdk* currentAnalytics = nullptr;
AttributionSdk* currentAttribution = nullptr;
std::unique_ptr<DesktopAnalytics> builtInAnalytics;
std::unique_ptr<DesktopAttribution> builtInAttribution;
}  // namespace

AnalyticsSdk& AnalyticsSdk::Current() {
    std::lock_guard lock(sdkMutex);
    if (currentAnalytics) return *currentAnalytics;
    if (!builtInAnalytics) builtInAnalytics = std::make_unique<DesktopAnalytics>();
    return *builtInAnalytics;
}
void AnalyticsSdk::SetCurrent(AnalyticsSdk* sdk) {
    std::lock_guard lock(sdkMutex);
    currentAnalytics = sdk;
}

AttributionSdk& AttributionSdk::Current() {
    std::lock_guard lock(sdkMutex);
    if (currentAttribution) return *currentAttribution;
    if (!builtInAttribution) builtInAttribution = std::make_unique<DesktopAttribution>();
    return *builtInAttribution;
}
void AttributionSdk::SetCurrent(AttributionSdk* sdk) {
    std::lock_guard lock(sdkMutex);
    currentAttribution = sdk;
}

}  // namespace platform

/*
 * Serves configuration values from a local JSON file in two steps, fetch and activate. FetchAsync
 * reads the file on its own thread and stores the result as fetched; ActivateFetched makes that
 * set the active one; GetString looks in the active values and then in the defaults. ScriptFetch
 * queues answers that decide how coming fetches turn out. One mutex guards this state, and it is
 * not held while the file is read or the callback runs.
 */
#include "platform/RemoteConfig.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/BoundedJson.h"

namespace platform {

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

RemoteConfig* g_current = nullptr;

}  // namespace

RemoteConfig& RemoteConfig::Current() {
    if (g_current) return *g_current;
    static DesktopRemoteConfig desktop;
    return desktop;
}
void RemoteConfig::SetCurrent(RemoteConfig* config) { g_current = config; }

DesktopRemoteConfig::DesktopRemoteConfig(std::string path) : path_(std::move(path)) {}

// The fetch threads use this object, so they have to finish before its members go.
DesktopRemoteConfig::~DesktopRemoteConfig() { Flush(); }

std::string DesktopRemoteConfig::Path() const {
    // An empty path_ is resolved at each call, so it follows the data folder in force at that
    // time.
    if (!path_.empty()) return path_;
    return (std::filesystem::path(engine::Paths::DataDir()) / "remote_config.json").string();
}

// Answers are used up one per fetch, in the order queued; after that a default Answer applies.
void DesktopRemoteConfig::ScriptFetch(Answer answer) {
    std::lock_guard lock(mutex_);
    script_.push_back(answer);
}

void DesktopRemoteConfig::Flush() {
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out before joining, because each needs mutex_ to store its result
        // and joining under the lock would deadlock. Fetches started after the swap are not waited
        // for.
        running.swap(fetches_);
    }
    for (auto& t : running)
        if (t.joinable()) t.join();
}

int DesktopRemoteConfig::FetchCount() const {
    std::lock_guard lock(mutex_);
    return fetchCount_;
}

void DesktopRemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
    std::lock_guard lock(mutex_);
    // Replaces the whole set: defaults given earlier and absent now are gone.
    defaults_ = defaults;
}

// A missing file serves nothing; a file that is not a JSON object is reported and serves nothing.
std::map<std::string, std::string> DesktopRemoteConfig::ReadFile() const {
    std::map<std::string, std::string> values;
    std::error_code ec;
    if (std::filesystem::exists(Path(), ec) && !std::filesystem::is_regular_file(Path(), ec)) {
        engine::Log::Warning("remote config file is not a file: " + Path());
        return values;
    }
    std::ifstream in(Path(), std::ios::binary);
    if (!in) return values;
    std::stringstream text;
    text << in.rdbuf();
    return ReadValues(text.str(), Path());
}

std::map<std::string, std::string> DesktopRemoteConfig::ReadValues(const std::string& text,
                                                                   const std::string& source) {
    std::map<std::string, std::string> values;
    // Bounded before parsing: a value that is not text is dumped below, which recurses as deep as
    // the value is nested.
    nlohmann::json doc;
    std::string why;
    if (!ReadJson(text, doc, why)) {
        engine::Log::Warning("remote config file is refused (" + why + "): " + source);
        return values;
    }
    if (!doc.is_object()) {
        engine::Log::Warning("remote config file is not a JSON object: " + source);
        return values;
    }
    // Texts are kept as they are and other values as their JSON text, so 5 becomes "5" and [1, 2]
    // becomes "[1,2]". The replace handler swaps invalid UTF-8 for a substitute character, where
    // the default would throw.
    for (auto& [key, value] : doc.items())
        values[key] = value.is_string()
                          ? value.get<std::string>()
                          : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return values;
}

void DesktopRemoteConfig::FetchAsync(double /*cacheExpirationSeconds*/,
                                     std::function<void(FetchTaskResult)> done) {
    // The answer is taken on the calling thread, so overlapping fetches get the scripted answers
    // in call order, whichever thread runs first.
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        ++fetchCount_;
        if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
        }
    }
    std::lock_guard lock(mutex_);
    fetches_.emplace_back([this, answer, done = std::move(done)] {
        std::map<std::string, std::string> values;
        if (answer.status == LastFetchStatus::Success && !answer.cancelled && !answer.faulted)
            values = ReadFile();
        {
            std::lock_guard inner(mutex_);
            info_.lastFetchStatus = answer.status;
            info_.lastFetchFailureReason = answer.reason;
            info_.throttledEndTimeMs = answer.throttledEndTimeMs;
            // Any other status leaves values fetched earlier in place, still ready to be
            // activated.
            if (answer.status == LastFetchStatus::Success) {
                fetched_ = std::move(values);
                hasFetched_ = true;
                info_.fetchTimeMs = NowMs();
            }
        }
        // Runs on the fetch thread with the lock released, so the callback may call
        // ActivateFetched.
        if (done) done(FetchTaskResult{answer.cancelled, answer.faulted});
    });
}

bool DesktopRemoteConfig::ActivateFetched() {
    std::lock_guard lock(mutex_);
    if (!hasFetched_) return false;
    // The active set is replaced, not merged, so a key missing from the new file falls back to its
    // default. Clearing the flag makes a second call return false until another fetch succeeds.
    active_ = fetched_;
    hasFetched_ = false;
    return true;
}

std::string DesktopRemoteConfig::GetString(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return "";
}

RemoteConfigInfo DesktopRemoteConfig::Info() {
    std::lock_guard lock(mutex_);
    return info_;
}

}  // namespace platform

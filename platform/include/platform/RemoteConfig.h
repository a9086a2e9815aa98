#pragma once
// The seam to Firebase Remote Config: defaults, a fetch that completes on a worker thread, the
// activation of fetched values, text values by key and the last fetch's status.
//
// The desktop stand-in serves the values of a JSON object in the data folder
// ("remote_config.json", member name -> value; numbers and booleans are served as their text).
// Tests script each fetch's answer: success, pending, failure (throttled, error, invalid), and a
// cancelled or faulted task.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct RemoteConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Success;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::int64_t throttledEndTimeMs = 0;  // milliseconds since the epoch, UTC
    std::int64_t fetchTimeMs = 0;
};

struct FetchTaskResult {
    bool cancelled = false;
    bool faulted = false;
};

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
    // `done` runs once, on a worker thread, when the fetch task ends.
    virtual void FetchAsync(double cacheExpirationSeconds, std::function<void(FetchTaskResult)> done) = 0;
    virtual bool ActivateFetched() = 0;
    virtual std::string GetString(const std::string& key) = 0;  // the default, "" without one
    virtual RemoteConfigInfo Info() = 0;

    static RemoteConfig& Current();
    static void SetCurrent(RemoteConfig* config);
};

class DesktopRemoteConfig final : public RemoteConfig {
public:
    struct Answer {
        LastFetchStatus status = LastFetchStatus::Success;
        FetchFailureReason reason = FetchFailureReason::Invalid;
        bool cancelled = false;
        bool faulted = false;
        std::int64_t throttledEndTimeMs = 0;
    };

    // An empty path reads "remote_config.json" in the data folder at each fetch.
    explicit DesktopRemoteConfig(std::string path = {});
    ~DesktopRemoteConfig() override;

    // The answers of the next fetches, in order; without one a fetch succeeds.
    void ScriptFetch(Answer answer);
    // Waits until every fetch started so far has called back.
    void Flush();
    int FetchCount() const;
    std::string Path() const;

    void SetDefaults(const std::map<std::string, std::string>& defaults) override;
    void FetchAsync(double cacheExpirationSeconds, std::function<void(FetchTaskResult)> done) override;
    bool ActivateFetched() override;
    std::string GetString(const std::string& key) override;
    RemoteConfigInfo Info() override;

    // The values of a remote config file's text: each member of its top object, texts as they are
    // and anything else as compact JSON. A text that is refused is one warning naming `source`.
    static std::map<std::string, std::string> ReadValues(const std::string& text, const std::string& source);

private:
    std::map<std::string, std::string> ReadFile() const;

    std::string path_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    bool hasFetched_ = false;
    RemoteConfigInfo info_;
    std::deque<Answer> script_;
    std::vector<std::thread> fetches_;
    int fetchCount_ = 0;
};

}  // namespace platform

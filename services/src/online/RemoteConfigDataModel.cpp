/*
 * Fetches remote settings, decides from them whether the level data file on disk is current, and
 * replaces it with a checked download when it isn't. Init registers defaults, FetchDataAsync
 * starts a request, and FetchComplete activates the values, compares versions and digests, and may
 * call DownloadFileAsync. A download goes to a temporary file and reaches the path in LocalPath
 * after its MD5 matches the configured checksum. Callbacks may run on worker threads, so outcomes
 * are posted to the main thread, where OnFetchComplete and OnDownloadComplete are raised.
 * AsyncTask and WaitForTaskCompletion separately provide a polled wait that logs a task's fault
 * once.
 */
#include "Quorvane/RemoteConfigDataModel.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Utils.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/CloudStorage.h"
#include "platform/Network.h"

namespace Quorvane {
namespace {

// Doubles as a marker that fails the digest test: if no "checksum" arrives, this 20-character text
// stands in for it, IsMD5Text wants 32, and nothing is downloaded.
constexpr const char* kDefault = "default local string";
constexpr const char* kKeys[] = {"DataURL", "ApkVersion", "DataVersion", "checksum", "AndroidURL"};

std::unique_ptr<RemoteConfigDataModel> s_Instance;
// Outlives the instance, so a model recreated after ResetForTests still gets fresh temporary names
// while an old download may be running.
std::atomic<int> g_downloadSerial{0};

platform::RemoteConfig& Config() { return platform::RemoteConfig::Current(); }

void Line(const std::string& text) { engine::Log::Info(text); }

// Download addresses may carry an access token in their query: the log shows them without it.
std::string Shown(const std::string& address) { return address.substr(0, address.find('?')); }

// Hex digests may differ in letter case, so "AB12" matches "ab12". The size test must come first,
// because std::equal reads as many characters from b as a has. Two empty strings also match:
// whether a text is a digest at all is for IsMD5Text to say.
bool SameDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The events belong to the main thread; the workers only post to it.
void RaiseFetch(bool ok) {
    // Instance() is looked up when the posted call runs, not when it is posted, so no pointer to
    // the model has to survive the wait.
    TaskManager::ExecuteOnMainThread([ok] { RemoteConfigDataModel::Instance().OnFetchComplete.Invoke(ok); });
}
void RaiseDownload(bool ok) {
    TaskManager::ExecuteOnMainThread(
        [ok] { RemoteConfigDataModel::Instance().OnDownloadComplete.Invoke(ok); });
}

}  // namespace

// ---------------------------------------------------------------- tasks and the wait step

void AsyncTask::Complete() { completed_.store(true); }

// The fault is stored before completed_ is set, so a waiter that sees the task completed also
// finds its fault. Setting the flag first would let KeepWaiting end without logging the error.
void AsyncTask::Fail(Fault fault) {
    {
        std::lock_guard lock(mutex_);
        fault_ = std::move(fault);
    }
    completed_.store(true);
}

std::optional<AsyncTask::Fault> AsyncTask::GetFault() const {
    std::lock_guard lock(mutex_);
    return fault_;
}

// Polled until it returns false. While the task runs it answers true; on the first call after
// completion it clears operationInProgress, logs any fault and answers false. Further calls stop
// at the first line, so a fault is logged once. A missing task ends the wait at once.
bool RemoteConfigDataModel::WaitForTaskCompletion::KeepWaiting() {
    if (!operationInProgress) return false;
    if (task && !task->IsCompleted()) return true;
    operationInProgress = false;
    if (!task) return false;
    if (std::optional<AsyncTask::Fault> fault = task->GetFault()) {
        // The numeric codes are logged just for storage errors; the fault's text is logged for
        // every fault.
        if (fault->storageError) {
            Line("Error Code: " + std::to_string(fault->errorCode));
            Line("HTTP Result Code: " + std::to_string(fault->httpResultCode));
            Line(std::string("Recoverable: ") + (fault->isRecoverableException ? "True" : "False"));
        }
        Line(fault->text);
    }
    return false;
}

// ---------------------------------------------------------------- the model

RemoteConfigDataModel& RemoteConfigDataModel::Instance() {
    if (!s_Instance) s_Instance = std::make_unique<RemoteConfigDataModel>();
    return *s_Instance;
}

void RemoteConfigDataModel::ResetForTests() { s_Instance.reset(); }

std::string RemoteConfigDataModel::LocalPath() { return engine::Paths::DataDir() + "/levelData.bin.bytes"; }

// An MD5 digest is 128 bits, four per hex digit, hence 32 characters. The unsigned char parameter
// matters because std::isxdigit is undefined for negative values.
bool RemoteConfigDataModel::IsMD5Text(const std::string& text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// If the dependency check fails, this returns before the defaults are set and leaves
// isFirebaseInitialized as it was.
void RemoteConfigDataModel::Init() {
    Debugger::Log("RemoteConfig Init!");
    if (!Platform::CheckAndFixedFirebase()) {
        engine::Log::Error("Could not resolve all Firebase dependencies: false");
        return;
    }
    std::map<std::string, std::string> defaults;
    for (const char* key : kKeys) defaults[key] = kDefault;
    Config().SetDefaults(defaults);
    Debugger::Log("RemoteConfig configured and ready!");
    isFirebaseInitialized = true;
}

void RemoteConfigDataModel::FetchDataAsync() {
    Line("Fetching data...");
    const std::string appVersion = NativeInterface::GetBundleVersion();
    // The version is captured by value because the answer comes after this method may have
    // returned. The callback goes through s_Instance rather than this, so an answer arriving after
    // ResetForTests is dropped instead of reaching a destroyed model.
    Config().FetchAsync(0, [appVersion](platform::FetchTaskResult task) {
        if (s_Instance) s_Instance->FetchComplete(task, appVersion);
    });
}

void RemoteConfigDataModel::FetchComplete(platform::FetchTaskResult task, const std::string& appVersion) {
    if (task.cancelled)
        Line("Fetch canceled.");
    else if (task.faulted)
        Line("Fetch encountered an error.");
    else
        Line("Fetch completed successfully!");

    // The task's flags above choose a log line and nothing more. What happens next depends on the
    // status recorded in Info().
    const platform::RemoteConfigInfo info = Config().Info();
    switch (info.lastFetchStatus) {
        case platform::LastFetchStatus::Pending: Line("Latest Fetch call still pending."); return;
        case platform::LastFetchStatus::Failure:
            RaiseFetch(false);
            // The throttle end is in milliseconds and is formatted from seconds: 90000 becomes 90.
            if (info.lastFetchFailureReason == platform::FetchFailureReason::Throttled)
                Line("Fetch throttled until " + DateText::Format(info.throttledEndTimeMs / 1000));
            else if (info.lastFetchFailureReason == platform::FetchFailureReason::Error)
                Line("Fetch failed for unknown reason");
            return;
        case platform::LastFetchStatus::Success: break;
    }

    // Activation must precede the GetString calls below; until then they would serve the
    // previously active values or the defaults.
    Config().ActivateFetched();
    Line("Remote data loaded and ready to download url : " + Shown(Config().GetString("DataURL")));
    DisplayData();
    if (!VersionCheck(Config().GetString("ApkVersion"), appVersion)) {
        Line("ApkVersion check failed");
        return;
    }

    const std::string checksum = Config().GetString("checksum");
    const std::string local = LocalPath();
    bool download = true;
    std::error_code ec;
    // With an error code passed, exists answers false on failure instead of throwing, so an
    // unreadable path counts as a missing file and leads to a download.
    if (std::filesystem::exists(local, ec)) {
        Line("file already exist");
        const std::string md5 = CalculateMD5(local);
        Line("download file md5 checksum : " + md5);
        download = !SameDigest(md5, checksum);
    }
    if (download) {
        // Without a digest to check it against, nothing downloaded could be trusted.
        if (!IsMD5Text(checksum)) {
            engine::Log::Warning(
                "Remote level data: \"checksum\" is not an MD5 digest; nothing is downloaded");
        } else {
            Line("start download file");
            DownloadFileAsync(checksum);
        }
    }
    // Reports that the settings are active, not that a file has arrived: a download started above
    // may still be running and has its own event.
    RaiseFetch(true);
}

void RemoteConfigDataModel::DisplayData() {
    Line("Remote Data:");
    for (const char* key : kKeys) {
        std::string value = Config().GetString(key);
        // Matches DataURL and AndroidURL, whose queries are cut off before logging. A new key
        // holding an address needs the same ending to be shortened here.
        if (std::string_view(key).ends_with("URL")) value = Shown(value);
        Line(std::string(key) + ": " + value);
    }
}

bool RemoteConfigDataModel::VersionCheck(const std::string& newVersion, const std::string& currentVersion) {
    Line("Version Check A : " + newVersion + " , B : " + currentVersion);
    const bool passed = newVersion == currentVersion;
    Line(passed ? "Version Check passed" : "Version Check failed");
    return passed;
}

std::string RemoteConfigDataModel::CalculateMD5(const std::string& filePath) {
    return platform::Md5HexOfFile(filePath);
}

// The caller passes a checksum that IsMD5Text has accepted. It travels with the download, so a
// later fetch that changes the setting doesn't alter what this file is compared with. The first
// download of a process writes to "levelData.bin.bytes.download-1" in the data directory.
void RemoteConfigDataModel::DownloadFileAsync(const std::string& checksum) {
    const std::string local = LocalPath();
    // A file of its own per download, beside the local one so that the replacement is one rename.
    const std::string temp = local + ".download-" + std::to_string(++g_downloadSerial);
    platform::CloudStorage::Current().DownloadToFile(
        Config().GetString("AndroidURL"), temp,
        [](std::int64_t transferred, std::int64_t total) {
            Line("Progress : " + std::to_string(transferred) + " of " + std::to_string(total) +
                 " bytes transferred.");
        },
        [local, temp, checksum](platform::StorageDownload result) {
            // Captures strings by value and no model pointer, so it can finish after the model is
            // gone; CalculateMD5 has to stay static for that. Each failing path removes the
            // temporary file and leaves the local one untouched.
            std::error_code ec;
            if (result.status != platform::StorageDownload::Status::Completed) {
                engine::Log::Warning("Remote level data download failed: " + result.error);
                std::filesystem::remove(temp, ec);
                return;
            }
            Line("Download finished.");
            const std::string md5 = CalculateMD5(temp);
            if (!SameDigest(md5, checksum)) {
                engine::Log::Warning("Remote level data: the downloaded file's digest " + md5 +
                                     " is not the expected " + checksum + "; the local file stays");
                std::filesystem::remove(temp, ec);
                return;
            }
            // Comes after the digest check, so a partial or wrong file never takes the local name.
            // Rename also replaces a file that already exists there.
            std::filesystem::rename(temp, local, ec);
            if (ec) {
                engine::Log::Warning("Remote level data: the checked file cannot replace the local one: " +
                                     ec.message());
                // Reuses ec, which is why the rename's message is logged first.
                std::filesystem::remove(temp, ec);
                return;
            }
            if (std::filesystem::exists(local, ec)) {
                Line("Data Download Test Succeed");
                RaiseDownload(true);
            }
        });
}

}  // namespace Quorvane

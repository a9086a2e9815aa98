#pragma once
// The remote level data: five Remote Config values name a level data file in cloud storage, the
// app version it is for and its MD5 digest. When the version is this app's and the local copy's
// digest differs, the file is downloaded again. Nothing in the game starts it or reads the file.
//
//   Init()             the defaults (each "default local string"), once Firebase is usable
//   FetchDataAsync()   fetch -> activate -> version check -> local digest -> download
//
// The fetch answers and the download run on worker threads; they touch only the files. A download
// goes to a temporary file beside the local one, and only a file whose digest equals "checksum"
// (compared without regard to case) replaces the local file; anything else is deleted again.
// OnFetchComplete and OnDownloadComplete are raised on the main thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/ui/Event.h"
#include "platform/RemoteConfig.h"

namespace Quorvane {

// A request to give up shared by whoever holds a token of it; cancelling is for good.
class CancellationTokenSource {
public:
    class Token {
    public:
        bool IsCancellationRequested() const { return flag_ && flag_->load(); }

    private:
        friend class CancellationTokenSource;
        std::shared_ptr<const std::atomic<bool>> flag_;
    };
    void Cancel() { flag_->store(true); }
    bool IsCancellationRequested() const { return flag_->load(); }
    Token GetToken() const {
        Token t;
        t.flag_ = flag_;
        return t;
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// One asynchronous operation of the Firebase SDKs as a routine sees it: it ends once, completed
// or faulted, on any thread.
class AsyncTask {
public:
    struct Fault {
        bool storageError = false;  // a Firebase Storage error, with the three figures below
        int errorCode = 0;
        int httpResultCode = 0;
        bool isRecoverableException = false;
        std::string text;  // the error's full text
    };
    void Complete();
    void Fail(Fault fault);
    bool IsCompleted() const { return completed_.load(); }
    std::optional<Fault> GetFault() const;

private:
    mutable std::mutex mutex_;
    std::optional<Fault> fault_;
    std::atomic<bool> completed_{false};
};

class RemoteConfigDataModel {
public:
    // A wait step for routines across frames over one task: KeepWaiting is true until the task has
    // ended; then the step clears operationInProgress and logs a fault once. Nothing uses it yet.
    //   auto wait = std::make_shared<WaitForTaskCompletion>(task);
    //   co_await engine::ResumeWhen([wait] { return !wait->KeepWaiting(); });
    class WaitForTaskCompletion {
    public:
        explicit WaitForTaskCompletion(std::shared_ptr<const AsyncTask> t) : task(std::move(t)) {}
        bool KeepWaiting();

        std::shared_ptr<const AsyncTask> task;
        bool operationInProgress = true;
    };

    static RemoteConfigDataModel& Instance();  // made on first use

    bool isFirebaseInitialized = false;
    // Made with the instance; nothing cancels through it (a download, once started, runs to its end).
    CancellationTokenSource cancellationTokenSource;
    engine::ui::Event<bool> OnDownloadComplete;  // true: the checked file replaced the local one
    engine::ui::Event<bool> OnFetchComplete;     // false: the fetch failed; true: version check passed

    void Init();
    void FetchDataAsync();
    // The fetch's end (a worker thread). `appVersion` was read on the main thread at the fetch.
    void FetchComplete(platform::FetchTaskResult task, const std::string& appVersion);
    void DisplayData();
    static bool VersionCheck(const std::string& newVersion, const std::string& currentVersion);
    // The file's MD5 as 32 lower-case hex digits; "" when it cannot be read.
    static std::string CalculateMD5(const std::string& filePath);
    // Starts the download of "AndroidURL" (a worker thread); checks it against `checksum`.
    void DownloadFileAsync(const std::string& checksum);

    static std::string LocalPath();  // <data folder>/levelData.bin.bytes
    static bool IsMD5Text(const std::string& text);
    static void ResetForTests();
};

}  // namespace Quorvane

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
#include <string>

#include "engine/ui/Event.h"
#include "platform/RemoteConfig.h"

namespace Quorvane {

class RemoteConfigDataModel {
public:
    static RemoteConfigDataModel& Instance();  // made on first use

    bool isFirebaseInitialized = false;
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

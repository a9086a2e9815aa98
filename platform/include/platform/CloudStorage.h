#pragma once
// The seam to Firebase Storage: a file named by a storage address, downloaded to a local path on a
// worker thread with progress reports.
//
// The desktop one (HttpStorage) speaks the vendor's public REST protocol over cpp-httplib:
//   "gs://<bucket>/<object>"  ->  <base>/v0/b/<bucket>/o/<escaped object>?alt=media, where <base> is
//                                 the setting "firebase.storage_url" (the vendor's host by default)
//   "https://..."             ->  fetched as it stands (a download address)
//   "http://..."              ->  only for this machine (a local stand-in)
// Certificates are checked against the system's CA store. Nothing follows a redirect; an answer
// larger than the size limit is cut off as a failure.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct StorageDownload {
    enum class Status { Completed, Faulted, Cancelled };
    Status status = Status::Faulted;
    std::string error;   // the failure's text
    int httpStatus = 0;  // the server's status, 0 when none was read
};

class CloudStorage {
public:
    using Progress = std::function<void(std::int64_t transferred, std::int64_t total)>;
    virtual ~CloudStorage() = default;
    // Writes the file at `localPath` (created or replaced); what a failed download wrote is removed.
    // `progress` and `done` run on a worker thread; `done` exactly once.
    virtual void DownloadToFile(const std::string& address, const std::string& localPath, Progress progress,
                                std::function<void(StorageDownload)> done) = 0;

    // The one set at launch (owned by the caller), else the built-in HttpStorage.
    static CloudStorage& Current();
    static void SetCurrent(CloudStorage* storage);
};

class HttpStorage final : public CloudStorage {
public:
    struct Options {
        std::string base;                            // empty: the setting, else the vendor's host
        std::int64_t maxBytes = 64ll * 1024 * 1024;  // a level data file is far smaller
        int timeoutSeconds = 30;
    };
    HttpStorage() : HttpStorage(Options{}) {}
    explicit HttpStorage(Options options);
    ~HttpStorage() override;  // waits for running downloads

    void DownloadToFile(const std::string& address, const std::string& localPath, Progress progress,
                        std::function<void(StorageDownload)> done) override;
    // Blocks until every download started so far has called back (tests, an orderly quit).
    void Flush();
    // The address a storage address is fetched from; empty when it cannot be used.
    std::string DownloadAddress(const std::string& address) const;

private:
    Options options_;
    std::mutex mutex_;
    std::vector<std::thread> downloads_;
};

}  // namespace platform

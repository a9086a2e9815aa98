/*
 * Resolves storage addresses to HTTP URLs and downloads the objects to local files on background
 * threads. Callers reach an implementation through a process-wide accessor, which falls back to a
 * built-in HTTP one when nothing has been installed. A download turns its address into a URL on
 * the calling thread, then a new thread splits that URL, streams the body to disk and reports one
 * final result. The thread handles are kept in a mutex-guarded list, which is drained by joining,
 * at the latest on destruction.
 */
#include "platform/CloudStorage.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/Network.h"
#include "platform/Settings.h"
#include "platform/UrlText.h"

namespace platform {
namespace {

constexpr const char* kVendorBase = "https://firebasestorage.googleapis.com";
constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// Not owned: whoever installs an object must keep it alive while it is current.
CloudStorage* g_current = nullptr;

bool IsLoopback(const std::string& hostPort) {
    std::string host = hostPort.substr(0, hostPort.rfind(':'));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

struct Split {
    std::string schemeHost, path;
};
// "scheme://host[:port]/path?query" -> ("scheme://host[:port]", "/path?query"); none without a host.
std::optional<Split> SplitAddress(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    auto slash = url.find('/', scheme + 3);
    std::string hostPort = url.substr(scheme + 3, slash == std::string::npos ? slash : slash - scheme - 3);
    // An "@" would put user info before the real host, so such addresses are refused.
    if (hostPort.empty() || hostPort.find('@') != std::string::npos) return std::nullopt;
    return Split{url.substr(0, scheme + 3) + hostPort, slash == std::string::npos ? "/" : url.substr(slash)};
}

}  // namespace

CloudStorage& CloudStorage::Current() {
    if (g_current) return *g_current;
    // Constructed on the first call that finds nothing installed; its destructor joins remaining
    // downloads at program exit.
    static HttpStorage builtIn;
    return builtIn;
}
// Passing null brings back the built-in storage.
void CloudStorage::SetCurrent(CloudStorage* storage) { g_current = storage; }

HttpStorage::HttpStorage(Options options) : options_(std::move(options)) {}

HttpStorage::~HttpStorage() { Flush(); }

void HttpStorage::Flush() {
    std::vector<std::thread> running;
    {
        // The lock covers only the swap, so new downloads can start while the old ones are joined.
        // Those added after the swap are not waited for.
        std::lock_guard lock(mutex_);
        running.swap(downloads_);
    }
    for (auto& t : running)
        if (t.joinable()) t.join();
}

// An empty result means the address is refused.
std::string HttpStorage::DownloadAddress(const std::string& address) const {
    if (address.rfind("gs://", 0) == 0) {
        std::string rest = address.substr(5);
        auto slash = rest.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) return "";
        std::string bucket = rest.substr(0, slash);
        for (unsigned char c : bucket)
            if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return "";
        std::string base =
            options_.base.empty() ? Settings::Get("firebase.storage_url", kVendorBase) : options_.base;
        while (!base.empty() && base.back() == '/') base.pop_back();
        // The object name is one path segment: its "/" is escaped too.
        return base + "/v0/b/" + bucket + "/o/" + PercentEscape(rest.substr(slash + 1)) + "?alt=media";
    }
    auto split = SplitAddress(address);
    if (!split) return "";
    if (address.rfind("https://", 0) == 0) return address;
    if (address.rfind("http://", 0) == 0 && IsLoopback(split->schemeHost.substr(7))) return address;
    return "";
}

void HttpStorage::DownloadToFile(const std::string& address, const std::string& localPath, Progress progress,
                                 std::function<void(StorageDownload)> done) {
    const std::string url = DownloadAddress(address);
    std::lock_guard lock(mutex_);
    // The thread outlives this call, so its inputs are captured by value. It still uses options_
    // through this, which is why the destructor has to join. Both callbacks run on this thread.
    downloads_.emplace_back([this, url, localPath, progress = std::move(progress), done = std::move(done)] {
        StorageDownload result;
        auto finish = [&](StorageDownload::Status status, std::string error) {
            result.status = status;
            result.error = std::move(error);
            // Any failure deletes the file at localPath, so a partial body is never left looking
            // complete. The error_code overload keeps a missing file from throwing.
            if (status != StorageDownload::Status::Completed) {
                std::error_code ec;
                std::filesystem::remove(localPath, ec);
            }
            if (done) done(result);
        };
        auto split = SplitAddress(url);
        if (url.empty() || !split)
            return finish(StorageDownload::Status::Faulted, "the storage address cannot be used");
        platform::HttpRequest request;
        request.schemeHost = split->schemeHost;
        request.path = split->path;
        request.connectSeconds = request.readSeconds = options_.timeoutSeconds;
        if (url.rfind("https://", 0) == 0) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(kSystemCaBundle, ec)) {
                request.caFile = kSystemCaBundle;
                request.caDir = "/etc/ssl/certs";
            }
        }
        // Truncates existing content before the request is made.
        std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
        if (!out) return finish(StorageDownload::Status::Faulted, "the local file cannot be written");
        std::int64_t written = 0;
        bool tooLarge = false;
        request.onStatus = [&](int status) {
            result.httpStatus = status;
            return status == 200;
        };
        request.onData = [&](const char* data, std::size_t length) {
            written += static_cast<std::int64_t>(length);
            // Checked before writing: with a limit of 10, chunks of 6 and 6 stop at 12 with only 6
            // written, while exactly 10 passes.
            if (written > options_.maxBytes) {
                tooLarge = true;
                return false;
            }
            out.write(data, static_cast<std::streamsize>(length));
            return static_cast<bool>(out);
        };
        request.onProgress = [&](std::uint64_t current, std::uint64_t total) {
            if (progress) progress(static_cast<std::int64_t>(current), static_cast<std::int64_t>(total));
            return true;
        };
        const HttpResponse res = HttpExchange(request);
        // Closing flushes buffered data and sets the stream's fail state on error, which the last
        // check below relies on.
        out.close();
        // Tested first so that a stop made by onData is reported with its own cause, not as a
        // general transfer error.
        if (tooLarge) return finish(StorageDownload::Status::Faulted, "the file is larger than the limit");
        if (result.httpStatus != 0 && result.httpStatus != 200)
            return finish(StorageDownload::Status::Faulted, "HTTP " + std::to_string(result.httpStatus));
        if (res.unusableAddress)
            return finish(StorageDownload::Status::Faulted, "the storage address cannot be used");
        if (!res.answered) return finish(StorageDownload::Status::Faulted, res.error);
        if (!out) return finish(StorageDownload::Status::Faulted, "the local file cannot be written");
        finish(StorageDownload::Status::Completed, "");
    });
}

}  // namespace platform

/*
 * Sends HTTP GET requests without holding up the frame loop. Send starts a worker thread that runs
 * Fetch, and Fetch writes one outcome into a shared handle; when a callback was given, the
 * AwaitReply routine polls that handle once per frame and hands the body on, decrypted or as
 * received. The handle's fields are guarded by its mutex and published by its done flag.
 * WaitForWorkers blocks until the started threads have ended, as does the destructor of the worker
 * list.
 */
#include "Quorvane/QuorvaneRequest.h"

#include <filesystem>
#include <thread>
#include <vector>

#include "Quorvane/Debugger.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/TaskManager.h"
#include "engine/Routine.h"
#include "platform/Network.h"
#include "platform/Settings.h"

namespace Quorvane {
namespace {

constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

struct Address {
    bool https = false;
    std::string host;        // without port
    std::string schemeHost;  // "https://host:port"
    std::string path;        // "/path?query"
};

std::optional<Address> ParseAddress(const std::string& url) {
    Address a;
    std::string rest;
    if (url.rfind("https://", 0) == 0) {
        a.https = true;
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    // A query may follow the host directly: "host:8443?x=1" gives the path "/?x=1", and an address
    // with neither slash nor query gives "/".
    auto slash = rest.find_first_of("/?");
    std::string hostPort = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!a.path.empty() && a.path[0] == '?') a.path = "/" + a.path;
    // An '@' is refused because the host is cut at the first colon: "localhost:80@other" would
    // otherwise count as this machine.
    if (hostPort.empty() || hostPort.find('@') != std::string::npos) return std::nullopt;
    // An IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:80" gives
    // "[::1]", the form IsLoopback compares with. Without a "]", npos + 1 wraps to 0 and the host
    // is empty.
    if (hostPort[0] == '[') {
        a.host = hostPort.substr(0, hostPort.find(']') + 1);
    } else {
        a.host = hostPort.substr(0, hostPort.find(':'));
    }
    a.schemeHost = (a.https ? "https://" : "http://") + hostPort;
    return a;
}

bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Guards both timeouts, so that a worker reads a matching pair while another thread sets them.
std::mutex g_timeoutMutex;
double g_connectSeconds = 5;
double g_readSeconds = 15;

// The workers; joined before the process ends so none outlives what it uses.
struct Workers {
    struct Worker {
        std::thread thread;
        // Shared with the thread's closure, so the flag stays valid when the Worker entry moves
        // within the list.
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex;
    std::vector<Worker> list;

    // Joins finished workers before adding the new one, so the list does not keep growing. The
    // work must not throw: an exception leaving a thread function ends the process.
    void Start(std::function<void()> work) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(mutex);
        for (auto it = list.begin(); it != list.end();) {
            if (it->finished->load()) {
                // Returns almost at once, since the flag is the thread's last step. Erasing
                // without joining would end the process.
                it->thread.join();
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        list.push_back({std::thread([work = std::move(work), finished] {
                            work();
                            finished->store(true);
                        }),
                        finished});
    }
    void JoinAll() {
        std::vector<Worker> all;
        {
            // Only the swap needs the lock; joining under it would make Start wait for the slowest
            // request.
            std::lock_guard lock(mutex);
            all.swap(list);
        }
        for (auto& w : all) w.thread.join();
    }
    ~Workers() { JoinAll(); }
};
Workers g_workers;

}  // namespace

// The getters copy under the lock, as a worker may be writing at the same time.
std::string QuorvaneRequest::Handle::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}
int QuorvaneRequest::Handle::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}
std::string QuorvaneRequest::Handle::Body() const {
    std::lock_guard lock(mutex_);
    return body_;
}

std::string QuorvaneRequest::PathOf(const std::string& address) {
    auto a = ParseAddress(address);
    return a ? a->path : std::string();
}

void QuorvaneRequest::SetTimeouts(double connectSeconds, double readSeconds) {
    std::lock_guard lock(g_timeoutMutex);
    g_connectSeconds = connectSeconds;
    g_readSeconds = readSeconds;
}

// Not for use on a worker, which would then wait for itself.
void QuorvaneRequest::WaitForWorkers() { g_workers.JoinAll(); }

namespace {

// Runs on a worker thread: one GET, its outcome into the handle.
void Fetch(const std::string& url, const std::shared_ptr<QuorvaneRequest::Handle>& handle,
           const std::function<void(QuorvaneRequest::Handle&, std::string, std::string, int)>& finish) {
    // Each path below calls finish once; without that call AwaitReply would poll forever. Status 0
    // stands for no HTTP answer.
    auto address = ParseAddress(url);
    if (!address) return finish(*handle, "malformed address", "", 0);
    if (!address->https && !IsLoopback(address->host))
        return finish(*handle, "plain http is refused for a host other than this machine", "", 0);
    platform::HttpRequest request;
    request.schemeHost = address->schemeHost;
    request.path = address->path;
    {
        std::lock_guard lock(g_timeoutMutex);
        request.connectSeconds = g_connectSeconds;
        request.readSeconds = request.writeSeconds = g_readSeconds;
    }
    // Replies are a few hundred bytes: no compression asked for, none to undo.
    request.decompress = false;
    if (address->https) {
        // A configured CA file wins over the system bundle. The error_code overload makes a failed
        // file check count as false instead of throwing.
        std::string ca = platform::Settings::Get("control_center.ca_file", "");
        std::error_code ec;
        if (!ca.empty())
            request.caFile = ca;
        else if (std::filesystem::is_regular_file(kSystemCaBundle, ec)) {
            request.caFile = kSystemCaBundle;
            request.caDir = "/etc/ssl/certs";
        }
    }
    const platform::HttpResponse result = platform::HttpExchange(request);
    if (result.unusableAddress) return finish(*handle, "the address cannot be used", "", 0);
    if (!result.answered) return finish(*handle, result.error, "", 0);
    // An HTTP error keeps its body and status in the handle, though the callback gets an empty
    // text. Statuses below 400 count as success.
    if (result.status >= 400)
        return finish(*handle, "HTTP " + std::to_string(result.status), result.body, result.status);
    finish(*handle, "", result.body, result.status);
}

// Takes its arguments by value because the coroutine outlives the call to Send. The callback gets
// an empty text when the request or the decryption failed; a decryption failure is logged but not
// written to the handle.
engine::Routine AwaitReply(std::shared_ptr<const QuorvaneRequest::Handle> handle,
                           QuorvaneRequest::Callback callback, bool decipher) {
    while (!handle->IsDone()) co_await engine::NextFrame();
    std::string error = handle->Error();
    if (!error.empty()) {
        Debugger::LogWarning(
            std::string(decipher ? "QuorvaneRequest www.error : " : "QuorvaneRequest Lite www.error : ") +
            error);
        callback(std::string());
        co_return;
    }
    std::string body = handle->Body();
    if (!decipher) {
        callback(body);
        co_return;
    }
    std::string why;
    auto text = Encryptor::Decrypt(body, &why);
    if (text) {
        Debugger::Log("QuorvaneRequest.decrypted : " + *text);
    } else {
        Debugger::LogError("QuorvaneRequest.decrypt Fail.. text : " + body);
    }
    callback(text ? *text : std::string());
}

}  // namespace

// Friend access to the handle's fields goes through this one function.
class RequestAccess {
public:
    static void Finish(QuorvaneRequest::Handle& h, std::string error, std::string body, int status) {
        {
            std::lock_guard lock(h.mutex_);
            h.error_ = std::move(error);
            h.body_ = std::move(body);
            h.status_ = status;
        }
        // Set last: whoever sees the flag finds the three fields already written.
        h.done_.store(true);
    }
};

namespace {
void Finish(QuorvaneRequest::Handle& h, std::string error, std::string body, int status) {
    RequestAccess::Finish(h, std::move(error), std::move(body), status);
}

std::shared_ptr<const QuorvaneRequest::Handle> Send(const std::string& address,
                                                    QuorvaneRequest::Callback callback, bool decipher) {
    auto handle = std::make_shared<QuorvaneRequest::Handle>();
    // The closure holds its own share of the handle, so the request can finish after the caller
    // has dropped it.
    g_workers.Start([address, handle] { Fetch(address, handle, Finish); });
    // Without a callback the request still runs, but the caller gets null and cannot follow it.
    if (!callback) return nullptr;
    if (!TaskManager::StartRoutine(AwaitReply(handle, std::move(callback), decipher)))
        Debugger::LogWarning(
            "QuorvaneRequest: the task runner is not running; the reply will not be handed on");
    return handle;
}
}  // namespace

std::shared_ptr<const QuorvaneRequest::Handle> QuorvaneRequest::GET(const std::string& address,
                                                                    Callback callback) {
    // The address of the service is a setting and stays out of the log: the path alone is shown.
    Debugger::Log("QuorvaneRequest.Get " + PathOf(address));
    return Send(address, std::move(callback), true);
}

// "Plain" concerns the body, which is handed on undecrypted; Fetch's rule against plain http holds
// here too.
std::shared_ptr<const QuorvaneRequest::Handle> QuorvaneRequest::GET_Plain(const std::string& address,
                                                                          Callback callback) {
    Debugger::Log("QuorvaneRequest.GET_Plain " + PathOf(address));
    return Send(address, std::move(callback), false);
}

}  // namespace Quorvane

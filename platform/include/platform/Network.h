#pragma once
// HTTP exchanges and the ciphers the services use. Their libraries (cpp-httplib with OpenSSL) sit
// in a module of their own that is opened when the first exchange or cipher needs it: bound when
// the program starts, they cost every start a few milliseconds before main. A missing module is
// one error line naming it; every call then fails as an unreachable network would.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

struct HttpRequest {
    std::string schemeHost;  // "https://host[:port]"; https checks the server's certificate
    std::string method = "GET";
    std::string path = "/";
    std::string body;  // sent, with contentType, unless the method is GET
    std::string contentType;
    double connectSeconds = 300, readSeconds = 5, writeSeconds = 5;
    bool decompress = true;
    std::string caFile, caDir;                 // the certificates to check against (empty: OpenSSL's own)
    std::function<bool(int status)> onStatus;  // false cuts the answer off
    std::function<bool(const char* data, std::size_t size)> onData;  // set: the body goes here
    std::function<bool(std::uint64_t done, std::uint64_t total)> onProgress;
};

struct HttpResponse {
    bool answered = false;         // a whole answer arrived
    bool unusableAddress = false;  // the scheme and host make no client (nothing was sent)
    int status = 0;
    std::string body;   // when the request has no onData
    std::string error;  // why there is no answer
};

// Cuts off an exchange in flight from another thread; one stopped before the exchange starts
// makes it fail at once.
class HttpStop {
public:
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        if (stop_) stop_();
    }
    // For the exchange: false when already stopped.
    bool Attach(std::function<void()> stop) {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        stop_ = std::move(stop);
        return true;
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        stop_ = nullptr;
    }

private:
    std::mutex mutex_;
    std::function<void()> stop_;
    bool stopped_ = false;
};

// One request and its answer; blocks for at most the request's time-outs.
HttpResponse HttpExchange(const HttpRequest& request, HttpStop* stop = nullptr);

// One pass of AES-128-CBC without padding over whole blocks; false (and `error`) on failure.
bool Aes128Cbc(bool encrypt, std::string_view in, std::string_view key, std::string_view iv, std::string& out,
               std::string& error);

// The MD5 of a file's bytes in lower-case hex; "" when it cannot be read.
std::string Md5HexOfFile(const std::string& path);

}  // namespace platform

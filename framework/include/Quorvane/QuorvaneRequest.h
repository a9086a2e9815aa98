#pragma once
// GET requests to the control center. The request runs on a worker thread; a routine on the task
// runner waits for it and hands the (deciphered) reply to the callback on the main thread. Every
// failure gives the callback an empty text.
//
// Addresses are "https://host[:port]/path?query". Plain "http" is accepted for loopback hosts only
// (a local stand-in); https always checks the server's certificate and host name against the
// system's CA store, or against the file in the setting "control_center.ca_file" when it is set.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Quorvane {

class RequestAccess;

class QuorvaneRequest {
public:
    using Callback = std::function<void(const std::string& text)>;

    // The running request: done once the transport has answered.
    class Handle {
    public:
        bool IsDone() const { return done_.load(); }
        std::string Error() const;  // empty on success
        int Status() const;
        std::string Body() const;

    private:
        friend class RequestAccess;
        std::atomic<bool> done_{false};
        mutable std::mutex mutex_;
        std::string error_;
        std::string body_;
        int status_ = 0;
    };

    // None when no callback is given (the request is sent all the same).
    static std::shared_ptr<const Handle> GET(const std::string& address, Callback callback);
    static std::shared_ptr<const Handle> GET_Plain(const std::string& address, Callback callback);

    // Seconds; the defaults are a connect time-out of 5 and a read time-out of 15.
    static void SetTimeouts(double connectSeconds, double readSeconds);
    // Blocks until every worker has ended (tests, shut-down).
    static void WaitForWorkers();

    // The path and query of an address, without scheme and host (what the log shows).
    static std::string PathOf(const std::string& address);
};

}  // namespace Quorvane

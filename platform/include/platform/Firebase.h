#pragma once
// The seam to Firebase: the dependency check, crash reporting and cloud messaging.
// The check finishes on a worker thread, as on the phone. Crash reporting keeps its user id, keys,
// breadcrumbs and non-fatal exceptions in a file; messaging hands push tokens and messages to its
// listeners on the thread that delivers them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum class DependencyStatus { Available, Unavailable };

class CrashReporter {
public:
    // An empty path keeps the entries in memory only.
    explicit CrashReporter(std::string path = {});
    void SetEnabled(bool enabled);  // an SDK that is not usable records nothing
    bool Enabled() const;
    void SetUserId(const std::string& id);
    void SetCustomKey(const std::string& key, const std::string& value);
    void Log(const std::string& breadcrumb);
    void RecordException(const std::string& type, const std::string& message);
    // Every entry recorded, oldest first ("user_id ...", "key it=...", "log ...", "non_fatal ...").
    std::vector<std::string> Entries() const;
    const std::string& Path() const { return path_; }

private:
    void Write(std::string entry);
    std::string path_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool writeFailed_ = false;  // told once, until a write succeeds again
    std::vector<std::string> entries_;
};

struct PushNotification {
    std::string title;
    std::string body;
};
struct PushMessage {
    std::string from;
    std::map<std::string, std::string> data;
    std::optional<PushNotification> notification;
};

class Messaging {
public:
    using TokenListener = std::function<void(const std::string& token)>;
    using MessageListener = std::function<void(const PushMessage& message)>;
    int AddTokenListener(TokenListener listener);
    int AddMessageListener(MessageListener listener);
    void RemoveListener(int id);
    // The cloud's side: delivers on the calling thread (a Firebase thread on the phone).
    void DeliverToken(const std::string& token);
    void DeliverMessage(const PushMessage& message);

private:
    std::mutex mutex_;
    int lastId_ = 0;
    std::vector<std::pair<int, TokenListener>> tokenListeners_;
    std::vector<std::pair<int, MessageListener>> messageListeners_;
};

class Firebase {
public:
    virtual ~Firebase() = default;
    // `done` runs once, on a worker thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    virtual CrashReporter& Crashlytics() = 0;
    virtual Messaging& CloudMessaging() = 0;
    // Lets go of the default app at quit; the desktop's holds nothing that needs letting go.
    virtual void ReleaseDefaultApp() {}

    // The process-wide Firebase: the one set at launch (owned by the caller, cleared before it is
    // destroyed), else the built-in desktop one.
    static Firebase& Current();
    static void SetCurrent(Firebase* firebase);
};

// The desktop's Firebase. Unavailable when the setting "firebase.enabled" is false.
class DesktopFirebase final : public Firebase {
public:
    struct Options {
        bool available = true;
        std::string crashFile;  // empty: memory only
    };
    // Available and crash file from the settings and the data folder ("crash_report.txt").
    DesktopFirebase();
    explicit DesktopFirebase(Options options);
    ~DesktopFirebase() override;  // waits for a running check

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    CrashReporter& Crashlytics() override { return crash_; }
    Messaging& CloudMessaging() override { return messaging_; }

private:
    Options options_;
    CrashReporter crash_;
    Messaging messaging_;
    std::mutex mutex_;
    std::vector<std::thread> checks_;
};

// A Firebase whose check ends when the test says so, on the thread the test chooses.
class FakeFirebase final : public Firebase {
public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    // Answers the pending check (if any) on the calling thread; false when none is pending.
    bool CompleteCheck(DependencyStatus status);
    bool CheckPending() const;
    CrashReporter& Crashlytics() override { return crash_; }
    Messaging& CloudMessaging() override { return messaging_; }

private:
    mutable std::mutex mutex_;
    std::function<void(DependencyStatus)> pending_;
    CrashReporter crash_;
    Messaging messaging_;
};

}  // namespace platform

#pragma once
// The one logging and assertion facade of the game, and its binding to crash reporting.
//
// Every message passes three switches: the user level's local-logging bit (information lines reach
// the device log only while EnableLocalLog is on), the player's consent (an EU player without terms
// consent gets no crash reporting and no assertion output) and the Firebase readiness (breadcrumbs
// only once Firebase was found usable). The device log is engine::Log.
//
// What the logger asks of the rest of the framework comes through DebuggerEnvironment, installed at
// launch; before that nothing is blocked and Firebase counts as not ready.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace Quorvane::Diagnostics {

// The crash reporter (Firebase Crashlytics on the phone). All calls may come from any thread.
class ICrashReporter {
public:
    virtual ~ICrashReporter() = default;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void Log(const std::string& breadcrumb) = 0;
    virtual void RecordNonFatal(const std::string& type, const std::string& what) = 0;
};

// Narrow view of the platform and the profile. Each function may be empty.
struct DebuggerEnvironment {
    std::function<bool()> reportingBlocked;       // EU player without terms consent
    std::function<bool()> firebaseUsable;         // Platform::CheckAndFixedFirebase
    std::function<bool()> firebaseFinished;       // Platform::FinishedCheckFirebase
    std::function<std::string()> adid;            // Profile::ADID
    std::function<std::string()> installTime;     // Profile::InstallTimeStr
    std::function<std::string()> installVersion;  // Profile::InstallVersion
};

class Debugger {
public:
    static constexpr std::string_view assertPrefix = "[ASSERT]_";

    // Installs the environment and the crash reporter, then runs the crash-reporting set-up
    // (TraceListener::Init) with the app facts. Called once at launch; later calls only replace
    // the environment and the reporter.
    static void Init(DebuggerEnvironment env, std::shared_ptr<ICrashReporter> reporter,
                     std::map<std::string, std::string> appFacts);
    // Only replaces the environment and the reporter.
    static void SetEnvironment(DebuggerEnvironment env, std::shared_ptr<ICrashReporter> reporter);

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Assert(bool condition);
    static void Assert(bool condition, std::string_view message);
    // The current stack trace with its first `skipLine` lines removed.
    static std::string BuildStackTrace(int skipLine);
    // Removes the first `skipLine` lines of `trace`; a text without a newline stays as it is.
    static std::string DropLines(std::string trace, int skipLine);

    static bool EnableLocalLog();
    static void SetEnableLocalLog(bool enable);
    static void SetADID(const std::string& adid);
    static void AssertInspector(const void* /*component*/) {}

    // The log listeners, handed together to the engine's log hook (which holds one handler).
    class Application {
    public:
        using LogCallback = std::function<void(std::string_view condition, std::string_view stackTrace,
                                               engine::LogLevel kind)>;
        using LogCallbackRef = std::shared_ptr<const LogCallback>;
        static void RegisterLogCallback(const LogCallbackRef& handler, bool reg);
        static std::size_t CallbackCount();
    };

    // For the logger's own collaborators.
    static bool ReportingBlocked();
    static bool FirebaseUsable();
    static bool FirebaseFinished();
    static std::shared_ptr<ICrashReporter> CrashReporter();
    static DebuggerEnvironment Environment();
};

class TraceListener {
public:
    static constexpr std::string_view KEY_LAST_EventLog = "debuger_EventLog";

    enum class FilterType { Duration = 0, Duplicate = 1 };

    struct EventLog {
        float tick = 0;  // seconds of real time since start
        std::string condition;
        std::string stacktrace;
        std::string type;
        bool operator==(const EventLog& o) const {
            return condition == o.condition && stacktrace == o.stacktrace && type == o.type;
        }
        std::string ToString() const;
    };

    struct Filter {
        FilterType type;
        float time;
        int count;
        bool IsFiltered(const std::vector<EventLog>& queue, const EventLog& item, float now) const;
        void Remove(std::vector<EventLog>& queue, float now) const;
    };

    static void Init(const std::map<std::string, std::string>& param);
    static bool IsInitialized();
    static void AddDefaultTable(const std::string& key, const std::string& value);
    static std::map<std::string, std::string> DefaultTable();
    static void ReportCrashlyticsNonFatal(const std::exception& e);
    // The process's unhandled-exception event: reports a plain runtime error as a non-fatal event.
    static void OnUnresolvedExceptionHandler(std::exception_ptr ex);
    static void OnLogCallbackHandler(std::string_view condition, std::string_view stackTrace,
                                     engine::LogLevel kind);

    // The rate limiter for log entries. `now` defaults to the engine's real time since start.
    static bool FilterPolicyAdd(const EventLog& item);
    static void FilterPolicyRemove();
    static bool FilterPolicyAdd(const EventLog& item, float now);
    static void FilterPolicyRemove(float now);
    static std::vector<EventLog> QueuedMessages();
    static void ClearQueue();
    static const std::vector<Filter>& Filters();

    static std::pair<std::string, std::string> GetMessageParts(std::string_view message,
                                                               std::string_view delimiters);

    // A new engine in the same process (tests) starts the set-up afresh.
    static void ResetForTests();
};

}  // namespace Quorvane::Diagnostics

namespace Quorvane {
using Diagnostics::Debugger;
}

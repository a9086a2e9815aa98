/*
 * Keeps a table of session facts, passes uncaught exceptions to the crash reporter and limits the
 * rate of queued events. Init fills the table once and, unless reporting is blocked, starts a
 * routine that waits for Firebase, hooks std::terminate and registers a log callback. On
 * termination the exception goes through OnUnresolvedExceptionHandler to the reporter, and then
 * the previous handler runs. Separately, FilterPolicyAdd and FilterPolicyRemove apply one list of
 * filters to the event queue, which shares a mutex with the table.
 */
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "Quorvane/Debugger.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/WallClock.h"

namespace Quorvane::Diagnostics {
namespace {

struct TraceState {
    std::mutex mutex;  // table and queue
    // Holding a value is what marks the listener as initialised; an empty optional means Init has
    // not run.
    std::optional<std::map<std::string, std::string>> defaultTable;
    std::vector<TraceListener::EventLog> queueMsg;
    Debugger::Application::LogCallbackRef logCallback;
    bool terminateHooked = false;
};
TraceState g_trace;
std::terminate_handler g_previousTerminate = nullptr;

// Each row gives a window in seconds and a count. The first row refuses a third equal event within
// 5 seconds; the next four cap all events, from 5 in 5 seconds up to 20 in 320. The last, with
// count 0, refuses nothing and instead removes entries older than 320 seconds.
const std::vector<TraceListener::Filter> kFilters = {
    {TraceListener::FilterType::Duplicate, 5, 2},   {TraceListener::FilterType::Duration, 5, 5},
    {TraceListener::FilterType::Duration, 20, 10},  {TraceListener::FilterType::Duration, 80, 15},
    {TraceListener::FilterType::Duration, 320, 20}, {TraceListener::FilterType::Duration, 320, 0},
};

std::string UtcStamp() {
    return engine::FormatStamp(engine::WallClock::Current().UtcNow().dateTime,
                               engine::StampForm::DateTimeMillis);
}

[[noreturn]] void OnTerminate() {
    // There is no current exception when std::terminate was called directly, and then nothing is
    // reported.
    if (auto ex = std::current_exception()) TraceListener::OnUnresolvedExceptionHandler(ex);
    if (g_previousTerminate) g_previousTerminate();
    // A terminate handler must not return, so the process is aborted if the previous handler is
    // missing or comes back.
    std::abort();
}

// Checks once per frame until Firebase has finished starting, whether or not it succeeded, and
// only then sets the user id and keys. Unset environment functions give empty strings.
engine::Routine CoInitCrashlytics() {
    while (!Debugger::FirebaseFinished()) co_await engine::NextFrame();
    if (Debugger::FirebaseUsable()) {
        DebuggerEnvironment env = Debugger::Environment();
        if (auto reporter = Debugger::CrashReporter()) {
            reporter->SetUserId(env.adid ? env.adid() : std::string());
            reporter->SetCustomKey("it", env.installTime ? env.installTime() : std::string());
            reporter->SetCustomKey("iv", env.installVersion ? env.installVersion() : std::string());
        }
    } else {
        Debugger::Log("Can not use Firebasere Crashlytics in Debugger...");
    }
}

float Now() { return static_cast<float>(engine::Time::secondsSinceLaunch()); }

}  // namespace

std::string TraceListener::EventLog::ToString() const {
    char buf[32];
    // %g keeps six significant digits: 12.5 prints as "12.5", but 1234567 as "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(tick));
    return std::string(buf) + ":" + type + "\r\n" + condition + "\r\n" + stacktrace;
}

void TraceListener::Init(const std::map<std::string, std::string>& param) {
    {
        std::lock_guard lock(g_trace.mutex);
        // The first call wins; later calls change nothing, and their facts are ignored.
        if (g_trace.defaultTable) return;
        std::map<std::string, std::string> table;
        table["startup"] = UtcStamp();
        table["session"] = NewGuid();
        // Caller facts come last, so a "startup" or "session" key in param replaces the generated
        // value.
        for (auto& [k, v] : param) table[k] = v;
        g_trace.defaultTable = std::move(table);
    }
    // An EU player without terms consent gets no crash reporting for the rest of the process.
    if (Debugger::ReportingBlocked()) return;
    TaskManager::StartRoutine(CoInitCrashlytics());
    {
        std::lock_guard lock(g_trace.mutex);
        // Hooking twice would store OnTerminate as its own predecessor and make it call itself
        // without end. The flag therefore survives ResetForTests, after which Init can run again.
        if (!g_trace.terminateHooked) {
            g_trace.terminateHooked = true;
            g_previousTerminate = std::set_terminate(OnTerminate);
        }
        if (!g_trace.logCallback)
            g_trace.logCallback =
                std::make_shared<const Debugger::Application::LogCallback>(OnLogCallbackHandler);
    }
    Debugger::Application::RegisterLogCallback(g_trace.logCallback, true);
}

bool TraceListener::IsInitialized() {
    std::lock_guard lock(g_trace.mutex);
    return g_trace.defaultTable.has_value();
}

void TraceListener::AddDefaultTable(const std::string& key, const std::string& value) {
    {
        std::lock_guard lock(g_trace.mutex);
        if (g_trace.defaultTable) {
            (*g_trace.defaultTable)[key] = value;
            return;
        }
    }
    // Logged after the lock is released, so a log callback that reads the table does not deadlock.
    engine::Log::Error("AddDefaultTable defaultTable is null : " + key + "/" + value);
}

std::map<std::string, std::string> TraceListener::DefaultTable() {
    std::lock_guard lock(g_trace.mutex);
    return g_trace.defaultTable.value_or(std::map<std::string, std::string>{});
}

void TraceListener::ReportCrashlyticsNonFatal(const std::exception& e) {
    if (!Debugger::FirebaseUsable()) return;
    if (auto reporter = Debugger::CrashReporter()) reporter->RecordNonFatal("Exception", e.what());
}

void TraceListener::OnUnresolvedExceptionHandler(std::exception_ptr ex) {
    if (!ex) return;
    // The inner try identifies the exception by rethrowing it. The outer one catches whatever
    // reporting itself throws, which would otherwise escape into the terminate handler.
    try {
        try {
            std::rethrow_exception(ex);
        } catch (const std::runtime_error& e) {
            // Only the plain, general error type is reported; derived types are not.
            if (typeid(e) == typeid(std::runtime_error)) ReportCrashlyticsNonFatal(e);
        } catch (...) {
        }
    } catch (...) {
        engine::Log::Info("Debuger: Failed to resolve exception");
    }
}

void TraceListener::OnLogCallbackHandler(std::string_view, std::string_view, engine::LogLevel) {
    // Information and warnings are ignored; nothing is done for the others either.
}

// ---------------------------------------------------------------- rate limiter

bool TraceListener::Filter::IsFiltered(const std::vector<EventLog>& queue, const EventLog& item,
                                       float now) const {
    // Counts queued events inside the window, for Duplicate only those equal to the item. The item
    // is not in the queue yet, so with a count of 5 the sixth event is the first refused.
    if (count == 0) return false;
    int n = 0;
    for (auto& e : queue)
        if (now - e.tick <= time && (type != FilterType::Duplicate || e == item)) ++n;
    return n >= count;
}

void TraceListener::Filter::Remove(std::vector<EventLog>& queue, float now) const {
    if (type != FilterType::Duration) return;
    int recent = 0;
    // Goes from the newest entry to the oldest, so an erase does not shift entries still to be
    // visited and the newest ones are kept. Entries older than the window are left to rows with a
    // longer one. With 12 entries inside a window whose count is 10, the two oldest of them go.
    for (std::size_t i = queue.size(); i-- > 0;) {
        bool old = now - queue[i].tick > time;
        if (count == 0) {
            if (old) queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (!old) {
            if (++recent > count) queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool TraceListener::FilterPolicyAdd(const EventLog& item) { return FilterPolicyAdd(item, Now()); }
void TraceListener::FilterPolicyRemove() { FilterPolicyRemove(Now()); }

bool TraceListener::FilterPolicyAdd(const EventLog& item, float now) {
    std::lock_guard lock(g_trace.mutex);
    // The event must pass every filter before it is queued. A refused event leaves no trace, so it
    // does not lengthen the block for later ones.
    for (auto& f : kFilters)
        if (f.IsFiltered(g_trace.queueMsg, item, now)) return false;
    g_trace.queueMsg.push_back(item);
    return true;
}

void TraceListener::FilterPolicyRemove(float now) {
    std::lock_guard lock(g_trace.mutex);
    for (auto& f : kFilters) f.Remove(g_trace.queueMsg, now);
}

std::vector<TraceListener::EventLog> TraceListener::QueuedMessages() {
    std::lock_guard lock(g_trace.mutex);
    return g_trace.queueMsg;
}

void TraceListener::ClearQueue() {
    std::lock_guard lock(g_trace.mutex);
    g_trace.queueMsg.clear();
}

const std::vector<TraceListener::Filter>& TraceListener::Filters() { return kFilters; }

std::pair<std::string, std::string> TraceListener::GetMessageParts(std::string_view message,
                                                                   std::string_view delimiters) {
    auto trim = [](std::string_view s) {
        auto b = s.find_first_not_of(" \t\r\n");
        auto e = s.find_last_not_of(" \t\r\n");
        return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
    };
    // Splits at the first character found in delimiters, which is a set of characters and not a
    // word. "IOError: disk full" with ":" gives "IOError" and "disk full". Without a match the
    // type is "Exception" and the message stays untrimmed.
    auto at = message.find_first_of(delimiters);
    if (at == std::string_view::npos) return {"Exception", std::string(message)};
    return {trim(message.substr(0, at)), trim(message.substr(at + 1))};
}

void TraceListener::ResetForTests() {
    Debugger::Application::LogCallbackRef cb;
    {
        std::lock_guard lock(g_trace.mutex);
        g_trace.defaultTable.reset();
        g_trace.queueMsg.clear();
        cb = g_trace.logCallback;
    }
    // Done outside the lock. The callback object is kept, so the next Init registers the same
    // pointer again.
    if (cb) Debugger::Application::RegisterLogCallback(cb, false);
}

}  // namespace Quorvane::Diagnostics

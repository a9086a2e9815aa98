/*
 * Sends log lines to the engine log and, as breadcrumbs, to a crash reporter, and writes failed
 * assertions with a stack trace. One global state holds the environment functions, the reporter
 * and the log callbacks. Its mutex is held just long enough to copy or change them, and the copied
 * functions run after it is released. Init stores the environment before it starts TraceListener,
 * which queries it at once.
 */
#include "Quorvane/Debugger.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Quorvane::Diagnostics {
namespace {

// Plain data, constant-initialised: the logger works from the first line on, before Init.
struct DebuggerState {
    std::mutex mutex;  // env, reporter, callbacks
    DebuggerEnvironment env;
    std::shared_ptr<ICrashReporter> reporter;
    std::vector<Debugger::Application::LogCallbackRef> callbacks;
};
DebuggerState g_state;
std::atomic<bool> g_enableLocalLog{false};  // TraceListener's enableLocalLog

// An unset function counts as false. Before SetEnvironment, reporting is therefore not blocked,
// but Firebase is neither usable nor finished, so no breadcrumb is sent.
bool Call(const std::function<bool()>& fn) { return fn ? fn() : false; }

// A breadcrumb only once Firebase is usable, and never for an EU player without terms consent.
void Breadcrumb(std::string_view message) {
    if (Debugger::ReportingBlocked() || !Debugger::FirebaseUsable()) return;
    if (auto reporter = Debugger::CrashReporter()) reporter->Log(std::string(message));
}

std::string Demangle(const char* symbol) {
    // backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]".
    std::string s(symbol);
    auto open = s.find('(');
    auto plus = s.find('+', open == std::string::npos ? 0 : open);
    // With nothing between the bracket and the plus, as in "app(+0x1f)", there is no name to
    // demangle and the raw line is kept. "app(_Z3foov+0x1f)" gives "foo()", without binary or
    // offset.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !d) return s;
    std::string out = d;
    std::free(d);
    return out;
}

}  // namespace

void Debugger::Init(DebuggerEnvironment env, std::shared_ptr<ICrashReporter> reporter,
                    std::map<std::string, std::string> appFacts) {
    SetEnvironment(std::move(env), std::move(reporter));
    TraceListener::Init(appFacts);
}

void Debugger::SetEnvironment(DebuggerEnvironment env, std::shared_ptr<ICrashReporter> reporter) {
    std::lock_guard lock(g_state.mutex);
    g_state.env = std::move(env);
    g_state.reporter = std::move(reporter);
}

bool Debugger::ReportingBlocked() {
    std::function<bool()> fn;
    {
        std::lock_guard lock(g_state.mutex);
        // The function is copied out and called unlocked, because the mutex is not recursive and
        // the function may itself log or query Debugger.
        fn = g_state.env.reportingBlocked;
    }
    return Call(fn);
}

bool Debugger::FirebaseUsable() {
    std::function<bool()> fn;
    {
        std::lock_guard lock(g_state.mutex);
        fn = g_state.env.firebaseUsable;
    }
    return Call(fn);
}

bool Debugger::FirebaseFinished() {
    std::function<bool()> fn;
    {
        std::lock_guard lock(g_state.mutex);
        fn = g_state.env.firebaseFinished;
    }
    return Call(fn);
}

std::shared_ptr<ICrashReporter> Debugger::CrashReporter() {
    std::lock_guard lock(g_state.mutex);
    return g_state.reporter;
}

DebuggerEnvironment Debugger::Environment() {
    std::lock_guard lock(g_state.mutex);
    return g_state.env;
}

void Debugger::Log(std::string_view message) {
    // The flag silences just the local line; the breadcrumb is still attempted. Warnings and
    // errors ignore the flag.
    if (g_enableLocalLog.load()) engine::Log::Info(message);
    Breadcrumb(message);
}

void Debugger::LogWarning(std::string_view message) {
    engine::Log::Warning(message);
    Breadcrumb(message);
}

void Debugger::LogError(std::string_view message) {
    engine::Log::Error(message);
    Breadcrumb(message);
}

// Removes up to skipLine leading lines, taking "\r\n" as one break. "a\r\nb\nc" with skipLine 2
// becomes "c". When no break is left the loop stops, so the last line survives even a larger
// skipLine.
std::string Debugger::DropLines(std::string trace, int skipLine) {
    for (int i = 0; i < skipLine; ++i) {
        auto nl = trace.find_first_of("\r\n");
        if (nl == std::string::npos) break;
        std::size_t next = nl + 1;
        if (trace[nl] == '\r' && next < trace.size() && trace[next] == '\n') ++next;
        trace.erase(0, next);
    }
    return trace;
}

std::string Debugger::BuildStackTrace(int skipLine) {
    void* frames[64];
    int n = backtrace(frames, 64);
    // The result is one malloc block holding both the pointers and the strings, so a single free
    // releases it. It is null when memory runs out, and each frame then prints as "?".
    char** symbols = backtrace_symbols(frames, n);
    std::string trace;
    // Frame 0 is this function; the caller's view starts at frame 1.
    for (int i = 1; i < n; ++i) {
        trace += symbols ? Demangle(symbols[i]) : std::string("?");
        trace += '\n';
    }
    std::free(symbols);
    return DropLines(std::move(trace), skipLine);
}

void Debugger::Assert(bool condition) {
    if (condition || ReportingBlocked()) return;
    std::string text = std::string(assertPrefix) + BuildStackTrace(2);
    engine::Log::Exception("Exception", text);
}

void Debugger::Assert(bool condition, std::string_view message) {
    if (condition || ReportingBlocked()) return;
    std::string msg(message);
    // Spaces change in the message alone, before the trace is added: "no save slot" is logged as
    // "no_save_slot".
    std::replace(msg.begin(), msg.end(), ' ', '_');
    std::string text = std::string(assertPrefix) + msg + "\n" + BuildStackTrace(2);
    engine::Log::Exception("Exception", text);
}

bool Debugger::EnableLocalLog() { return g_enableLocalLog.load(); }
void Debugger::SetEnableLocalLog(bool enable) { g_enableLocalLog.store(enable); }

// Works only after Init, since AddDefaultTable logs an error and drops the value while there is no
// table.
void Debugger::SetADID(const std::string& adid) { TraceListener::AddDefaultTable("adid", adid); }

// ---------------------------------------------------------------- log listeners

void Debugger::Application::RegisterLogCallback(const LogCallbackRef& handler, bool reg) {
    if (!handler || !*handler) {
        engine::Log::Error(std::string("Quorvane.Diagnostics.Debugger.Application::RegisterLogCallback - "
                                       "invalid handle, register : ") +
                           (reg ? "True" : "False"));
        return;
    }
    std::vector<LogCallbackRef> combined;
    {
        std::lock_guard lock(g_state.mutex);
        auto& list = g_state.callbacks;
        if (reg) {
            // Handlers are compared by shared pointer, so registering the same one twice keeps one
            // entry, and removal needs the very pointer that was registered.
            if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
        } else {
            std::erase(list, handler);
        }
        combined = list;
    }
    if (combined.empty()) {
        engine::Log::SetHook({});
        return;
    }
    // The hook owns a snapshot of the list and keeps its callbacks alive. It takes no lock while
    // calling them, so a callback may use Debugger, and each change to the list installs a new
    // hook.
    engine::Log::SetHook([combined](engine::LogLevel level, std::string_view message) {
        for (auto& cb : combined) (*cb)(message, {}, level);
    });
}

std::size_t Debugger::Application::CallbackCount() {
    std::lock_guard lock(g_state.mutex);
    return g_state.callbacks.size();
}

}  // namespace Quorvane::Diagnostics

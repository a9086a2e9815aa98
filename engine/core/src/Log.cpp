#include "engine/Log.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::string path;
    std::FILE* file = nullptr;
    bool fileTried = false;
    Log::Hook hook;
    LogLevel consoleLevel = LogLevel::Info;
    std::deque<std::string> recent;
};

LogState& State() {
    static LogState state;  // plain data, no calls out: safe as a function-local static
    return state;
}

std::string Timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto t = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Exception: return "exception";
    }
    return "?";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }
void Log::Exception(std::string_view origin, std::string_view what) {
    std::string line(origin);
    line += ": ";
    line += what;
    Write(LogLevel::Exception, line);
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    Hook hook;
    {
        std::lock_guard lock(s.mutex);
        std::string line = Timestamp() + " [" + ToString(level) + "] " + std::string(message);
        if (level >= s.consoleLevel) std::fprintf(stderr, "%s\n", line.c_str());
        if (!s.file && !s.fileTried && !s.path.empty()) {
            s.fileTried = true;
            s.file = std::fopen(s.path.c_str(), "a");
        }
        if (s.file) {
            std::fprintf(s.file, "%s\n", line.c_str());
            std::fflush(s.file);
        }
        s.recent.push_back(std::move(line));
        if (s.recent.size() > 500) s.recent.pop_front();
        hook = s.hook;
    }
    // Outside the lock so the hook may log or take its own locks.
    if (hook) hook(level, message);
}

void Log::SetFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileTried = false;
    s.path = path;
}

void Log::SetHook(Hook hook) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.hook = std::move(hook);
}

void Log::SetConsoleLevel(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

std::string Log::Recent(std::size_t n) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::string out;
    std::size_t start = s.recent.size() > n ? s.recent.size() - n : 0;
    for (std::size_t i = start; i < s.recent.size(); ++i) out += s.recent[i] + "\n";
    return out;
}

void Log::ClearRecent() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.recent.clear();
}

}  // namespace engine

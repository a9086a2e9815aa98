/*
 * Formats log lines and sends them to stderr, an optional file, a short in-memory history and an
 * optional hook. The public calls share one LogState guarded by its mutex, and Write does the work
 * for every level. The file is opened by the first line that needs it and closed when it reaches
 * its limit, so the next line opens, and if need be rotates, it again.
 */
#include "engine/Log.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>

#include "engine/DateStamp.h"
#include "engine/WallClock.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::string path;
    std::FILE* file = nullptr;
    // Keeps a failed open from being retried on every line; SetFile and a full file clear it.
    bool fileTried = false;
    std::uintmax_t fileBytes = 0;  // the size of the open file
    std::uintmax_t fileLimit = Log::kDefaultFileLimit;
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
    // The milliseconds within the second: a count of 1700000000123 gives 123.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return FormatStamp(WallClock::ToUtc(t, ms), StampForm::IsoUtcMillis);
}

// Opens the log file for appending; a file already at its limit is moved to "<path>.1" first (the
// one before that is dropped), so the log never takes more than twice its limit.
void OpenFile(LogState& s) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(s.path, ec);
    // A missing file has no size to read and counts as empty.
    if (ec) size = 0;
    if (size >= s.fileLimit) {
        std::filesystem::rename(s.path, s.path + ".1", ec);
        // If the move fails, the size stays and lines go on being appended to the old file.
        if (!ec) size = 0;
    }
    s.file = std::fopen(s.path.c_str(), "a");
    s.fileBytes = size;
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
        // Relies on LogLevel values rising with severity. The level filters the console only; the
        // file, history and hook get the line regardless.
        if (level >= s.consoleLevel) std::fprintf(stderr, "%s\n", line.c_str());
        if (!s.file && !s.fileTried && !s.path.empty()) {
            s.fileTried = true;
            OpenFile(s);
        }
        if (s.file) {
            std::fprintf(s.file, "%s\n", line.c_str());
            std::fflush(s.file);
            // The 1 is for the newline.
            s.fileBytes += line.size() + 1;
            if (s.fileBytes >= s.fileLimit) {  // full: start the next file with the next line
                std::fclose(s.file);
                s.file = nullptr;
                s.fileTried = false;
            }
        }
        s.recent.push_back(std::move(line));
        // Holds the history to the latest 500 lines.
        if (s.recent.size() > 500) s.recent.pop_front();
        hook = s.hook;
    }
    // Outside the lock so the hook may log or take its own locks.
    if (hook) hook(level, message);
}

// Opens nothing itself: the next Write does. An empty path turns file logging off.
void Log::SetFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileTried = false;
    s.path = path;
}

void Log::SetFileLimit(std::uintmax_t bytes) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A limit of 0 brings back the default. A file already past a new, lower limit is closed after
    // its next line.
    s.fileLimit = bytes > 0 ? bytes : kDefaultFileLimit;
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
    // With 10 lines kept and n = 3 the start is 7; the comparison keeps the unsigned subtraction
    // from wrapping when n is larger than the history.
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

#pragma once
// Engine log: one line per message to stderr and to a log file in the data folder.
// Thread-safe. The game's own logger hooks in through SetHook.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

const char* ToString(LogLevel level);

class Log {
public:
    using Hook = std::function<void(LogLevel, std::string_view message)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // An exception caught at `origin` (a hook, a routine step, a callback).
    static void Exception(std::string_view origin, std::string_view what);
    static void Write(LogLevel level, std::string_view message);

    // The file is opened lazily on the first line after this call; empty path closes it.
    static void SetFile(const std::string& path);
    // When the file reaches this size it becomes "<path>.1" (replacing the one before) and a new
    // file starts, so a long session or many sessions never fill the disk. 0 restores the default.
    static constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;
    static void SetFileLimit(std::uintmax_t bytes);
    // Replaces the hook; an empty hook removes it. The hook runs after the line is written.
    static void SetHook(Hook hook);
    // Lines below this level are not written to stderr (the file always gets them).
    static void SetConsoleLevel(LogLevel level);
    // For tests: the last `n` lines written, oldest first.
    static std::string Recent(std::size_t n = 50);
    static void ClearRecent();
};

}  // namespace engine

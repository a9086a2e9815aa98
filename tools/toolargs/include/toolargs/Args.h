#pragma once
// Command lines of the build and authoring tools (options come from getopt_long): numbers are
// checked in full, and a bad argument is a clear message and exit code 2, never an exception.
#include <cstdint>
#include <optional>
#include <string_view>

namespace toolargs {

// A whole decimal number in [min, max] with nothing before or after it (no blank, no "+",
// no "0x", no fraction); nothing otherwise.
std::optional<std::int64_t> ParseInt(std::string_view text, std::int64_t min, std::int64_t max);

// ParseInt, or prints "<tool>: <what> must be a whole number from <min> to <max>, not "<text>""
// to stderr and returns false.
bool ReadInt(const char* tool, const char* what, const char* text, std::int64_t min, std::int64_t max,
             std::int64_t& out);

// The exit code of a command-line mistake (as getopt's own complaints).
constexpr int kUsageError = 2;

}  // namespace toolargs

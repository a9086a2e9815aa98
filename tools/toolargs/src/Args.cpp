/*
 * Turns argument text into a range-checked integer; the parsing is silent, and a wrapper around it
 * adds the error message for command lines.
 */
#include "toolargs/Args.h"

#include <charconv>
#include <cstdio>

namespace toolargs {

std::optional<std::int64_t> ParseInt(std::string_view text, std::int64_t min, std::int64_t max) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a leading "-" but no "+" or blank, and reports a value out of range.
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // Parsing "12abc" succeeds but stops at the "a", so ptr must also have reached the end.
    if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

bool ReadInt(const char* tool, const char* what, const char* text, std::int64_t min, std::int64_t max,
             std::int64_t& out) {
    // A null text is treated as empty and therefore fails like any other bad number.
    auto value = ParseInt(text ? std::string_view(text) : std::string_view(), min, max);
    if (!value) {
        std::fprintf(stderr, "%s: %s must be a whole number from %lld to %lld, not \"%s\"\n", tool, what,
                     static_cast<long long>(min), static_cast<long long>(max), text ? text : "");
        return false;
    }
    // Written only on success, so a caller's earlier value survives a failure.
    out = *value;
    return true;
}

}  // namespace toolargs

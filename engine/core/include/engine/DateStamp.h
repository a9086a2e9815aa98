#pragma once
// The fixed date-time forms the game writes (logs, stored dates, file names) and reads back, and
// the calendar under them (the one place that knows month lengths, leap years and day counts).
// Reading is strict: exactly the form's digits and separators, no blank or sign inside a field, a
// date the calendar has (no 30 February, 29 February only in a leap year), hour 0-23, minute 0-59,
// second 0-60 (a leap second).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/WallClock.h"

namespace engine {

enum class StampForm {
    IsoUtc,          // 2024-06-11T09:05:03Z
    IsoUtcMillis,    // 2024-06-11T09:05:03.042Z
    DateTimeGmt,     // 2024-06-11 09:05:03 GMT
    DateTime,        // 2024-06-11 09:05:03
    DateTimeMillis,  // 2024-06-11 09:05:03.042
    Date,            // 2024-06-11
    Compact,         // 20240611-090503
    SlashDateTime,   // 2024/06/11 09:05:03 (the stored days of the daily features)
};

// Reads year..second and millisecond (the forms with a fraction); the year is written in four digits.
std::string FormatStamp(const DateTime& d, StampForm form);
// Year..second (and millisecond) as written; the other fields keep their defaults.
std::optional<DateTime> ParseStamp(std::string_view text, StampForm form);
// A date the calendar has and a time of day in range (year 1-9999).
bool IsRealDateTime(const DateTime& d);
// A date the proleptic Gregorian calendar has, year 1-9999 (the time of day is not read).
bool IsRealDate(const DateTime& d);
// Whole calendar days from the date of `from` to the date of `to` (negative when `to` is earlier);
// the times of day and any zone offsets are not read, so a day of 23 or 25 hours still counts one.
std::int64_t DaysBetween(const DateTime& from, const DateTime& to);

}  // namespace engine

/*
 * Checks calendar dates, counts days between them, and converts DateTime values to and from
 * fixed-width text stamps. Pattern holds the layouts that ParseStamp walks character by character,
 * while FormatStamp spells out the same layouts as printf formats, so a change to a form has to be
 * made in both. Nothing here shifts time zones: the Z and GMT endings are literal text, and the
 * caller supplies fields already in the right zone.
 */
#include "engine/DateStamp.h"

#include <chrono>
#include <cstdio>

namespace engine {
namespace {

// The layout of each form: 'y' 'n' 'd' 'h' 'm' 's' 'f' are digits of a field (year, month, day,
// hour, minute, second, millisecond), anything else stands for itself.
std::string_view Pattern(StampForm form) {
    switch (form) {
        case StampForm::IsoUtc: return "yyyy-nn-ddThh:mm:ssZ";
        case StampForm::IsoUtcMillis: return "yyyy-nn-ddThh:mm:ss.fffZ";
        case StampForm::DateTimeGmt: return "yyyy-nn-dd hh:mm:ss GMT";
        case StampForm::DateTime: return "yyyy-nn-dd hh:mm:ss";
        case StampForm::DateTimeMillis: return "yyyy-nn-dd hh:mm:ss.fff";
        case StampForm::Date: return "yyyy-nn-dd";
        case StampForm::Compact: return "yyyynndd-hhmmss";
        case StampForm::SlashDateTime: return "yyyy/nn/dd hh:mm:ss";
    }
    // An unknown form gives an empty layout. ParseStamp then refuses any non-empty text by length,
    // and empty text because month and day stay 0.
    return {};
}

// Maps a layout letter to the field it fills, pointing into d itself; null marks a literal
// character.
int* Field(DateTime& d, char code) {
    switch (code) {
        case 'y': return &d.year;
        case 'n': return &d.month;
        case 'd': return &d.day;
        case 'h': return &d.hour;
        case 'm': return &d.minute;
        case 's': return &d.second;
        case 'f': return &d.millisecond;
    }
    return nullptr;
}

std::chrono::year_month_day CalendarDate(const DateTime& d) {
    // Out-of-range months and days stay out of range (unsigned wraps are far beyond 31).
    return std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
           std::chrono::day{static_cast<unsigned>(d.day)};
}

}  // namespace

// ok() applies month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
bool IsRealDate(const DateTime& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.day >= 1 && CalendarDate(d).ok();
}

// Second 60 is let through, as in a leap second, for any hour and minute.
bool IsRealDateTime(const DateTime& d) {
    return IsRealDate(d) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 &&
           d.second <= 60 && d.millisecond >= 0 && d.millisecond <= 999;
}

// Counts calendar days and ignores the time of day: 2024-02-28 to 2024-03-01 gives 2, and the
// reverse gives -2. Both arguments need to be real dates, since nothing is checked here.
std::int64_t DaysBetween(const DateTime& from, const DateTime& to) {
    const std::chrono::sys_days a{CalendarDate(from)};
    const std::chrono::sys_days b{CalendarDate(to)};
    return (b - a).count();
}

// Prints the fields as they are, without validating them. The widths are minimums that pad with
// zeros; with in-range fields the longest form takes 24 characters plus the terminator.
std::string FormatStamp(const DateTime& d, StampForm form) {
    char buf[40];
    switch (form) {
        case StampForm::IsoUtc:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour,
                          d.minute, d.second);
            break;
        case StampForm::IsoUtcMillis:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year, d.month, d.day,
                          d.hour, d.minute, d.second, d.millisecond);
            break;
        case StampForm::DateTimeGmt:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d GMT", d.year, d.month, d.day,
                          d.hour, d.minute, d.second);
            break;
        case StampForm::DateTime:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                          d.minute, d.second);
            break;
        case StampForm::DateTimeMillis:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day,
                          d.hour, d.minute, d.second, d.millisecond);
            break;
        case StampForm::Date: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day); break;
        case StampForm::Compact:
            std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", d.year, d.month, d.day, d.hour,
                          d.minute, d.second);
            break;
        case StampForm::SlashDateTime:
            std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                          d.minute, d.second);
            break;
        default: buf[0] = '\0';
    }
    return buf;
}

std::optional<DateTime> ParseStamp(std::string_view text, StampForm form) {
    const std::string_view pattern = Pattern(form);
    // Every layout has a fixed width, so equal lengths let the loop index text and pattern
    // together.
    if (text.size() != pattern.size()) return std::nullopt;
    DateTime d;
    // Clears the 1970-01-01 defaults so they can't pass for parsed data; fields the layout lacks,
    // such as milliseconds, stay 0.
    d.year = d.month = d.day = d.hour = d.minute = d.second = d.millisecond = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Digits build up a field from the left: "2024" under "yyyy" goes 2, 20, 202, 2024.
        if (int* field = Field(d, pattern[i])) {
            // Signs and padding spaces are refused too, so a month has to be written "02".
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            // A field's first digit starts it afresh.
            if (i == 0 || pattern[i - 1] != pattern[i]) *field = 0;
            *field = *field * 10 + (text[i] - '0');
        } else if (text[i] != pattern[i]) {
            return std::nullopt;
        }
    }
    if (pattern.find('h') == std::string_view::npos) d.hour = d.minute = d.second = 0;
    // Matching the layout is not enough: "2023-02-30" gets this far and is refused here.
    if (!IsRealDateTime(d)) return std::nullopt;
    return d;
}

}  // namespace engine

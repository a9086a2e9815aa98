#pragma once
// Local calendar days of the once-a-day rewards. A day is stored as "yyyy/MM/dd 00:00:00" with
// exactly these digits whatever the device's language, and days are counted on the calendar dates
// themselves (never on seconds), so a daylight-saving change or a short day cannot make tomorrow
// read as today.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwhistle::DailyDay {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const Date&) const = default;
};

// The local date now on the wall clock (the zone TZ names).
Date Today();
// "yyyy/MM/dd 00:00:00", or "yyyy/MM/dd 23:59:59" for the end of the day.
std::string Format(const Date& date, bool endOfDay = false);
// The date of a stored day: the fixed form, else a date-time in one of the culture forms older
// stores may hold. None for anything else (a broken or foreign text counts as no day at all).
std::optional<Date> Read(std::string_view text);
// Whole calendar days from `from` to `to` (negative when `to` is earlier).
std::int64_t DaysBetween(const Date& from, const Date& to);

// Whether the day stored under `key` lies at least one calendar day before today; also true when
// the key is absent, empty or unreadable. A day in the future (clock set back) is not passed.
bool HasDayPassed(const std::string& key);
// Today's date in the fixed form under `key`, flushed.
void StoreToday(const std::string& key);

}  // namespace tarnwhistle::DailyDay

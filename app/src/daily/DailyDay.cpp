#include "tarnwhistle/DailyDay.h"

#include <cstdio>

#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Preferences.h"
#include "engine/WallClock.h"

namespace tarnwhistle::DailyDay {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DayNumber(const Date& d) {
    const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (d.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool Digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::optional<Date> ReadFixed(std::string_view s) {
    if (s.size() != 19 || s[4] != '/' || s[7] != '/' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    engine::DateTime t;
    if (!Digits(s, 0, 4, t.year) || !Digits(s, 5, 2, t.month) || !Digits(s, 8, 2, t.day) ||
        !Digits(s, 11, 2, t.hour) || !Digits(s, 14, 2, t.minute) || !Digits(s, 17, 2, t.second))
        return std::nullopt;
    if (!engine::IsRealDateTime(t)) return std::nullopt;
    return Date{t.year, t.month, t.day};
}

}  // namespace

Date Today() {
    const engine::DateTime now = engine::WallClock::Current().LocalNow().dateTime;
    return {now.year, now.month, now.day};
}

std::string Format(const Date& date, bool endOfDay) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %s", date.year, date.month, date.day,
                  endOfDay ? "23:59:59" : "00:00:00");
    return buf;
}

std::optional<Date> Read(std::string_view text) {
    if (auto fixed = ReadFixed(text)) return fixed;
    // A store written by a device in another language holds its culture's form; its local date
    // is still the day meant.
    const std::optional<std::int64_t> at = Quorvane::DateText::Parse(text);
    if (!at) return std::nullopt;
    const engine::DateTime local = engine::WallClock::ToLocal(*at);
    return Date{local.year, local.month, local.day};
}

std::int64_t DaysBetween(const Date& from, const Date& to) { return DayNumber(to) - DayNumber(from); }

bool HasDayPassed(const std::string& key) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return false;  // nowhere to remember a payout: never offer one
    const std::optional<Date> stored = Read(prefs->TextValue(key, ""));
    return !stored || DaysBetween(*stored, Today()) >= 1;
}

void StoreToday(const std::string& key) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return;
    prefs->StoreText(key, Format(Today()));
    prefs->Save();
}

}  // namespace tarnwhistle::DailyDay

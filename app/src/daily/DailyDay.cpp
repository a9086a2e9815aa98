/*
 * Turns local calendar days into stored text and back, and decides from them whether a daily
 * reward is due again. StoreToday writes the current day under a key; HasDayPassed reads it back
 * and compares it with the clock. Time of day plays no part in that comparison.
 */
#include "tarnwhistle/DailyDay.h"

#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Preferences.h"
#include "engine/WallClock.h"

namespace tarnwhistle::DailyDay {

namespace {

// With endOfDay the time is 23:59:59, the last second of the same date.
engine::DateTime At(const Date& date, bool endOfDay = false) {
    engine::DateTime t;
    t.year = date.year, t.month = date.month, t.day = date.day;
    if (endOfDay) t.hour = 23, t.minute = 59, t.second = 59;
    return t;
}

}  // namespace

Date Today() {
    const engine::DateTime now = engine::WallClock::Current().LocalNow().dateTime;
    return {now.year, now.month, now.day};
}

std::string Format(const Date& date, bool endOfDay) {
    return engine::FormatStamp(At(date, endOfDay), engine::StampForm::SlashDateTime);
}

// Tries the fixed form that Format writes first, then the looser parser; empty when neither can
// read the text.
std::optional<Date> Read(std::string_view text) {
    if (auto fixed = engine::ParseStamp(text, engine::StampForm::SlashDateTime))
        return Date{fixed->year, fixed->month, fixed->day};
    // A store written by a device in another language holds its culture's form; its local date
    // is still the day meant.
    const std::optional<std::int64_t> at = Quorvane::DateText::Parse(text);
    if (!at) return std::nullopt;
    const engine::DateTime local = engine::WallClock::ToLocal(*at);
    return Date{local.year, local.month, local.day};
}

std::int64_t DaysBetween(const Date& from, const Date& to) { return engine::DaysBetween(At(from), At(to)); }

// Text that cannot be read as a date counts as passed. Stored 30 June and read on 1 July gives 1,
// so true; the same day gives 0, and a stored day ahead of the clock gives a negative number, so
// both are false.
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

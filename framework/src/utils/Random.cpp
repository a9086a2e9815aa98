// The random generator with a fixed formula, the integer size and point, relative-time texts.
#include <cmath>
#include <cstdio>

#include "Quorvane/Profile.h"
#include "Quorvane/Utils.h"

namespace Quorvane::Zozid {

const Size Size::Empty{0, 0};

// Seeds with local time in whole seconds, so two generators made within the same second produce
// the same sequence.
MSRandom::MSRandom() {
    engine::WallTime local = engine::WallClock::Current().LocalNow();
    Seed = local.epochSeconds + local.dateTime.utcOffsetSeconds;
}

int MSRandom::Draw() {
    // Calculated unsigned because signed overflow would be undefined.
    auto s = static_cast<std::uint64_t>(Seed) * 214013ULL + 2531011ULL;  // wraps like the 64-bit original
    Seed = static_cast<std::int64_t>(s);
    // Takes bits 16 to 30, which gives 0 to 32767. With Seed 1, s is 2745024 and the draw is 41.
    return static_cast<int>((s >> 16) & 0x7FFF);
}

int MSRandom::Next() { return Draw(); }
// The result lies in 0 to max - 1, but never above 32767 however large max is. A max of 0 returns
// the raw draw instead of dividing by zero.
int MSRandom::Next(int max) {
    int r = Draw();
    return max == 0 ? r : r % max;
}
// The upper bound is excluded: a draw of 41 with 5 and 15 gives 5 + 41 % 10 = 6. Equal bounds
// return min plus the whole draw, not min itself.
int MSRandom::Next(int min, int max) {
    int r = Draw();
    return max == min ? min + r : min + r % (max - min);
}
std::int64_t MSRandom::RandomTable() { return Draw(); }

// Sums the bytes, so the order of characters does not matter: "ab" and "ba" both give 195, and
// with a max of 10 both give 5. The cast keeps bytes above 127 positive. Seed is neither read nor
// changed.
int MSRandom::UniqueIndexOf(std::string_view id, int max) {
    int sum = 0;
    for (char c : id) sum += static_cast<unsigned char>(c);
    return max == 0 ? sum : sum % max;
}

int MSRandom::GetUniqueIndex(int max) { return UniqueIndexOf(Profile::ADID(), max); }

Size::Size(const Point& p) : width(p.X), height(p.Y) {}
Point Size::ToPoint() const { return {width, height}; }
Size Size::Ceil(engine::Vec2 v) {
    return {static_cast<int>(std::ceil(v.x)), static_cast<int>(std::ceil(v.y))};
}
Size Size::Truncate(engine::Vec2 v) {
    return {static_cast<int>(std::trunc(v.x)), static_cast<int>(std::trunc(v.y))};
}
Size Size::Round(engine::Vec2 v) {
    return {static_cast<int>(std::nearbyint(v.x)), static_cast<int>(std::nearbyint(v.y))};
}
std::string Size::ToString() const {
    return "{Width=" + std::to_string(width) + ", Height=" + std::to_string(height) + "}";
}

// The low half is X and the high half is Y, both signed. The cast to 16 bits restores the sign of
// X and the shift keeps that of Y: 0x0003FFFF gives X = -1, Y = 3.
Point Point::FromInt(std::int32_t packed) {
    return {static_cast<std::int16_t>(packed & 0xFFFF), packed >> 16};
}
Point Point::Ceil(engine::Vec2 v) { return Size::Ceil(v).ToPoint(); }
Point Point::Truncate(engine::Vec2 v) { return Size::Truncate(v).ToPoint(); }
Point Point::Round(engine::Vec2 v) { return Size::Round(v).ToPoint(); }
std::string Point::ToString() const { return "{X=" + std::to_string(X) + ",Y=" + std::to_string(Y) + "}"; }

}  // namespace Quorvane::Zozid

namespace Quorvane {

std::string DateTimeHelper::GetFriendlyRelativeTime(std::int64_t epochMillis) {
    return GetFriendlyRelativeTime(epochMillis, engine::WallClock::Current().NowMillis());
}

// Takes the current time as an argument, so the text depends on nothing but the two values.
std::string DateTimeHelper::GetFriendlyRelativeTime(std::int64_t t, std::int64_t now) {
    // Holds for the same millisecond only; a gap of 400 ms already reads "0 Seconds Ago".
    if (now == t) return "Right Now!";
    const bool past = now >= t;
    const std::int64_t spanMs = past ? now - t : t - now;
    // The limits below compare the exact span, while the printed parts are cut down to whole
    // units: 59.9 seconds is still under 60 and prints 59.
    const double s = spanMs / 1000.0;
    const std::int64_t totalSeconds = spanMs / 1000;
    const int secondsPart = static_cast<int>(totalSeconds % 60);
    const int minutesPart = static_cast<int>((totalSeconds / 60) % 60);
    const int hoursPart = static_cast<int>((totalSeconds / 3600) % 24);
    const std::int64_t days = totalSeconds / 86400;
    // Months count as 30 days and years as 365, without a calendar.
    const std::int64_t months = days / 30, years = days / 365;
    auto n = [](std::int64_t v) { return std::to_string(v); };
    if (s < 60) {
        if (past) return secondsPart == 1 ? "One Second Ago" : n(secondsPart) + " Seconds Ago";
        return "in " + (secondsPart == 1 ? std::string("one second") : n(secondsPart) + " seconds");
    }
    if (s < 120) return past ? "A Minute Ago" : "In A Minute";
    if (s < 2700) return past ? n(minutesPart) + " Minutes Ago" : "In " + n(minutesPart) + " Minutes";
    if (s < 5400) return past ? "An Hour Ago" : "In An Hour";
    if (s < 86400) return past ? n(hoursPart) + " Hours Ago" : "In " + n(hoursPart) + " Hours";
    // Means 24 to 48 hours of distance, not the previous or next calendar day.
    if (s < 172800) return past ? "Yesterday" : "Tomorrow";
    if (s < 2592000) return past ? n(days) + " Days Ago" : "In " + n(days) + " Days";
    if (s < 31104000) {
        std::string m = months < 2 ? "One Month" : n(months) + " Months";
        return past ? (months < 2 ? "One Month Ago" : m + " Ago") : "In " + m;
    }
    // This branch starts at 360 days, where years is still 0, so the test for less than 2 covers
    // both 0 and 1.
    std::string y = years < 2 ? "One Year" : n(years) + " Years";
    return past ? (years < 2 ? "One Year Ago" : y + " Ago") : "In " + y;
}

std::string DateTimeHelper::ToRelativeDate(std::int64_t epochMillis) {
    return ToRelativeDateSpan(static_cast<double>(engine::WallClock::Current().NowMillis() - epochMillis));
}

// A positive span lies in the past and gets no suffix; a negative one gets " from Now".
std::string DateTimeHelper::ToRelativeDateSpan(double spanMillis) {
    double m = spanMillis / 60000.0;
    std::string suffix;
    if (m < 0) {
        m = std::fabs(static_cast<float>(m));
        suffix = " from Now";
    }
    const double hours = std::fabs(spanMillis) / 3600000.0;
    const double days = std::fabs(spanMillis) / 86400000.0;
    auto fill = [](double v) { return std::to_string(static_cast<long long>(v)); };
    // The limits are minutes: 1440 is a day, 43200 thirty days, 525600 a year of 365 days. Minutes
    // and hours are rounded to the nearest, so 100 minutes gives "2 Hrs". Days, months and years
    // are cut down, so 75 days gives "2 Months".
    std::string text;
    if (m < 0.75)
        text = "Seconds";
    else if (m < 1.5)
        text = "1 Min";
    else if (m < 45)
        text = fill(std::nearbyint(m)) + " Min";
    else if (m < 90)
        text = "1 Hr";
    else if (m < 1440)
        text = fill(std::nearbyint(hours)) + " Hrs";
    else if (m < 2880)
        text = "1 Day";
    else if (m < 43200)
        text = fill(std::floor(days)) + " Days";
    else if (m < 86400)
        text = "a Month";
    else if (m < 525600)
        text = fill(std::floor(days / 30)) + " Months";
    else if (m < 1051200)
        text = "a Year";
    else
        text = fill(std::floor(days / 365)) + " Years";
    return text + suffix;
}

engine::DateTime DateTimeHelper::StartOfWeek(const engine::DateTime& date, int firstDay) {
    engine::DateTime day = date;
    day.hour = day.minute = day.second = day.millisecond = 0;
    // Both conversions treat the date as UTC, so each day has 86400 seconds and no clock change
    // can shift the result.
    std::int64_t midnight = engine::WallClock::FromUtc(day);  // calendar arithmetic only
    int weekday = engine::WallClock::ToUtc(midnight).weekday;
    int diff = weekday - firstDay;
    // Wraps to the week already begun: weekday 0 with firstDay 1 gives -1, hence 6 days back.
    // firstDay must use the numbering of the weekday field; on the first day itself diff is 0.
    if (diff < 0) diff += 7;
    engine::DateTime out = engine::WallClock::ToUtc(midnight - diff * 86400LL);
    // The conversion went through UTC, so the offset of the input has to be put back.
    out.utcOffsetSeconds = date.utcOffsetSeconds;
    return out;
}

}  // namespace Quorvane

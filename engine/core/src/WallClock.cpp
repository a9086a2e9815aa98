/*
 * Converts between epoch time and calendar fields, in UTC or local time, and supplies the current
 * clock. Now-queries take milliseconds from the clock's NowMillis, split them into seconds and
 * remainder, and fill a DateTime through the C time functions. Another clock can be installed
 * through SetCurrent, and UtcNow and LocalNow then follow it.
 */
#include "engine/WallClock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {

// Constant initialisation makes this clock usable even from other static initialisers.
constinit SystemWallClock systemClock;
std::atomic<const WallClock*> currentClock{nullptr};

DateTime FromTm(const std::tm& tm, int millisecond) {
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.millisecond = millisecond;
    d.weekday = tm.tm_wday;
    d.yearDay = tm.tm_yday;
    d.utcOffsetSeconds = tm.tm_gmtoff;
    d.daylightSaving = tm.tm_isdst > 0;
    return d;
}

std::tm ToTm(const DateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // A negative value lets mktime work out whether daylight saving applies; FromUtc overrides it.
    tm.tm_isdst = -1;
    return tm;
}

// Floor division so moments before the epoch split into seconds and milliseconds correctly.
WallTime Split(std::int64_t millis, bool local) {
    // Division truncates toward zero, so -1 ms first gives 0 s and -1 ms, which is then corrected
    // to -1 s and 999 ms.
    std::int64_t seconds = millis / 1000;
    int ms = static_cast<int>(millis % 1000);
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    return {seconds, local ? WallClock::ToLocal(seconds, ms) : WallClock::ToUtc(seconds, ms)};
}

}  // namespace

WallTime WallClock::UtcNow() const { return Split(NowMillis(), false); }
WallTime WallClock::LocalNow() const { return Split(NowMillis(), true); }

DateTime WallClock::ToUtc(std::int64_t epochSeconds, int millisecond) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm, millisecond);
}

DateTime WallClock::ToLocal(std::int64_t epochSeconds, int millisecond) {
    // localtime_r need not look at TZ again; tzset makes a changed TZ take effect.
    tzset();
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return FromTm(tm, millisecond);
}

// Returns whole seconds; the millisecond field is dropped. Fields out of range are normalised, so
// January 32 counts as February 1.
std::int64_t WallClock::FromUtc(const DateTime& utc) {
    std::tm tm = ToTm(utc);
    tm.tm_isdst = 0;
    return static_cast<std::int64_t>(timegm(&tm));
}

std::int64_t WallClock::FromLocal(const DateTime& local) {
    tzset();
    std::tm tm = ToTm(local);
    return static_cast<std::int64_t>(std::mktime(&tm));
}

const WallClock& WallClock::Current() {
    const WallClock* clock = currentClock.load();
    return clock ? *clock : systemClock;
}

// Only the pointer is kept, so the clock must outlive its use here. Null brings back the system
// clock.
void WallClock::SetCurrent(const WallClock* clock) { currentClock.store(clock); }

std::int64_t SystemWallClock::NowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine

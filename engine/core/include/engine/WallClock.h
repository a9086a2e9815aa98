#pragma once
// Wall clocks: the calendar date and time, in UTC and in local time (TZ honoured).
// Injectable: the game reads WallClock::Current(); tests install a ManualWallClock.
#include <atomic>
#include <cstdint>

namespace engine {

// A broken-down date and time. Fields use human numbering (month 1-12, day 1-31).
struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4;            // 0 = Sunday
    int yearDay = 0;            // 0 = 1 January
    long utcOffsetSeconds = 0;  // local minus UTC; 0 for UTC
    bool daylightSaving = false;
};

// A moment as seconds since the Unix epoch and its calendar form.
struct WallTime {
    std::int64_t epochSeconds = 0;
    DateTime dateTime;
};

class WallClock {
public:
    constexpr WallClock() = default;
    virtual ~WallClock() = default;
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;

    // Milliseconds since the Unix epoch.
    virtual std::int64_t NowMillis() const = 0;

    WallTime UtcNow() const;
    WallTime LocalNow() const;  // in the zone TZ names now (re-read on every call)

    // Conversions for moments other than now (stored dates, day comparisons).
    static DateTime ToUtc(std::int64_t epochSeconds, int millisecond = 0);
    static DateTime ToLocal(std::int64_t epochSeconds, int millisecond = 0);
    // Back to seconds since the epoch; only year..second are read (local: DST worked out by the zone).
    static std::int64_t FromUtc(const DateTime& utc);
    static std::int64_t FromLocal(const DateTime& local);

    // The process-wide clock: the one set at launch, else the system clock.
    // The caller owns the clock it sets and clears it (nullptr) before destroying it.
    static const WallClock& Current();
    static void SetCurrent(const WallClock* clock);
};

class SystemWallClock final : public WallClock {
public:
    constexpr SystemWallClock() = default;
    std::int64_t NowMillis() const override;
};

// A clock that moves only when told to. Safe to read from other threads while it is set.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(std::int64_t epochMillis = 0) : millis_(epochMillis) {}
    std::int64_t NowMillis() const override { return millis_.load(); }
    void SetMillis(std::int64_t epochMillis) { millis_.store(epochMillis); }
    void SetSeconds(std::int64_t epochSeconds) { millis_.store(epochSeconds * 1000); }
    void AdvanceMillis(std::int64_t ms) { millis_.fetch_add(ms); }
    void AdvanceSeconds(double seconds) { millis_.fetch_add(static_cast<std::int64_t>(seconds * 1000.0)); }

private:
    std::atomic<std::int64_t> millis_;
};

}  // namespace engine

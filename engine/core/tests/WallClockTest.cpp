/*
 * Checks conversion between moments and calendar time, with a manual clock set to fixed moments
 * and the process's TZ variable switched from case to case. Each zone case reads the clock in
 * local time and in UTC, compares the fields and converts both back to the starting second. The
 * other tests cover moments before 1970, advancing the clock, and the replaceable current clock.
 * TZ and the current clock are shared by the whole process, so the fixture puts both back after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/WallClock.h"

namespace engine {
namespace {

// Restores TZ after each test so other tests see the machine's zone.
class WallClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    }
    void TearDown() override {
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library take up the restored value at once.
        tzset();
        // A test may install a clock that lives on its own stack, so the pointer must not outlast
        // the test.
        WallClock::SetCurrent(nullptr);
    }
    static void SetTz(const std::string& tz) { setenv("TZ", tz.c_str(), 1); }

private:
    // Empty when TZ was not set at all; TearDown then removes the variable, which is not the same
    // as setting it to an empty text.
    std::optional<std::string> savedTz_;
};

struct ZoneCase {
    const char* tz;
    std::int64_t epoch;
    // Months count from 1, weekdays from 0 for Sunday, and days of the year from 0: 14 November
    // 2023 is a Tuesday, the 318th day, so it has 2 and 317.
    int year, month, day, hour, minute, second, weekday, yearDay;
    // Seconds east of UTC with daylight saving included, so New York has -18000 in winter and
    // -14400 in summer.
    long offset;
    bool dst;
};

TEST_F(WallClockTest, LocalTimeFollowsTzForAFixedMoment) {
    // Named zones need tzdata; the POSIX rule string does not, so it always runs.
    const ZoneCase cases[] = {
        {"UTC", 1700000000, 2023, 11, 14, 22, 13, 20, 2, 317, 0, false},
        {"Asia/Seoul", 1700000000, 2023, 11, 15, 7, 13, 20, 3, 318, 9 * 3600, false},
        {"America/New_York", 1700000000, 2023, 11, 14, 17, 13, 20, 2, 317, -5 * 3600, false},
        {"America/New_York", 1689000000, 2023, 7, 10, 10, 40, 0, 1, 190, -4 * 3600, true},
        {"EST5EDT,M3.2.0,M11.1.0", 1689000000, 2023, 7, 10, 10, 40, 0, 1, 190, -4 * 3600, true},
        {"Asia/Kolkata", 1700000000, 2023, 11, 15, 3, 43, 20, 3, 318, 5 * 3600 + 1800, false},
        {"Australia/Lord_Howe", 1689000000, 2023, 7, 11, 1, 10, 0, 2, 191, 10 * 3600 + 1800, false},
    };
    ManualWallClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " @" + std::to_string(c.epoch));
        // Only names with a slash are looked up as zone files. A missing one is reported by name
        // and skipped, since the comparisons below would otherwise fail without showing the cause.
        if (std::string(c.tz).find('/') != std::string::npos &&
            !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.tz)) {
            ADD_FAILURE() << "tzdata is missing the zone " << c.tz;
            continue;
        }
        SetTz(c.tz);  // changed between calls on purpose: each call must read TZ afresh
        // The extra 250 ms must appear in the millisecond field and leave epochSeconds unchanged.
        clock.SetMillis(c.epoch * 1000 + 250);
        WallTime local = clock.LocalNow();
        EXPECT_EQ(local.epochSeconds, c.epoch);
        const DateTime& d = local.dateTime;
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.hour, c.hour);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.second, c.second);
        EXPECT_EQ(d.millisecond, 250);
        EXPECT_EQ(d.weekday, c.weekday);
        EXPECT_EQ(d.yearDay, c.yearDay);
        EXPECT_EQ(d.utcOffsetSeconds, c.offset);
        EXPECT_EQ(d.daylightSaving, c.dst);
        // UTC does not move with the zone.
        DateTime utc = clock.UtcNow().dateTime;
        // Minutes since midnight UTC: 1700000000 / 60 % 1440 = 1333, which is 22:13.
        EXPECT_EQ(utc.hour * 60 + utc.minute, c.epoch / 60 % (24 * 60));
        EXPECT_EQ(utc.utcOffsetSeconds, 0);
        // And the calendar form converts back to the same moment.
        EXPECT_EQ(WallClock::FromLocal(d), c.epoch);
        EXPECT_EQ(WallClock::FromUtc(utc), c.epoch);
    }
}

TEST_F(WallClockTest, ManualClockSplitsAndAdvances) {
    SetTz("UTC");
    ManualWallClock clock(-1);  // one millisecond before the epoch
    WallTime t = clock.UtcNow();
    // Whole seconds round down, so -1 ms splits into second -1 and 999 ms; rounding towards zero
    // would give second 0 and a negative remainder.
    EXPECT_EQ(t.epochSeconds, -1);
    EXPECT_EQ(t.dateTime.year, 1969);
    EXPECT_EQ(t.dateTime.month, 12);
    EXPECT_EQ(t.dateTime.day, 31);
    EXPECT_EQ(t.dateTime.second, 59);
    EXPECT_EQ(t.dateTime.millisecond, 999);

    clock.SetSeconds(1700000000);
    // 14 November plus 17 days is 1 December, as November has 30 days.
    clock.AdvanceSeconds(86400 * 17);  // across the month end
    DateTime d = clock.UtcNow().dateTime;
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 1);
    clock.AdvanceMillis(1500);
    // The time of day was 22:13:20, and 1500 ms more makes it 22:13:21.500.
    EXPECT_EQ(clock.UtcNow().dateTime.second, 21);
    EXPECT_EQ(clock.UtcNow().dateTime.millisecond, 500);
}

TEST_F(WallClockTest, CurrentIsTheSystemClockUntilOneIsSet) {
    // Read first, so the clock cannot be behind it; the 60 s allowed below leave room for a slow
    // run.
    std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t now = WallClock::Current().UtcNow().epochSeconds;
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 60);

    ManualWallClock manual(1234567);
    WallClock::SetCurrent(&manual);
    EXPECT_EQ(&WallClock::Current(), &manual);
    // 1234567 ms is given as whole seconds, with the 567 ms left out.
    EXPECT_EQ(WallClock::Current().UtcNow().epochSeconds, 1234);
    // Clearing the pointer brings back a default clock, so Current still has an object to refer
    // to.
    WallClock::SetCurrent(nullptr);
    EXPECT_NE(&WallClock::Current(), &manual);
}

}  // namespace
}  // namespace engine

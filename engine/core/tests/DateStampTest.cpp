// The fixed date forms: written in one way, read back exactly, anything else refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/DateStamp.h"

namespace engine {
namespace {

// Fields left out mean midnight. The values go in unchecked, so tests can build impossible dates
// such as month 13 or year 10000.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    DateTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.millisecond = ms;
    return t;
}

TEST(DateStampTest, EveryFormReadsBackWhatItWrites) {
    // Every field after the year, save the day and month, needs padding in some form: 42 ms must
    // come out as .042, not .42.
    const DateTime t = At(2024, 6, 11, 9, 5, 3, 42);
    struct Case {
        StampForm form;
        const char* text;
    };
    const Case cases[] = {
        {StampForm::IsoUtc, "2024-06-11T09:05:03Z"},
        {StampForm::IsoUtcMillis, "2024-06-11T09:05:03.042Z"},
        {StampForm::DateTimeGmt, "2024-06-11 09:05:03 GMT"},
        {StampForm::DateTime, "2024-06-11 09:05:03"},
        {StampForm::DateTimeMillis, "2024-06-11 09:05:03.042"},
        {StampForm::Date, "2024-06-11"},
        {StampForm::Compact, "20240611-090503"},
        {StampForm::SlashDateTime, "2024/06/11 09:05:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatStamp(t, c.form), c.text);
        // The ASSERT below ends the test on a refused text, before *back is dereferenced.
        const auto back = ParseStamp(c.text, c.form);
        ASSERT_TRUE(back);
        // Compared as text, not field by field, because a form may drop fields: Date keeps no time
        // and Compact no milliseconds, so *back need not equal t.
        EXPECT_EQ(FormatStamp(*back, c.form), c.text);
        // Month 6 and day 11 differ, so a reader and writer that both swapped them would still
        // agree on the text but fail here with day 6.
        EXPECT_EQ(back->year, 2024);
        EXPECT_EQ(back->day, 11);
    }
}

TEST(DateStampTest, ReadingIsStrict) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"2024-02-29 10:00:00", true},   // a leap year
        {"2000-02-29 10:00:00", true},   // divisible by 400
        {"2024-12-31 23:59:60", true},   // a leap second
        {"2024-02-30 10:00:00", false},  // no 30 February
        {"2023-02-29 10:00:00", false},  // not a leap year
        {"1900-02-29 10:00:00", false},  // divisible by 100
        {"2024-04-31 10:00:00", false},
        {"2024-13-01 10:00:00", false},
        {"2024-00-10 10:00:00", false},
        {"2024-06-00 10:00:00", false},
        {"2024-06-11 24:00:00", false},
        {"2024-06-11 10:60:00", false},
        {"2024-06-11 10:00:61", false},
        {"2024-+6-11 10:00:00", false},  // a sign inside a field
        {"2024-06--1 10:00:00", false},
        {"2024-06- 1 10:00:00", false},   // a blank inside a field
        {"2024-6-11 10:00:00", false},    // too few digits
        {"2024-06-11 10:00:00 ", false},  // anything after it
        {"2024-06-11T10:00:00", false},   // another form's separator
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseStamp(c.text, StampForm::DateTime).has_value(), c.ok);
    }
    // The other forms are just as strict: the zone must be the literal GMT, a date without a time
    // still has its day checked against the month, and dashes do not pass for slashes.
    EXPECT_FALSE(ParseStamp("2024-06-11 10:00:00 UTC", StampForm::DateTimeGmt));
    EXPECT_FALSE(ParseStamp("2024-02-30", StampForm::Date));
    EXPECT_FALSE(ParseStamp("2023/02/29 00:00:00", StampForm::SlashDateTime));
    EXPECT_FALSE(ParseStamp("2024-06-11 00:00:00", StampForm::SlashDateTime));
}

TEST(DateStampTest, DaysBetweenCountsCalendarDaysWhateverTheTimes) {
    struct Case {
        DateTime from, to;
        std::int64_t days;
    };
    // The date alone counts. From 31 December 2023 it is 1 day to 1 January, 31 more to 1 February
    // and 29 more to 1 March, which makes 61; with a 28-day February it is 60.
    const Case cases[] = {
        {At(2024, 3, 9, 23, 59, 59), At(2024, 3, 10, 0, 0, 0), 1},  // a second apart, another day
        {At(2024, 3, 10, 0, 0, 0), At(2024, 3, 10, 23, 59, 59), 0},
        {At(2024, 11, 3), At(2024, 11, 2), -1},
        {At(2023, 12, 31), At(2024, 3, 1), 61},  // over a leap day
        {At(2022, 12, 31), At(2023, 3, 1), 60},
        {At(1900, 2, 28), At(1900, 3, 1), 1},  // no 29 February in 1900
        {At(2000, 2, 28), At(2000, 3, 1), 2},  // but in 2000
        {At(1970, 1, 1), At(2024, 6, 11), 19885},
        {At(1, 1, 1), At(1970, 1, 1), 719162},
        {At(9999, 12, 31), At(1, 1, 1), -3652058},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatStamp(c.from, StampForm::DateTime) + " to " +
                     FormatStamp(c.to, StampForm::DateTime));
        EXPECT_EQ(DaysBetween(c.from, c.to), c.days);
        // Swapping the ends must only flip the sign, so each row also checks the opposite
        // direction.
        EXPECT_EQ(DaysBetween(c.to, c.from), -c.days);
    }
    // 01:00 at 13 hours ahead is noon on 10 June in UTC. Converting first would give 0 days; the
    // written dates, 10 and 11 June, give 1.
    DateTime offset = At(2024, 6, 11, 1);
    offset.utcOffsetSeconds = 13 * 3600;  // the zone is not read: the date is the date
    EXPECT_EQ(DaysBetween(At(2024, 6, 10, 23), offset), 1);
}

TEST(DateStampTest, RealDatesAreTheCalendarsOwn) {
    struct Case {
        int y, m, d;
        bool ok;
    };
    // Years run from 1 to 9999. 2100 is divisible by 100 but not by 400, so it has no 29 February,
    // while 2400 has one.
    const Case cases[] = {
        {2024, 2, 29, true}, {2023, 2, 29, false}, {2100, 2, 29, false}, {2400, 2, 29, true},
        {2024, 4, 30, true}, {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false},
        {2024, 0, 1, false}, {2024, 1, 0, false},  {2024, -1, 1, false}, {2024, 1, -1, false},
        {0, 1, 1, false},    {1, 1, 1, true},      {9999, 12, 31, true}, {10000, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(IsRealDate(At(c.y, c.m, c.d)), c.ok);
        // Second 61 is refused when a text is parsed, yet it must not change the answer here.
        EXPECT_EQ(IsRealDate(At(c.y, c.m, c.d, 23, 59, 61)), c.ok) << "the time is not read";
    }
}

}  // namespace
}  // namespace engine

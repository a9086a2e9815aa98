// The app flow's small rules as tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/Contracts.h"
#include "engine/Preferences.h"
#include "tarnwhistle/Rules.h"

namespace {

using namespace tarnwhistle::Rules;

// Feeds plain rule functions with tables of inputs and compares each result with a worked answer,
// so a failing row points at one input. The loading, retention, quality, video and stage-name
// rules depend on their arguments alone. The pack rule also needs a data root, which FortyLevels
// builds in memory. The data-set rule reads and writes stored preferences, so its test installs a
// store of its own for each row and takes it away afterwards.
TEST(LoadingBar, FollowsTheSlowerOfTimeAndLoadAndActivatesAtNineTenths) {
    struct Case {
        float t, progress, fill;
        bool activate;
    };
    // The bar shows the smaller of t / 0.9 and progress / 0.9, kept within 0 and 1. At t 0.45 with
    // load 0.3 that is min(0.5, 0.333) = 0.333. Activation needs both to arrive: t 5 with load 0.6
    // stops at 0.667.
    const Case cases[] = {
        {0, 0, 0, false},
        {0.45f, 0.9f, 0.5f, false},
        {0.45f, 0.3f, 0.333333f, false},
        {0.89f, 0.9f, 0.988888f, false},
        {0.9f, 0.9f, 1, true},
        {5, 0.6f, 0.666666f, false},
        {5, 0.9f, 1, true},
        {-1, 0.5f, 0, false},
    };
    for (const Case& c : cases) {
        LoadingStep s = LoadingFill(c.t, c.progress);
        EXPECT_NEAR(s.fill, c.fill, 1e-4) << "t " << c.t << " load " << c.progress;
        EXPECT_EQ(s.activate, c.activate) << "t " << c.t << " load " << c.progress;
    }
}

TEST(RetentionDays, WholeUtcDaysOneTwoThreeFiveSeven) {
    const std::int64_t first = 1700000000, day = 86400;
    struct Case {
        std::optional<std::int64_t> first;
        std::int64_t now;
        std::optional<int> want;
    };
    // Days are 24-hour spans since the first launch, not calendar dates: first + day - 1 is
    // already the next date in UTC, yet yields nothing. Part days are dropped, so 7 days and 23
    // hours is still 7.
    const Case cases[] = {
        {first, first, std::nullopt},
        {first, first + day - 1, std::nullopt},
        {first, first + day, 1},
        {first, first + 2 * day, 2},
        {first, first + 3 * day + 100, 3},
        {first, first + 4 * day, std::nullopt},
        {first, first + 5 * day, 5},
        {first, first + 6 * day, std::nullopt},
        {first, first + 7 * day + 23 * 3600, 7},
        {first, first + 8 * day, std::nullopt},
        {std::nullopt, first + day, std::nullopt},
        {first, first - 2 * day, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RetentionDay(c.first, c.now), c.want) << "now " << c.now;
}

TEST(LevelQuality, WholeNumberQuotientsTimesAHundred) {
    struct Case {
        bool clear;
        int score, star3, left, total, want;
    };
    // A clear gives score / star3 in integers: 199 / 100 is 1, hence 100. A loss gives the
    // negative of left / total, with at least one unit: 5 / 10 is 0 but still yields -100. A zero
    // divisor also counts as one unit.
    const Case cases[] = {
        {true, 250, 100, 0, 0, 200}, {true, 199, 100, 0, 0, 100}, {true, 300, 100, 0, 0, 300},
        {true, 50, 0, 0, 0, 100},    {false, 0, 0, 5, 10, -100},  {false, 0, 0, 10, 10, -100},
        {false, 0, 0, 25, 10, -200}, {false, 0, 0, 3, 0, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelQuality(c.clear, c.score, c.star3, c.left, c.total), c.want)
            << c.clear << " " << c.score << "/" << c.star3 << " " << c.left << "/" << c.total;
}

// A data root of 40 levels whose reward is the level number.
std::unique_ptr<Data::Root> FortyLevels() {
    auto root = std::make_unique<Data::Root>();
    root->pack = std::make_unique<Data::PackData>();
    for (int i = 0; i < 40; ++i) {
        auto l = std::make_unique<Data::LevelData>();
        l->index = i;
        // Distinct rewards reveal which level PackFor read: 25 can come from level 25 and no
        // other.
        l->reward = i + 1;
        root->pack->levels.push_back(std::move(l));
    }
    return root;
}

TEST(PackModel, PacksOfTenThenFifteenWithTheCounterClamped) {
    auto root = FortyLevels();
    struct Case {
        int c, k;
        int start, size, target, reward, done;
    };
    // The target is start + size, and done is the counter minus start: 12 - 10 = 2. At counter 25
    // the second input decides: 1 shows the finished pack with 15 done, 2 the next one with 0.
    const Case cases[] = {
        {3, 0, 0, 10, 10, 10, 3},
        {7, 0, 0, 10, 10, 10, 7},
        {10, 0, 0, 10, 10, 10, 10},
        {10, 1, 0, 10, 10, 10, 10},
        {20, 1, 10, 15, 25, 25, 10},
        {12, 1, 10, 15, 25, 25, 2},
        {25, 1, 10, 15, 25, 25, 15},
        {25, 2, 25, 15, 40, 50, 0},  // level 40 is the last: 50
        // A lagging counter (the pack reward not paid yet) never shows more than the pack holds.
        {11, 0, 10, 15, 25, 25, 1},
        {27, 1, 25, 15, 40, 50, 2},
        // A corrupt counter: no read before the list, no negative count.
        {20, 9, 10, 15, 25, 25, 10},
        {20, -3, 10, 15, 25, 25, 10},
        {-4, 0, 0, 10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        Pack p = PackFor(c.c, c.k, root.get());
        SCOPED_TRACE("C " + std::to_string(c.c) + " k " + std::to_string(c.k));
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.reward, c.reward);
        EXPECT_EQ(p.done, c.done);
    }
    EXPECT_EQ(PackFor(3, 0, nullptr).reward, 50) << "no data: the shown reward falls back to 50";
}

TEST(ResultVideo, EveryThirdShowingWhileAVideoIsReady) {
    // Zero is included because it divides by three as well, yet must not bring an offer.
    for (int n = 0; n <= 9; ++n) {
        EXPECT_EQ(ResultVideoOffered(n, true), n == 3 || n == 6 || n == 9) << n;
        EXPECT_FALSE(ResultVideoOffered(n, false)) << n;
    }
}

TEST(StageName, TwoDigitLevelAndAuthor) {
    // Two digits are a minimum width: 1 is padded to 01, while 123 is not cut.
    EXPECT_EQ(StageName(1, "kim"), "000_normal/000_normal/01@kim");
    EXPECT_EQ(StageName(123, ""), "000_normal/000_normal/123@");
}

TEST(DataSet, ForcedToBWhileTheCounterIsAtMostTwo) {
    // The process id keeps test runs going on at the same time out of each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("app-dataset-" + std::to_string(::getpid()) + ".db"))
            .string();
    struct Case {
        const char* stored;  // none: nullptr
        int counter;         // -1: absent
        const char* want;
        int counterAfter;
    };
    // A forced row also lifts the counter to 3, so the next choice keeps what is stored.
    const Case cases[] = {
        {nullptr, -1, "B", 3}, {"A", -1, "B", 3}, {"A", 2, "B", 3}, {"A", 3, "A", 3}, {"C", 7, "C", 7},
    };
    for (const Case& c : cases) {
        // Without a new file the values stored by the previous row would stand in for absent ones.
        std::filesystem::remove(path);
        engine::Preferences prefs(path);
        engine::Preferences::SetCurrent(&prefs);
        if (c.stored) prefs.StoreText("DataSet", c.stored);
        if (c.counter >= 0) prefs.StoreInt("UPDATE_ABTEST_COUNT_KEY", c.counter);
        EXPECT_EQ(ChooseDataSet(), c.want);
        EXPECT_EQ(prefs.TextValue("DataSet"), c.want);
        EXPECT_EQ(prefs.IntValue("UPDATE_ABTEST_COUNT_KEY"), c.counterAfter);
        // The store is a local of this loop body, so the current pointer must let go of it before
        // it is destroyed.
        engine::Preferences::SetCurrent(nullptr);
    }
    std::filesystem::remove(path);
}

}  // namespace

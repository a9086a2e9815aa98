// The generator's random numbers are a fixed formula: these values hold with every compiler and
// standard library, so one seed gives the same level files everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "../SeededRandom.h"

namespace levelgen {
namespace {

TEST(SeededRandomTest, OneSeedGivesTheSameNumbersEverywhere) {
    SeededRandom r(20240611);
    std::vector<std::uint64_t> raw;
    for (int i = 0; i < 3; ++i) raw.push_back(r.Next());
    EXPECT_EQ(raw, (std::vector<std::uint64_t>{11079503148043011454ULL, 18333817705575962214ULL,
                                               11980602347095568072ULL}));
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(r.Int(-1, 6));
    EXPECT_EQ(ints, (std::vector<int>{6, 1, -1, 3, 0, 2, 3, 2}));
    std::vector<int> order(6);
    std::iota(order.begin(), order.end(), 0);
    r.Shuffle(order);
    EXPECT_EQ(order, (std::vector<int>{5, 3, 1, 4, 2, 0}));
}

TEST(SeededRandomTest, DrawsStayInRangeAndCoverIt) {
    SeededRandom r(7);
    std::map<int, int> seen;
    for (int i = 0; i < 7000; ++i) {
        const int v = r.Int(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 7u);
    for (auto [v, n] : seen) EXPECT_GT(n, 800) << v;  // about 1000 each
    EXPECT_EQ(r.Int(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        const double c = r.Chance();
        ASSERT_GE(c, 0.0);
        ASSERT_LT(c, 1.0);
    }
    EXPECT_NE(SeededRandom(1).Next(), SeededRandom(2).Next());
}

}  // namespace
}  // namespace levelgen

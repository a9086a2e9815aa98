// Numbers on the tools' command lines are taken whole or not at all.
#include <gtest/gtest.h>

#include <optional>

#include "toolargs/Args.h"

namespace {

TEST(ArgsTest, ParseIntTakesOnlyAWholeNumberInRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"4294967295", 4294967295LL},               // the top of the range
        {"4294967296", std::nullopt},               // one past it
        {"99999999999999999999999", std::nullopt},  // too long for any integer
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"+12", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toolargs::ParseInt(c.text, -10, 4294967295LL), c.expected);
    }
    EXPECT_EQ(toolargs::ParseInt("-11", -10, 10), std::nullopt);  // below the range
}

TEST(ArgsTest, ReadIntNamesTheArgumentWhenItFails) {
    std::int64_t out = 5;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(toolargs::ReadInt("levelgen", "the seed", "abc", 0, 100, out));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "levelgen: the seed must be a whole number from 0 to 100, not \"abc\"\n");
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(toolargs::ReadInt("levelgen", "the seed", "17", 0, 100, out));
    EXPECT_EQ(out, 17);
}

}  // namespace

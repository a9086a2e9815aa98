/*
 * Checks that ReadJson accepts JSON within its depth and size bounds, refuses the rest with a
 * reason, and leaves the output untouched on refusal. It also checks that an ordered document
 * keeps its key order.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/BoundedJson.h"

namespace {

// Nested(2, '[', ']') gives "[[]]".
std::string Nested(int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
}

TEST(BoundedJson, ReadsWithinTheBoundsAndRefusesPastThem) {
    struct Case {
        std::string text;
        bool ok;
        const char* why;  // part of the reason when refused
    };
    // Depths 64 and 65 pin the default limit from both sides.
    const std::vector<Case> cases = {
        {R"({"a":[1,2,{"b":"x"}]})", true, ""},
        {Nested(64, '[', ']'), true, ""},
        {Nested(65, '[', ']'), false, "nested deeper than 64"},
        {Nested(200000, '[', ']'), false, "nested deeper than 64"},
        {"[" + std::string(200000, '{'), false, "nested deeper"},
        // Brackets inside strings, escaped quotes included, are not nesting.
        {"[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]", true, ""},
        {"{\"a\":", false, "parse"},
        {"[1e999999]", false, ""},  // past a double's range: refused, not thrown
        {"", false, "parse"},
    };
    for (const auto& c : cases) {
        // A marker value, which shows below whether a refusal wrote to it.
        nlohmann::json out = 7;
        std::string why;
        EXPECT_EQ(platform::ReadJson(c.text, out, why), c.ok) << c.text.substr(0, 40);
        if (!c.ok) {
            // An empty c.why is found in any text, so that case checks only the refusal.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_EQ(out, 7) << "a refusal leaves the value as it was";
        }
    }
}

TEST(BoundedJson, SizeBoundAndOrderedForm) {
    std::string why;
    nlohmann::ordered_json ordered;
    ASSERT_TRUE(platform::ReadJson(R"({"z":1,"a":2})", ordered, why));
    // A plain json object sorts its keys and would give "a" here.
    EXPECT_EQ(ordered.begin().key(), "z");
    nlohmann::json plain;
    // The text is valid JSON of 101 bytes, so only the 64-byte bound can refuse it.
    EXPECT_FALSE(
        platform::ReadJson(std::string(100, ' ') + "1", plain, why, {.maxBytes = 64, .maxDepth = 8}));
    EXPECT_NE(why.find("larger than 64 bytes"), std::string::npos);
}

}  // namespace

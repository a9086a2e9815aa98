// UTF-8 as the framework reads it: the control center's deciphered texts must be well-formed, the
// cipher's pad counts UTF-16 code units, and notification texts turn \u escapes into characters.
#include <gtest/gtest.h>

#include <string>

#include "NetTestSupport.h"
#include "Quorvane/APLNManager.h"
#include "Quorvane/Encryptor.h"

using Quorvane::Encryptor;
using Zozid::APLNManager;

namespace {

// Encrypt takes malformed bytes without complaint, and it is Decrypt that rejects them, so each
// case goes through both with the same key. The unit count is checked on the raw bytes, malformed
// ones included.
TEST(Utf8, DecipheredTextsMustBeWellFormed) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::size_t utf16Units;  // a malformed sequence counts as one replacement character
    };
    // Some literals are split because a hex escape swallows the hex digits after it: "\x87ab"
    // would be one escape. A sequence with a known lead byte counts once, so c0 af gives 1, while
    // after f8 each of the five bytes counts by itself.
    const Case cases[] = {
        {"ASCII", "abc", true, 3},
        {"two bytes", "\xc3\xa9", true, 1},
        {"three bytes", "\xe9\x87\x91\xe5\xb8\x81", true, 2},
        {"four bytes: an emoji is a surrogate pair", "a\xf0\x9f\x98\x80", true, 3},
        {"the last code point", "\xf4\x8f\xbf\xbf", true, 2},
        {"overlong slash", "\xc0\xaf", false, 1},
        {"overlong NUL in three bytes", "\xe0\x80\x80", false, 1},
        {"overlong in four bytes", "\xf0\x80\x80\xaf", false, 1},
        {"high surrogate", "\xed\xa0\x80", false, 1},
        {"low surrogate", "\xed\xbf\xbf", false, 1},
        {"too large: U+110000", "\xf4\x90\x80\x80", false, 1},
        {"no such lead byte", "\xf8\x88\x80\x80\x80", false, 5},
        {"cut off at the end", "a\xe9\x87", false, 2},
        {"cut off before ASCII",
         "\xe9\x87"
         "ab",
         false, 3},
        {"stray continuation byte",
         "\x80"
         "a",
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encryptor::Utf16Length(c.bytes), c.utf16Units);
        const auto cipher = Encryptor::Encrypt(c.bytes, nettest::kKey, nettest::kKey);
        // Must stop here on failure, since the next step dereferences cipher.
        ASSERT_TRUE(cipher);
        std::string error;
        const auto plain = Encryptor::Decrypt(*cipher, nettest::kKey, nettest::kKey, &error);
        if (c.valid) {
            EXPECT_EQ(plain.value_or("<none>"), c.bytes) << error;
        } else {
            EXPECT_FALSE(plain);
            EXPECT_EQ(error, "the deciphered bytes are not UTF-8");
        }
    }
}

TEST(Utf8, NotificationEscapesBecomeCharacters) {
    struct Case {
        const char* name;
        const char* text;
        std::string expected;
    };
    // Raw strings let the backslashes reach Unescape. A pair is joined first: d83d and de00 give
    // 0x10000 + (0x3d << 10) + 0x200 = U+1F600, written as f0 9f 98 80. A half without its partner
    // becomes U+FFFD (ef bf bd), and the text after it is kept. \xe9 means the code point U+00E9,
    // hence two bytes, not the raw byte. With too few digits only the backslash is lost.
    const Case cases[] = {
        {"basic plane", R"(\u91d1\u5e01)", "\xe9\x87\x91\xe5\xb8\x81"},
        {"an emoji as its surrogate pair", R"(go\ud83d\ude00!)", "go\xf0\x9f\x98\x80!"},
        {"upper-case hex digits", R"(\uD83C\uDF89)", "\xf0\x9f\x8e\x89"},
        {"a lone high surrogate", R"(\ud83dx)", "\xef\xbf\xbdx"},
        {"a high surrogate before another escape", R"(\ud83d\u0041)",
         "\xef\xbf\xbd"
         "A"},
        {"a lone low surrogate", R"(\ude00)", "\xef\xbf\xbd"},
        {"two-digit escape", R"(\x41\xe9)", "A\xc3\xa9"},
        {"a cut-off escape keeps its letter", R"(\ud83)", "ud83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = APLNManager::Unescape(c.text);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(Encryptor::Utf16Length(out), Encryptor::Utf16Length(c.expected));
    }
}

}  // namespace

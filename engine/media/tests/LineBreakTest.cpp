// Where lines break: by the Unicode line-breaking rules, so Chinese punctuation never starts a line
// and an opening mark never ends one; and what the layout does with malformed UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"

namespace engine::testing {
namespace {

// Our own sample: every kind of Chinese punctuation the game's texts use, densely.
constexpr const char* kChinese =
    "欢迎来到弹球世界！瞄准、发射，打碎所有方块。每一关都有新的挑战：炸弹、锁和移动的方块！"
    "准备好了吗？点击“开始”，马上出发。（金币×3）奖励已经送到，请查收！";

// Strings, not chars: each mark takes three bytes in UTF-8.
const std::vector<std::string> kNeverFirst = {"。", "、", "！", "，", "？", "：", "；", "）", "”", "」"};
const std::vector<std::string> kNeverLast = {"（", "“", "「"};

// The text of each laid-out line, runs joined in order.
std::vector<std::string> Lines(const TextLayout& l) {
    std::vector<std::string> lines;
    float y = -1;
    for (const TextRun& r : l.runs) {
        // A new y opens a new line. The comparison is exact, so it relies on all runs of one line
        // carrying the same y; the empty check covers the first run whatever its y.
        if (lines.empty() || r.y != y) lines.emplace_back();
        y = r.y;
        lines.back() += r.text;
    }
    return lines;
}

// Comparing bytes is enough: a whole UTF-8 character cannot match starting in the middle of
// another one.
bool StartsWithAny(const std::string& s, const std::vector<std::string>& marks) {
    for (const auto& m : marks)
        if (s.starts_with(m)) return true;
    return false;
}
bool EndsWithAny(const std::string& s, const std::vector<std::string>& marks) {
    for (const auto& m : marks)
        if (s.ends_with(m)) return true;
    return false;
}

// Sweeps 88 box widths, 90 to 699 in steps of 7, so that breaks fall at many different places in
// the sample.
TEST(LineBreakTest, ChinesePunctuationNeverStartsALine) {
    TextSettings s;
    s.fontSize = 30;
    s.wrap = true;
    int wrappedLines = 0;
    for (float width = 90; width <= 700; width += 7) {
        s.boxSize = {width, 0};
        const TextLayout l = TextEngine::Layout(s, kChinese);
        const auto lines = Lines(l);
        // Ties the lines rebuilt from the runs to the layout's own count; if they differed, the
        // checks below would look at the wrong line ends.
        ASSERT_EQ(static_cast<int>(lines.size()), l.lineCount) << width;
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("width " + std::to_string(width) + " line " + std::to_string(i) + ": " + lines[i]);
            EXPECT_FALSE(StartsWithAny(lines[i], kNeverFirst));
            // The last line ends with the text, not at a break, so the rule does not apply to it.
            if (i + 1 < lines.size()) {
                EXPECT_FALSE(EndsWithAny(lines[i], kNeverLast));
            }
            joined += lines[i];
        }
        EXPECT_EQ(joined, kChinese) << width;  // nothing lost or doubled at the breaks
        // A mark hanging past the right edge to stay with its word would fail here; only half a
        // unit is allowed.
        for (const TextRun& r : l.runs) EXPECT_LE(r.x + r.width, width + 0.5f) << r.text;
        wrappedLines += l.lineCount;
    }
    // Over 88 widths this asks for more than two lines on average, so the loop cannot pass on
    // unwrapped text.
    EXPECT_GT(wrappedLines, 200);  // the widths really wrapped it, many times over
}

TEST(LineBreakTest, WordsStayWholeAcrossColourTagsAndPunctuationKeepsToItsWord) {
    TextSettings s;
    s.fontSize = 20;
    s.wrap = true;
    const float word = TextEngine::Measure(s, "Level").x;
    // Room for one "Level" and a narrow " !", but not for two words, which forces exactly one
    // break.
    s.boxSize = {word * 1.5f, 0};
    // A word coloured in the middle is still one word; "!" after a space stays with the word before.
    auto lines = Lines(TextEngine::Layout(s, "Le<color=#ff0000>vel</color> Level !"));
    // Lines joins the runs "Le" and "vel" again, and the space at the break belongs to neither
    // line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Level", "Level !"}));
}

// One broken sequence gives one U+FFFD, however many bytes it has: the four bytes F4 90 80 80
// become a single mark and the x after them survives.
TEST(LineBreakTest, MalformedUtf8ShowsAsReplacementAndKeepsWhatFollows) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    // Some literals are split because a hex escape takes every hex digit that follows: "\x87ab" in
    // one piece would be read as one number.
    const Case cases[] = {
        {"well formed", "a\xe9\x87\x91\xf0\x9f\x98\x80", "a\xe9\x87\x91\xf0\x9f\x98\x80"},
        {"cut off before ASCII",
         "\xe9\x87"
         "ab",
         r + "ab"},
        {"cut off at the end", "ab\xe9\x87", "ab" + r},
        {"overlong",
         "\xc0\xaf"
         "x",
         r + "x"},
        {"surrogate",
         "\xed\xa0\x80"
         "x",
         r + "x"},
        {"too large",
         "\xf4\x90\x80\x80"
         "x",
         r + "x"},
        {"stray continuation", "x\x80y", "x" + r + "y"},
    };
    TextSettings s;
    s.fontSize = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = Lines(TextEngine::Layout(s, c.bytes));
        // Stops the case here if there is no line, since lines[0] below needs one.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.shown);
    }
}

class LineBreakScreenshot : public MediaTest {};

TEST_F(LineBreakScreenshot, WrappedChineseText) {
    auto panel = SolidSprite("linebreak_panel", 100, 100, "#2a3350");
    struct Block {
        float width, y;
    };
    for (Block b : {Block{560, 3.0f}, Block{330, -1.6f}}) {
        TextSettings settings;
        settings.fontSize = 32;
        settings.wrap = true;
        settings.alignment = BoxAlign::UpperLeft;
        settings.boxSize = {b.width, 0};
        // Laid out once beforehand with height 0 just to learn the wrapped height, which sizes
        // both the panel and the text's box.
        const TextLayout l = TextEngine::Layout(settings, kChinese);
        auto* back = SceneObject::Create("panel");
        back->SetLocalPosition({0, b.y, 1});
        // The panel is 100 pixels wide, so dividing by 100 gives the scale: a 560 wide box needs
        // 5.6.
        back->SetLocalScale({b.width / 100, l.size.y / 100, 1});
        back->Attach<SpriteView>(panel);
        auto* text = SceneObject::Create("text")->Attach<WorldText>(kChinese);
        text->GetObject()->SetLocalPosition({0, b.y, 0});
        text->Settings() = settings;
        // Must follow the copy above, which would otherwise put the height back to 0.
        text->Settings().boxSize = {b.width, l.size.y};
    }
    const std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    // The test checks only that the picture is written; how it looks is left to the eye.
    EXPECT_TRUE(Draw().SavePng((dir / "text_chinese_wrapped.png").string()));
}

}  // namespace
}  // namespace engine::testing

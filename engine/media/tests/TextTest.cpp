// Text layout: measuring, line breaks, alignment, best fit and the colour and size tags.
#include <gtest/gtest.h>

#include "engine/media/Text.h"

namespace engine {
namespace {

TextSettings Base(float size = 30) {
    TextSettings s;
    s.fontSize = size;
    return s;
}

TEST(TextTest, TheSystemFontServesChineseAndLatin) {
    ASSERT_TRUE(TextEngine::HasFont("SystemFont"));
    EXPECT_FALSE(TextEngine::HasFont("NoSuchFont"));
    Vec2 level = TextEngine::Measure(Base(), "关卡 12");
    EXPECT_GT(level.x, 60);
    EXPECT_NEAR(level.y, 30 * 1.2, 10);
    // Wider text measures wider; double size doubles (within hinting).
    Vec2 one = TextEngine::Measure(Base(), "8");
    Vec2 three = TextEngine::Measure(Base(), "888");
    EXPECT_NEAR(three.x, 3 * one.x, 2);
    Vec2 big = TextEngine::Measure(Base(60), "888");
    EXPECT_NEAR(big.x, 2 * three.x, 4);
    // Measuring at a higher pixel scale gives the same size in text units.
    TextLayout hi = TextEngine::Layout(Base(), "888", 2.5f);
    EXPECT_NEAR(hi.size.x, three.x, 2);
}

// A screen of many text sizes (or a text scaling through them) opens more fonts than are kept open:
// those closed to make room are opened again when needed, and measure as before.
TEST(TextTest, MoreSizesThanTheFontsKeptOpenMeasureAsBefore) {
    const Vec2 before = TextEngine::Measure(Base(), "关卡 888");
    for (int size = 10; size < 90; size += 2) {
        const Vec2 m = TextEngine::Measure(Base(static_cast<float>(size)), "关卡 888");
        EXPECT_NEAR(m.x, before.x * static_cast<float>(size) / 30, 0.1f * before.x) << "size " << size;
    }
    const Vec2 after = TextEngine::Measure(Base(), "关卡 888");
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

TEST(TextTest, LineBreaksExplicitAndByWidth) {
    TextSettings s = Base(20);
    EXPECT_EQ(TextEngine::Layout(s, "one").lineCount, 1);
    EXPECT_EQ(TextEngine::Layout(s, "one\ntwo\n\nfour").lineCount, 4);
    s.wrap = true;
    s.boxSize = {120, 0};
    TextLayout l = TextEngine::Layout(s, "the quick brown fox jumps over the lazy dog");
    EXPECT_GT(l.lineCount, 2);
    for (const TextRun& r : l.runs) EXPECT_LE(r.x + r.width, 120.5f) << r.text;
    // Chinese breaks between characters, a word longer than the box between letters.
    l = TextEngine::Layout(s, "这是一个很长的中文句子需要换行显示");
    EXPECT_GT(l.lineCount, 1);
    for (const TextRun& r : l.runs) EXPECT_LE(r.x + r.width, 120.5f);
    l = TextEngine::Layout(s, "supercalifragilisticexpialidocious");
    EXPECT_GT(l.lineCount, 1);
    for (const TextRun& r : l.runs) EXPECT_LE(r.x + r.width, 120.5f);
}

TEST(TextTest, AlignmentPlacesLinesInTheBox) {
    TextSettings s = Base(20);
    s.boxSize = {300, 100};
    struct Case {
        BoxAlign a;
        float x;  // expected run x as a share of the free width
        float y;  // and y as a share of the free height
    };
    for (Case c : {Case{BoxAlign::UpperLeft, 0, 0}, Case{BoxAlign::MiddleCenter, 0.5f, 0.5f},
                   Case{BoxAlign::LowerRight, 1, 1}, Case{BoxAlign::MiddleLeft, 0, 0.5f}}) {
        s.alignment = c.a;
        TextLayout l = TextEngine::Layout(s, "Hi");
        ASSERT_EQ(l.runs.size(), 1u);
        EXPECT_NEAR(l.runs[0].x, (300 - l.size.x) * c.x, 1) << int(c.a);
        EXPECT_NEAR(l.runs[0].y, (100 - l.size.y) * c.y, 1) << int(c.a);
    }
}

TEST(TextTest, BestFitTakesTheLargestSizeThatFits) {
    TextSettings s = Base(30);
    s.shrinkToFit = true;
    s.minSize = 8;
    s.maxSize = 60;
    s.boxSize = {200, 50};
    TextLayout l = TextEngine::Layout(s, "Loading...");
    EXPECT_TRUE(l.fits);
    EXPECT_LE(l.size.x, 200.5f);
    EXPECT_LE(l.size.y, 50.5f);
    // One size up no longer fits.
    TextSettings up = s;
    up.shrinkToFit = false;
    up.fontSize = l.fontSize + 1;
    Vec2 bigger = TextEngine::Measure(up, "Loading...");
    EXPECT_TRUE(bigger.x > 200 || bigger.y > 50) << l.fontSize;
    // Short text is capped at the largest size; an impossible box stops at the smallest.
    s.boxSize = {200, 500};
    EXPECT_EQ(TextEngine::Layout(s, "1").fontSize, 60);
    s.boxSize = {5, 5};
    TextLayout tiny = TextEngine::Layout(s, "Impossible");
    EXPECT_EQ(tiny.fontSize, 8);
    EXPECT_FALSE(tiny.fits);
}

TEST(TextTest, ColourAndSizeTags) {
    const Color white = Color::White();
    struct Case {
        const char* text;
        std::vector<TextSpan> spans;
    };
    const Color red = Color::FromBytes(255, 0, 0), teal = Color::FromBytes(0x12, 0xab, 0xcd, 0x80);
    std::vector<Case> cases = {
        {"plain", {{"plain", 30, white}}},
        {"<color=#ff0000>红</color>色", {{"红", 30, red}, {"色", 30, white}}},
        {"a<size=50>B</size>c", {{"a", 30, white}, {"B", 50, white}, {"c", 30, white}}},
        {"<size=40><color=#12ABCD80>x</color>y</size>", {{"x", 40, teal}, {"y", 40, white}}},
        {"<color=red>x", {{"<color=red>x", 30, white}}},          // only #rrggbb is a colour
        {"</color>x</size>", {{"</color>x</size>", 30, white}}},  // closing without opening
        {"1 < 2 > 0", {{"1 < 2 > 0", 30, white}}},
        {"<size=0>z", {{"<size=0>z", 30, white}}},
        {"<color=#00ff00>open", {{"open", 30, Color::FromBytes(0, 255, 0)}}},
    };
    for (const Case& c : cases) {
        auto spans = TextEngine::ParseRichText(c.text, 30, white);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.text;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.spans[i].text) << c.text;
            EXPECT_EQ(spans[i].size, c.spans[i].size) << c.text;
            EXPECT_EQ(spans[i].color, c.spans[i].color) << c.text;
        }
    }
    EXPECT_EQ(TextEngine::ParseRichText("<color=#ff0000>x</color>", 30, white, false)[0].text,
              "<color=#ff0000>x</color>");
    EXPECT_EQ(TextEngine::StripTags("<size=12>关卡</size> <color=#ffffff>12</color>"), "关卡 12");

    // In a layout, the bigger run shares the baseline with its neighbours.
    TextLayout l = TextEngine::Layout(Base(20), "a<size=60>B</size>c");
    ASSERT_EQ(l.runs.size(), 3u);
    EXPECT_NEAR(l.runs[0].y + l.runs[0].ascent, l.runs[1].y + l.runs[1].ascent, 0.5f);
    EXPECT_GT(l.runs[1].height, 2.5f * l.runs[0].height);
    EXPECT_NEAR(l.runs[2].x, l.runs[1].x + l.runs[1].width, 0.5f);
}

}  // namespace
}  // namespace engine

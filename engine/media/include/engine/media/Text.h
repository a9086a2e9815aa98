#pragma once
// One text renderer for world texts and UI texts: SDL2_ttf fonts by resource name, UTF-8,
// alignment inside a box, explicit and automatic line breaks, best fit between a smallest and
// a largest size, and the tags <color=#rrggbb> (or #rrggbbaa) ... </color> and <size=N> ... </size>.
// Sizes are in text units (pixels at scale 1); the graphics layer rasterises each run at its
// on-screen size and caches it, so a number that changes every hit costs one small texture.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/media/Renderer.h"

namespace engine {

enum class BoxAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextSettings {
    std::string font = "SystemFont";  // resource name under "Fonts"
    float fontSize = 30;
    Color color = Color::White();
    BoxAlign alignment = BoxAlign::MiddleCenter;
    float lineSpacing = 1.0f;  // times the font's line height
    bool richText = true;
    bool wrap = false;         // break lines that are wider than the box
    Vec2 boxSize{0, 0};        // the layout box; a zero side is unbounded
    bool shrinkToFit = false;  // the largest size in [minSize, maxSize] that fits the box
    float minSize = 10;
    float maxSize = 40;
};

// One piece of text of one size and colour on one line, placed in the box: x from the box's
// left, y of the line's top from the box's top (down), both in text units.
struct TextRun {
    std::string text;
    float size = 0;
    Color color;
    float x = 0, y = 0, width = 0, height = 0;
    float ascent = 0;  // baseline below y
};

struct TextLayout {
    std::vector<TextRun> runs;
    Vec2 size{0, 0};     // the laid-out text's own width and height
    Vec2 box{0, 0};      // the box it was placed in (size where the settings' box was unbounded)
    float fontSize = 0;  // the size used (the best fit's choice)
    int lineCount = 0;
    bool fits = true;  // false when best fit had to stop at minSize and still overflows
};

// A styled span after parsing the tags.
struct TextSpan {
    std::string text;
    float size = 0;
    Color color;
};

class TextEngine {
public:
    // Splits rich text into spans; unknown or malformed tags stay as literal text.
    static std::vector<TextSpan> ParseRichText(std::string_view text, float baseSize, Color baseColor,
                                               bool richText = true);
    // Lays text out; `pixelScale` > 1 measures at the rasterised size, results stay in text units.
    static TextLayout Layout(const TextSettings& settings, std::string_view text, float pixelScale = 1);
    // The width and height of the laid-out text (no best fit).
    static Vec2 Measure(const TextSettings& settings, std::string_view text);
    // True when the font resource can be opened.
    static bool HasFont(const std::string& font);
    // The text with the tags removed.
    static std::string StripTags(std::string_view text);
};

// A text in the world (block life numbers, the ball count, score effects). 100 text units are
// one world unit at scale 1, the same as sprites' pixels.
class WorldText : public Renderer {
public:
    WorldText() = default;
    explicit WorldText(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    TextSettings& Settings() { return settings_; }
    const TextSettings& Settings() const { return settings_; }
    Color GetColor() const { return settings_.color; }
    void SetColor(Color c) { settings_.color = c; }
    float FontSize() const { return settings_.fontSize; }
    void SetFontSize(float s) { settings_.fontSize = s; }

    void Render(Graphics& graphics, const Camera& camera) override;

    static constexpr float kUnitsPerWorldUnit = 100.0f;

private:
    std::string text_;
    TextSettings settings_;
};

}  // namespace engine

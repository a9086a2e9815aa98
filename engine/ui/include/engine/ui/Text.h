#pragma once
// A UI text drawn by the shared text renderer inside its rectangle: alignment, line spacing,
// rich-text tags (<color>, <size>), wrapping, and best fit between a smallest and a largest size.
// Its preferred width is the unwrapped text's; its preferred height, the text wrapped (when
// wrapping) to the rectangle's width.
#include <string>

#include "engine/media/Text.h"
#include "engine/ui/Visual.h"

namespace engine::ui {

class Text : public Visual {
public:
    Text() = default;
    explicit Text(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    const std::string& font() const { return settings_.font; }
    void SetFont(std::string font) {
        settings_.font = std::move(font);
        SetLayoutDirty();
    }
    float fontSize() const { return settings_.fontSize; }
    void SetFontSize(float s) {
        settings_.fontSize = s;
        SetLayoutDirty();
    }
    BoxAlign alignment() const { return settings_.alignment; }
    void SetAlignment(BoxAlign a) { settings_.alignment = a; }
    float lineSpacing() const { return settings_.lineSpacing; }
    void SetLineSpacing(float s) {
        settings_.lineSpacing = s;
        SetLayoutDirty();
    }
    bool markupOn() const { return settings_.richText; }
    void SetRichText(bool v) {
        settings_.richText = v;
        SetLayoutDirty();
    }
    // Wrap lines wider than the rectangle (horizontal overflow off).
    bool wrap() const { return settings_.wrap; }
    void SetWrap(bool v) {
        settings_.wrap = v;
        SetLayoutDirty();
    }
    bool shrinkToFitOn() const { return settings_.shrinkToFit; }
    void SetShrinkToFit(bool on, float minSize = 10, float maxSize = 40);
    float shrinkMinSize() const { return settings_.minSize; }
    float shrinkMaxSize() const { return settings_.maxSize; }

    // The layout the text gets in its rectangle now (the best fit's size, the lines).
    TextLayout CurrentLayout() const;
    // The width of the text as drawn (after best fit), like a preferred width read after layout.
    float RenderedWidth() const { return CurrentLayout().size.x; }

    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }

    const TextSettings& settings() const { return settings_; }

protected:
    void DrawShape(const DrawContext& ctx, Color color, Vec2 offset) override;

private:
    TextSettings SettingsForRect() const;
    std::string text_;
    TextSettings settings_;
};

}  // namespace engine::ui

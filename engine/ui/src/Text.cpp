/*
 * Draws a string inside a UI element's rect and measures it for layout. The setters store text or
 * settings and mark the layout dirty. The preferred sizes are then measured from those settings,
 * while drawing and CurrentLayout use a copy fitted to the element's present rect.
 */
#include "engine/ui/Text.h"

#include "engine/media/Graphics.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    SetLayoutDirty();
}

void Text::SetShrinkToFit(bool on, float minSize, float maxSize) {
    settings_.shrinkToFit = on;
    settings_.minSize = minSize;
    settings_.maxSize = maxSize;
    SetLayoutDirty();
}

TextSettings Text::SettingsForRect() const {
    TextSettings s = settings_;
    if (auto* rt = rectTransform()) s.boxSize = rt->size();
    return s;
}

TextLayout Text::CurrentLayout() const { return TextEngine::Layout(SettingsForRect(), text_); }

float Text::preferredWidth() const {
    TextSettings s = settings_;
    s.boxSize = {0, 0};
    s.shrinkToFit = false;
    s.wrap = false;
    return TextEngine::Measure(s, text_).x;
}

// Wrapped text is measured at the rect's current width, so the width must be settled before the
// height is asked for. With wrapping off, or without a rect, the width passed is 0.
float Text::preferredHeight() const {
    TextSettings s = settings_;
    s.shrinkToFit = false;
    float width = rectTransform() ? rectTransform()->size().x : 0;
    s.boxSize = {s.wrap ? width : 0, 0};
    return TextEngine::Measure(s, text_).y;
}

void Text::DrawShape(const DrawContext& ctx, Color color, Vec2 offset) {
    if (text_.empty()) return;
    TextSettings s = SettingsForRect();
    // Tagged colours keep their hue; alpha (and a shadow's colour) apply to every run.
    bool shadowPass = offset.x != 0 || offset.y != 0;
    // In the main pass alpha travels only in the tint: at alpha 0.5 the settings colour keeps
    // alpha 1 and the tint carries 0.5, so it is not applied twice.
    s.color = shadowPass ? Color::White() : Color(color.r, color.g, color.b, 1);
    Color tint = shadowPass ? color : Color(1, 1, 1, color.a);
    Rect r = rectTransform()->rect();
    Vec2 c = r.Center() + offset;
    Affine m = LocalToScreen(ctx) * Affine{1, 0, 0, 1, c.x, c.y};
    ctx.graphics->DrawText(s, text_, m, tint);
}

}  // namespace engine::ui

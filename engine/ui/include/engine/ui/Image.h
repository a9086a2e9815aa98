#pragma once
// An image: a sprite (or a plain colour without one) stretched over its rectangle, sliced for
// panels and buttons (the corners keep their size, edges and centre stretch), or filled part
// way (a progress bar); keepAspect fits the sprite's shape inside the rectangle.
//
// Slice borders are sprite pixels: left, bottom, right, top. They come from SetBorder, else from
// the sprite's entry in the resource "Sprites/slices.txt" ("name left bottom right top" lines).
#include <memory>
#include <string>

#include "engine/media/Sprite.h"
#include "engine/ui/Visual.h"

namespace engine::ui {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

// Slice borders of sprites by name, for sprites whose art has none of its own.
class SpriteSlices {
public:
    static void Set(const std::string& spriteName, SpriteBorder border);
    static SpriteBorder Get(const std::string& spriteName);
    static void Clear();
};

class Image : public Visual {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillStyle { Horizontal, Vertical };
    // Origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top.

    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr sprite);
    // By name through the sprite library; none (and a warning) when it does not exist.
    bool SetSprite(std::string_view name);
    Type type() const { return type_; }
    void SetType(Type t) {
        type_ = t;
        SetLayoutDirty();
    }
    bool keepAspect = false;
    bool fillCenter = true;
    FillStyle fillStyle = FillStyle::Horizontal;
    int fillStart = 0;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = math::ClampUnit(f); }
    // Canvas units per sprite pixel divide by this (bigger: thinner borders).
    float sliceScale = 1;
    void SetBorder(SpriteBorder b) {
        border_ = b;
        hasBorder_ = true;
    }
    SpriteBorder border() const;

    // Sizes the rectangle to the sprite's own size.
    void SizeToSprite();
    // The sprite's size in canvas units (0 without a sprite).
    Vec2 SpriteSize() const;

    float preferredWidth() const override { return SpriteSize().x; }
    float preferredHeight() const override { return SpriteSize().y; }
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }

    // The rectangle the sprite covers in local space (smaller than rect() with keepAspect).
    Rect DrawRect() const;

protected:
    void DrawShape(const DrawContext& ctx, Color color, Vec2 offset) override;

private:
    void DrawSliced(const DrawContext& ctx, const Affine& m, const Rect& r, Color color);
    SpritePtr sprite_;
    Type type_ = Type::Simple;
    float fillAmount_ = 1;
    SpriteBorder border_;
    bool hasBorder_ = false;
};

}  // namespace engine::ui

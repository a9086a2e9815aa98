#pragma once
// Draws one sprite at its object's transform, tinted by a colour with alpha.
#include "engine/media/Renderer.h"
#include "engine/media/Sprite.h"

namespace engine {

class SpriteView : public Renderer {
public:
    SpriteView() = default;
    explicit SpriteView(SpritePtr sprite) : sprite_(std::move(sprite)) {}

    const SpritePtr& GetSprite() const { return sprite_; }
    void SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }
    // By name from the sprite library; an unknown name leaves no sprite (nothing is drawn).
    void SetSprite(std::string_view name) { sprite_ = Sprites::Get(name); }

    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool FlipX() const { return flipX_; }
    bool FlipY() const { return flipY_; }
    void SetFlipX(bool f) { flipX_ = f; }
    void SetFlipY(bool f) { flipY_ = f; }
    // The drawn world rectangle (axis-aligned box around the transformed sprite).
    Rect Bounds() const;

    void Render(Graphics& graphics, const Camera& camera) override;

private:
    SpritePtr sprite_;
    Color color_ = Color::White();
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine

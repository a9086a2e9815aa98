#pragma once
// Sprites by name: vector art (SVG) from the resource folder "Sprites", drawn by the graphics
// layer at the pixel size it appears on screen. A sprite's pixel size is the SVG's own
// width/height; its world size is that divided by its pixels per unit.
//
// Per-sprite pivot and pixels per unit come from "Sprites/sprites.txt":
//     # name      pivotX pivotY [pixelDensity]
//     obj_shooter 0.5    0.0    100
// Names not listed use pivot (0.5, 0.5) and 100 pixels per unit.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct SpriteInfo {
    Vec2 pivot{0.5f, 0.5f};       // 0..1 of the sprite's size, from its bottom-left corner
    float pixelDensity = 100.0f;  // source pixels per world unit
};

class Sprite {
public:
    // None when the text is not an SVG document with a usable size.
    static std::shared_ptr<const Sprite> FromSvg(std::string name, std::string svg, SpriteInfo info = {});

    const std::string& Name() const { return name_; }
    const std::string& Svg() const { return svg_; }
    Vec2 PixelSize() const { return pixelSize_; }
    Vec2 Pivot() const { return info_.pivot; }
    float PixelDensity() const { return info_.pixelDensity; }
    // Size in world units at scale 1.
    Vec2 WorldSize() const { return pixelSize_ / info_.pixelDensity; }
    // The rectangle the sprite covers around its pivot, in world units at scale 1.
    Rect LocalBounds() const;
    // Unique for the life of the process: the key of the drawn-texture caches.
    std::uint64_t Id() const { return id_; }

    Sprite(std::string name, std::string svg, Vec2 pixelSize, SpriteInfo info);

private:
    std::string name_;
    std::string svg_;
    Vec2 pixelSize_;
    SpriteInfo info_;
    std::uint64_t id_;
};

using SpritePtr = std::shared_ptr<const Sprite>;

// The process-wide sprite library. Thread-safe.
class Sprites {
public:
    // The sprite "Sprites/<name>.svg", loaded once and kept; none (and no log line) for a name
    // that does not exist: asking for an absent sprite is part of normal play.
    static SpritePtr Get(std::string_view name);
    // Adds or replaces a sprite made in code (tests, tools); it wins over the folder.
    static void Register(SpritePtr sprite);
    // Forgets everything loaded or registered (after the resource folder changed).
    static void Clear();
    // Names of the sprites in the resource folder, sorted.
    static std::vector<std::string> Available();
};

}  // namespace engine

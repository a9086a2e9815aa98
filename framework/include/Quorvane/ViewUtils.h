#pragma once
// Shared helpers over the UI and media types: the box of a UI rectangle, the sorting order of a
// world text, and cropping a picture to its opaque part.
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/media/Image.h"
#include "engine/media/Renderer.h"
#include "engine/media/Text.h"
#include "engine/ui/RectTransform.h"

namespace Quorvane {

// An axis-aligned box by its centre and size.
struct Bounds {
    engine::Vec3 center;
    engine::Vec3 size;
    engine::Vec3 extents() const { return size * 0.5f; }
    engine::Vec3 min() const { return center - extents(); }
    engine::Vec3 max() const { return center + extents(); }
    bool operator==(const Bounds&) const = default;
};

class APRectTransformEx {
public:
    // From the rectangle's world corners: size = top-right − bottom-left in x and y, centre = bottom-left
    // + half the size; z is 0 in both. A missing rectangle gives an empty box and an error line.
    static Bounds GetBounds(const engine::ui::RectTransform* rect);
};

class APTextMeshEx {
public:
    // A world text draws itself: its renderer is the text mesh. Without one, an error line (and 0).
    static void SetSortingOrder(engine::WorldText* text, int order);
    static int GetSortingOrder(const engine::WorldText* text);

    inline static engine::Handle<engine::Renderer> MR;  // kept for callers; nothing here reads it
};

class APTexture2DEx {
public:
    // Crops the picture to the block between the outermost pixels whose alpha is above 0 (both ends
    // included). A picture without an opaque pixel is left as it is.
    static void Trim(engine::Image& texture);
};

}  // namespace Quorvane

/*
 * Stateless helpers over engine objects: the world-space bounds of a UI rectangle, the sorting
 * order of a world text, and the cropping of an image to its visible pixels. The helpers that take
 * a pointer log an error on null and then return an empty or zero result or do nothing, so the log
 * is the caller's sole sign of the failure.
 */
#include "Quorvane/ViewUtils.h"

#include <algorithm>

#include "engine/Log.h"

namespace Quorvane {

Bounds APRectTransformEx::GetBounds(const engine::ui::RectTransform* rect) {
    if (!rect) {
        engine::Log::Error("APRectTransformEx.GetBounds : the rect transform is null.");
        return {};
    }
    const auto corners = rect->WorldCorners();  // bottom-left, top-left, top-right, bottom-right
    const engine::Vec3 bl = corners[0];
    const engine::Vec3 tr = corners[2];
    const engine::Vec3 size{tr.x - bl.x, tr.y - bl.y, 0};
    // Bounds are given as centre and size: corners (10, 20) and (40, 80) give size (30, 60) and
    // centre (25, 50), with depth left at zero.
    return {{bl.x + size.x * 0.5f, bl.y + size.y * 0.5f, 0}, size};
}

void APTextMeshEx::SetSortingOrder(engine::WorldText* text, int order) {
    if (!text) {
        engine::Log::Error("APTextMeshEx.SetSortingOrder : Could not found 'MeshRenderer'.");
        return;
    }
    text->SetSortingOrder(order);
}

int APTextMeshEx::GetSortingOrder(const engine::WorldText* text) {
    if (!text) {
        engine::Log::Error("APTextMeshEx.GetSortingOrder : Could not found 'MeshRenderer'.");
        return 0;
    }
    return text->DrawOrder();
}

void APTexture2DEx::Trim(engine::Image& texture) {
    const int w = texture.Width(), h = texture.Height();
    // The box starts inside out, so the first pixel with alpha above zero sets all four edges, and
    // right stays -1 if there is none.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (texture.At(x, y).a > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return;  // nothing opaque: cropping would leave no picture
    // Both edges belong to the box, hence the + 1: columns 2 to 5 make a width of 4.
    engine::Image block(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) block.Set(x - left, y - top, texture.At(x, y));
    texture = std::move(block);
}

}  // namespace Quorvane

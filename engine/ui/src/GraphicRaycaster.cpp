/*
 * Tests the graphics of the canvas on its own object against a screen point and appends a hit for
 * each one that passes. Hits come out in collection order and carry depth and sorting order, so
 * that the caller can rank them.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

Camera* GraphicRaycaster::eventCamera() const {
    auto* canvas = GetObject()->GetComponent<Canvas>();
    return canvas ? canvas->EventCamera() : nullptr;
}

void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) {
    auto* canvas = GetObject()->GetComponent<Canvas>();
    auto* ui = UiSystem::Find();
    if (!canvas || !canvas->IsActive() || !ui || !IsActive()) return;
    std::vector<UiSystem::LayerGraphic> graphics;
    ui->CollectLayer(canvas, graphics);
    Camera* cam = canvas->EventCamera();
    int order = canvas->EffectiveSortingOrder();
    for (auto& lg : graphics) {
        Graphic* g = lg.graphic;
        if (!g->raycastTarget() || !lg.blocksRaycasts) continue;
        if (lg.clip && !lg.clip->Contains(screenPoint)) continue;
        if (ignoreReversedGraphics) {
            // A negative determinant marks a mirrored graphic: a scale of -1 in x alone gives -1
            // and is skipped, while -1 in both axes gives 1 and passes.
            Affine m = g->GetObject()->WorldMatrix();
            if (m.a * m.d - m.b * m.c < 0) continue;
        }
        if (!g->Raycast(screenPoint, cam)) continue;
        RaycastResult r;
        r.gameObject = Handle<SceneObject>(g->GetObject());
        r.module = Handle<GraphicRaycaster>(this);
        r.screenPosition = screenPoint;
        r.sortingOrder = order;
        r.depth = g->depth();
        out.push_back(r);
    }
}

}  // namespace engine::ui

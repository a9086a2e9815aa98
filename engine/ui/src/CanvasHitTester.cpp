/*
 * Finds the graphics of one canvas layer under a screen point and appends a hit for each, in the
 * order CollectLayer lists them, without sorting or clearing the output.
 */
#include "engine/ui/CanvasHitTester.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Visual.h"

namespace engine::ui {

Camera* CanvasHitTester::eventCamera() const {
    auto* canvas = GetObject()->Attached<Canvas>();
    return canvas ? canvas->PointerCamera() : nullptr;
}

void CanvasHitTester::CastRay(Vec2 screenPoint, std::vector<PointerHit>& out) {
    auto* canvas = GetObject()->Attached<Canvas>();
    auto* ui = UiSystem::Find();
    if (!canvas || !canvas->IsActive() || !ui || !IsActive()) return;
    std::vector<UiSystem::LayerVisual> graphics;
    ui->CollectLayer(canvas, graphics);
    Camera* cam = canvas->PointerCamera();
    int order = canvas->EffectiveDrawOrder();
    for (auto& lg : graphics) {
        Visual* g = lg.graphic;
        if (!g->hitTarget() || !lg.catchesPointer) continue;
        if (lg.clip && !lg.clip->Contains(screenPoint)) continue;
        // A negative determinant means a mirrored graphic: scale (-1, 1) is skipped, while (-1,
        // -1) is a half turn and stays.
        if (ignoreReversedGraphics) {
            Affine m = g->GetObject()->WorldMatrix();
            if (m.a * m.d - m.b * m.c < 0) continue;
        }
        if (!g->CastRay(screenPoint, cam)) continue;
        PointerHit r;
        r.hitObject = Handle<SceneObject>(g->GetObject());
        r.module = Handle<CanvasHitTester>(this);
        r.screenPosition = screenPoint;
        // Draw order is the same for all hits of this canvas, so depth is what tells them apart.
        r.drawOrder = order;
        r.depth = g->depth();
        out.push_back(r);
    }
}

}  // namespace engine::ui

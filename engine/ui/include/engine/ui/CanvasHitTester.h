#pragma once
// Finds the graphics of one canvas under a screen point. One per canvas (on the canvas object);
// switching it off (SetEnabled(false)) makes the canvas ignore touches. Only graphics that are
// raycast targets count, inside their masks and under groups that block raycasts; the hits are
// ordered by the canvas layer's sort order, then by draw order, so a full-screen panel with a
// raycast target blocks what lies under it.
#include <vector>

#include "engine/Math.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiComponent.h"

namespace engine::ui {

class CanvasHitTester : public UiComponent {
public:
    // Hidden faces (turned away from the viewer) do not count.
    bool ignoreReversedGraphics = true;

    Camera* eventCamera() const;
    // Appends this canvas's hits under `screenPoint`.
    void CastRay(Vec2 screenPoint, std::vector<PointerHit>& out);
};

}  // namespace engine::ui

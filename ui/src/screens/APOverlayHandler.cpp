/*
 * Switches one overlay's object on and off and finds its canvas on first use, keeping a handle so
 * that later calls can skip the search.
 */
#include "Zozid/APOverlayHandler.h"

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace Zozid {

engine::ui::Canvas* APOverlayHandler::OverlayCanvas() const {
    if (!_canvas)
        _canvas = engine::Handle<engine::ui::Canvas>(GetObject()->AttachedBelow<engine::ui::Canvas>(true));
    return _canvas.Get();
}

bool APOverlayHandler::IsActive() const { return GetObject()->IsLiveSelf(); }
void APOverlayHandler::Show() { GetObject()->SetLive(true); }
void APOverlayHandler::Hide() { GetObject()->SetLive(false); }

}  // namespace Zozid

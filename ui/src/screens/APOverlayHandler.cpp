#include "Zozid/APOverlayHandler.h"

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace Zozid {

engine::ui::Canvas* APOverlayHandler::OverlayCanvas() const {
    if (!_canvas)
        _canvas = engine::Handle<engine::ui::Canvas>(GetObject()->GetComponentInChildren<engine::ui::Canvas>(true));
    return _canvas.Get();
}

bool APOverlayHandler::IsActive() const { return GetObject()->ActiveSelf(); }
void APOverlayHandler::Show() { GetObject()->SetActive(true); }
void APOverlayHandler::Hide() { GetObject()->SetActive(false); }

}  // namespace Zozid

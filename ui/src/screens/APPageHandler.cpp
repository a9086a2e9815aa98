#include "Zozid/APPageHandler.h"

#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"

namespace Zozid {

using engine::ui::Canvas;
using engine::ui::GraphicRaycaster;

void APPageHandler::SetPageCamera(engine::Camera* camera) { _camera = engine::Handle<engine::Camera>(camera); }

Canvas* APPageHandler::PageCanvas() const {
    if (!_canvas) _canvas = engine::Handle<Canvas>(GetObject()->GetComponentInChildren<Canvas>(true));
    return _canvas.Get();
}

void APPageHandler::SetPageCanvas(Canvas* canvas) {
    _canvas = engine::Handle<Canvas>(canvas);
    _gr.Reset();
}

GraphicRaycaster* APPageHandler::GR() const {
    if (!_gr)
        if (Canvas* c = PageCanvas()) _gr = engine::Handle<GraphicRaycaster>(c->GetComponent<GraphicRaycaster>());
    return _gr.Get();
}

bool APPageHandler::InputEnabled() const {
    if (GraphicRaycaster* gr = GR()) return gr->IsEnabled();
    return inputFallback_;
}

void APPageHandler::SetInputEnabled(bool enabled) {
    inputFallback_ = enabled;
    if (GraphicRaycaster* gr = GR()) gr->SetEnabled(enabled);
}

void APPageHandler::Show() { GetObject()->SetActive(true); }
void APPageHandler::Hide() { GetObject()->SetActive(false); }

}  // namespace Zozid

/*
 * Gives a page its camera, canvas and visibility, and switches its input through the hit tester on
 * the canvas. Canvas and hit tester are looked up when first needed and then kept.
 */
#include "Zozid/APPageHandler.h"

#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"

namespace Zozid {

using engine::ui::Canvas;
using engine::ui::CanvasHitTester;

void APPageHandler::SetPageCamera(engine::Camera* camera) {
    _camera = engine::Handle<engine::Camera>(camera);
}

Canvas* APPageHandler::PageCanvas() const {
    if (!_canvas) _canvas = engine::Handle<Canvas>(GetObject()->AttachedBelow<Canvas>(true));
    return _canvas.Get();
}

void APPageHandler::SetPageCanvas(Canvas* canvas) {
    _canvas = engine::Handle<Canvas>(canvas);
    // The cached hit tester came from the previous canvas, so GR has to look again.
    _gr.Reset();
}

CanvasHitTester* APPageHandler::GR() const {
    if (!_gr)
        if (Canvas* c = PageCanvas()) _gr = engine::Handle<CanvasHitTester>(c->Attached<CanvasHitTester>());
    return _gr.Get();
}

bool APPageHandler::InputEnabled() const {
    if (CanvasHitTester* gr = GR()) return gr->IsEnabled();
    return inputFallback_;
}

void APPageHandler::SetInputEnabled(bool enabled) {
    // Stored in either case, so InputEnabled has an answer while no hit tester is found.
    inputFallback_ = enabled;
    if (CanvasHitTester* gr = GR()) gr->SetEnabled(enabled);
}

void APPageHandler::Show() { GetObject()->SetLive(true); }
void APPageHandler::Hide() { GetObject()->SetLive(false); }

}  // namespace Zozid

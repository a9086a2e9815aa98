#pragma once
// Base of every page: one page shows at a time; APPageManager changes between them by name.
#include <any>

#include "Zozid/Screen.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class Camera;
}
namespace engine::ui {
class Canvas;
class CanvasHitTester;
}  // namespace engine::ui

namespace Zozid {

class APPageHandler : public engine::Component, public IHandler {
public:
    APPageHandler() = default;

    // The camera that renders the page; popups and overlays over the page draw with it.
    engine::Camera* PageCamera() const { return _camera.Get(); }
    void SetPageCamera(engine::Camera* camera);
    // The page's drawing surface; when none was set, the first canvas at or below the page.
    engine::ui::Canvas* PageCanvas() const;
    void SetPageCanvas(engine::ui::Canvas* canvas);
    // The raycaster of the page's canvas, looked up at first use.
    engine::ui::CanvasHitTester* GR() const;

    // Input on or off: the page's raycaster; a page with input off ignores every touch.
    virtual bool InputEnabled() const;
    virtual void SetInputEnabled(bool enabled);
    void OnWillEnter(const std::any& /*param*/) override {}
    void OnDidEnter(const std::any& /*param*/) override {}
    void OnWillLeave() override {}
    void OnDidLeave() override {}
    // The back key was released while this page owns it (no popup open, no page change running).
    virtual void OnBackKey() {}

    void Show();
    void Hide();

protected:
    engine::Handle<engine::Camera> _camera;
    mutable engine::Handle<engine::ui::Canvas> _canvas;
    mutable engine::Handle<engine::ui::CanvasHitTester> _gr;

private:
    bool inputFallback_ = true;  // without a raycaster the flag is kept here
};

}  // namespace Zozid

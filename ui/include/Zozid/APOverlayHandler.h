#pragma once
// Base of every overlay: a banner drawn over the page with the page's camera, without a stack.
#include <any>

#include "Zozid/Screen.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine::ui {
class Canvas;
}

namespace Zozid {

class APOverlayHandler : public engine::Component, public IHandler {
public:
    APOverlayHandler() = default;

    // Its own drawing surface (at or below its object), looked up at first use.
    engine::ui::Canvas* OverlayCanvas() const;
    bool IsActive() const;
    void Show();
    void Hide();

    void OnWillEnter(const std::any& /*param*/) override {}
    void OnDidEnter(const std::any& /*param*/) override {}
    void OnWillLeave() override {}
    void OnDidLeave() override {}

private:
    mutable engine::Handle<engine::ui::Canvas> _canvas;
};

}  // namespace Zozid

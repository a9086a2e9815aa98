/*
 * Shows and hides overlays by name, using a map that OnCreate fills while hiding each entry.
 * Showing one leaves the others as they are, so several can be up together.
 */
#include "Zozid/APOverlayManager.h"

#include "Registration.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"

namespace Zozid {

APOverlayHandler* APOverlayManager::Find(const std::string& name) {
    auto it = _overlays.find(name);
    return it == _overlays.end() ? nullptr : it->second.Get();
}

bool APOverlayManager::Show(const std::string& name, engine::Camera* camera) {
    APOverlayHandler* overlay = Find(name);
    if (!overlay) {
        engine::Log::Error("APOverlayManager.Show no overlay named '" + name + "'.");
        return false;
    }
    // The camera is set before the overlay goes live; one without a canvas is shown all the same.
    if (engine::ui::Canvas* canvas = overlay->OverlayCanvas()) canvas->SetCanvasCamera(camera);
    overlay->Show();
    overlay->OnWillEnter(std::any{});
    overlay->OnDidEnter(std::any{});
    return true;
}

bool APOverlayManager::Hide(const std::string& name) {
    APOverlayHandler* overlay = Find(name);
    if (!overlay) {
        engine::Log::Error("APOverlayManager.Hide no overlay named '" + name + "'.");
        return false;
    }
    // Hiding a hidden overlay succeeds without running the leave hooks a second time.
    if (!overlay->IsActive()) return true;
    overlay->Hide();
    overlay->OnWillLeave();
    overlay->OnDidLeave();
    return true;
}

void APOverlayManager::OnCreate() {
    detail::RegisterChildren<APOverlayHandler>(GetObject(), _overlays, "APOverlayManager",
                                               [](APOverlayHandler* o) { o->Hide(); });
}

}  // namespace Zozid

/*
 * Opens popups by registered name and keeps the open ones in a stack whose last entry is the
 * current popup. The shorter forms of Show fill in an empty parameter or callback and end in the
 * full camera form. That form puts the popup on top and hands it a callback that takes the entry
 * off again once the showing ends. OnCreate fills the name registry, so a popup can be found only
 * after it has run.
 */
#include "Zozid/APPopupManager.h"

#include <algorithm>

#include "Registration.h"
#include "Zozid/APPageHandler.h"
#include "engine/Log.h"
#include "engine/media/Camera.h"
#include "engine/ui/Canvas.h"

namespace Zozid {

namespace {
engine::Camera* CameraOf(APPageHandler* page) { return page ? page->PageCamera() : nullptr; }
}  // namespace

bool APPopupManager::Show(const std::string& name, APPageHandler* page) {
    return Show(name, CameraOf(page), std::any{}, CloseCallback{});
}
bool APPopupManager::Show(const std::string& name, APPageHandler* page, std::any param) {
    return Show(name, CameraOf(page), std::move(param), CloseCallback{});
}
bool APPopupManager::Show(const std::string& name, APPageHandler* page, CloseCallback closeCallback) {
    return Show(name, CameraOf(page), std::any{}, std::move(closeCallback));
}
bool APPopupManager::Show(const std::string& name, APPageHandler* page, std::any param,
                          CloseCallback closeCallback) {
    return Show(name, CameraOf(page), std::move(param), std::move(closeCallback));
}
bool APPopupManager::Show(const std::string& name, engine::Camera* camera) {
    return Show(name, camera, std::any{}, CloseCallback{});
}
bool APPopupManager::Show(const std::string& name, engine::Camera* camera, std::any param) {
    return Show(name, camera, std::move(param), CloseCallback{});
}
bool APPopupManager::Show(const std::string& name, engine::Camera* camera, CloseCallback closeCallback) {
    return Show(name, camera, std::any{}, std::move(closeCallback));
}

bool APPopupManager::Show(const std::string& name, engine::Camera* camera, std::any param,
                          CloseCallback closeCallback) {
    // Null covers both an unregistered name and a popup that has been destroyed. In either case
    // nothing is shown and closeCallback is not called.
    APPopupHandler* popup = Find(name);
    if (!popup) {
        engine::Log::Error("APPopupManager.Show no popup named '" + name + "'.");
        return false;
    }
    // A showing still closing ends first with its own answer, so its entry is gone and its
    // opener has heard back before this showing goes on the stack.
    popup->EndClose();
    // Set after EndClose, because the callback of an ending showing runs RefreshCurrent and would
    // overwrite it.
    _currentPopup = engine::Handle<APPopupHandler>(popup);
    if (engine::ui::Canvas* canvas = popup->PopupCanvas()) canvas->SetCanvasCamera(camera);
    // Shown again while open: the new showing takes its place on top.
    std::erase_if(popupStack, [popup](const Entry& e) { return !e.popup || e.popup.Get() == popup; });
    // The token stands for this one showing, not for the popup. If the popup is shown again, the
    // old entry and its token go, so a late callback from the old showing locks nothing and leaves
    // the newer entry alone.
    auto showing = std::make_shared<int>(0);
    popupStack.push_back({engine::Handle<APPopupHandler>(popup), showing});
    std::weak_ptr<int> mine = showing;
    popup->Show(std::move(param), [mine, opener = std::move(closeCallback)](const std::any& result) {
        // This showing's own entry leaves, wherever it is in the stack.
        if (auto id = mine.lock())
            std::erase_if(popupStack, [&id](const Entry& e) { return e.showing == id; });
        // Refreshed before the opener is called, so the opener already sees the popup beneath as
        // current and may open another one itself.
        RefreshCurrent();
        if (opener) opener(result);
    });
    return true;
}

void APPopupManager::RefreshCurrent() {
    // Dead entries go first, so the last one left is a live popup. With [A, B] open, closing A
    // leaves B current, while closing B brings back A.
    std::erase_if(popupStack, [](const Entry& e) { return !e.popup; });
    _currentPopup = popupStack.empty() ? engine::Handle<APPopupHandler>() : popupStack.back().popup;
}

APPopupHandler* APPopupManager::CurrentPopup() { return _currentPopup.Get(); }

APPopupHandler* APPopupManager::Find(const std::string& name) {
    auto it = _popups.find(name);
    return it == _popups.end() ? nullptr : it->second.Get();
}

// Listed from bottom to top, without destroyed popups.
std::vector<APPopupHandler*> APPopupManager::Stack() {
    std::vector<APPopupHandler*> out;
    for (auto& e : popupStack)
        if (auto* p = e.popup.Get()) out.push_back(p);
    return out;
}

void APPopupManager::OnCreate() {
    // Each popup found is hidden, even one whose duplicate name is then skipped.
    detail::RegisterChildren<APPopupHandler>(GetObject(), _popups, "APPopupManager",
                                             [](APPopupHandler* p) { p->GetObject()->SetLive(false); });
    popupStack.clear();
}

}  // namespace Zozid

#pragma once
// The popups, registered by object name from the manager's direct children when it wakes, and the
// stack of open popups. The registry and the stack are process-wide (the scene that holds the
// manager is loaded once per process).
//
// Show pushes the popup and shows it over the page with the page's camera; when it closes, its own
// entry leaves the stack (whichever popup is on top), CurrentPopup becomes the new top, and then
// the opener's callback gets the result: it may open the next popup of a chain at once.
#include <any>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Zozid/APPopupHandler.h"
#include "Zozid/Screen.h"
#include "engine/Component.h"

namespace engine {
class Camera;
}

namespace Zozid {

class APPageHandler;

class APPopupManager : public engine::Component {
public:
    // Each returns false (and logs an error) for a name that is not registered.
    static bool Show(const std::string& name, APPageHandler* page);
    static bool Show(const std::string& name, APPageHandler* page, std::any param);
    static bool Show(const std::string& name, APPageHandler* page, CloseCallback closeCallback);
    static bool Show(const std::string& name, APPageHandler* page, std::any param,
                     CloseCallback closeCallback);
    static bool Show(const std::string& name, engine::Camera* camera);
    static bool Show(const std::string& name, engine::Camera* camera, std::any param);
    static bool Show(const std::string& name, engine::Camera* camera, CloseCallback closeCallback);
    static bool Show(const std::string& name, engine::Camera* camera, std::any param,
                     CloseCallback closeCallback);

    // A lambda is a close callback, not a parameter.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::any&>>>
    static bool Show(const std::string& name, APPageHandler* page, F&& closeCallback) {
        return Show(name, page, std::any{}, CloseCallback(std::forward<F>(closeCallback)));
    }
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::any&>>>
    static bool Show(const std::string& name, engine::Camera* camera, F&& closeCallback) {
        return Show(name, camera, std::any{}, CloseCallback(std::forward<F>(closeCallback)));
    }

    static APPopupHandler* CurrentPopup();
    // The registered popup of that name, or none.
    static APPopupHandler* Find(const std::string& name);
    // Open popups, bottom first.
    static std::vector<APPopupHandler*> Stack();

    void OnCreate() override;

private:
    struct Entry {
        engine::Handle<APPopupHandler> popup;
        std::shared_ptr<int> showing;  // identifies one showing
    };
    static void RefreshCurrent();
    static inline engine::Handle<APPopupHandler> _currentPopup;
    static inline std::map<std::string, engine::Handle<APPopupHandler>> _popups;
    static inline std::vector<Entry> popupStack;
};

}  // namespace Zozid

#pragma once
// A full-screen input blocker made in code on first use: an overlay canvas "__ScreenLock__" with a
// dim curtain (80 % black) and a one-line white message, plus the device's activity indicator.
// Without the curtain nothing is seen or blocked; only the activity indicator shows.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace Zozid {

class ScreenLock : public engine::Component {
public:
    static void Lock() { Lock(false, ""); }
    static void Lock(bool enableCurtain) { Lock(enableCurtain, "Loading..."); }
    static void Lock(const std::string& message) { Lock(true, message); }
    static void Lock(bool enableCurtain, const std::string& message);
    static void Unlock();
    // Makes the lock when there is none (or the scene that held it is gone).
    static void Initialize();
    static ScreenLock* Instance() { return instance.Get(); }

    // The device's activity indicator: on or off. The platform installs it; without one nothing turns.
    static void SetActivityIndicator(std::function<void(bool on)> indicator) {
        activityIndicator_ = std::move(indicator);
    }
    static bool ActivityIndicatorOn() { return indicatorOn_; }

    std::string Text() const;
    void SetText(const std::string& text);
    engine::ui::Image* Curtain() const { return curtain.Get(); }
    engine::ui::Text* Message() const { return message.Get(); }

    void OnCreate() override;

private:
    static void SetIndicator(bool on);
    engine::Handle<engine::ui::Text> message;
    engine::Handle<engine::ui::Image> curtain;
    static inline engine::Handle<ScreenLock> instance;
    static inline std::function<void(bool)> activityIndicator_;
    static inline bool indicatorOn_ = false;
};

}  // namespace Zozid

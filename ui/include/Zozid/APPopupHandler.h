#pragma once
// Base of every popup: shown over a page by APPopupManager::Show with a parameter, closed by the
// popup itself with Hide(result), which reaches the opener's close callback.
//
// Show: OnWillEnter(param), the in-animation (when the popup carries an IPopupAnimation), OnDidEnter.
// Hide: OnWillLeave, the out-animation, OnDidLeave, the close callback with the result, then the
// popup's object is switched off. Without an animation both complete inside the call.
// A showing closes once: a second Hide (also during the out-animation) does nothing. A Hide during
// the show (from an enter hook, or while the in-animation plays) ends the show and closes. A Show
// during the out-animation ends that close at once (OnDidLeave, its callback with its own result)
// before the new showing starts.
#include <any>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Zozid/Screen.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine::ui {
class Canvas;
}

namespace Zozid {

class APPopupHandler : public engine::Component, public IHandler {
public:
    APPopupHandler() = default;

    // Normally called by APPopupManager; a direct call bypasses the stack and CurrentPopup.
    void Show() { Show(std::any{}, CloseCallback{}); }
    void Show(std::any param) { Show(std::move(param), CloseCallback{}); }
    void Show(CloseCallback closeCallback) { Show(std::any{}, std::move(closeCallback)); }
    void Show(std::any param, CloseCallback closeCallback);
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::any&>>>
    void Show(F&& closeCallback) {
        Show(std::any{}, CloseCallback(std::forward<F>(closeCallback)));
    }

    void Hide() { Hide(std::any{}); }
    void Hide(const char* result) { Hide(std::any(std::string(result))); }
    void Hide(std::any result);

    // A close still running (its out-animation) ends now: OnDidLeave, then the close callback of
    // that showing with its result. Nothing otherwise.
    void EndClose();

    // True while the in- or out-animation runs.
    bool IsPlayingAnimation() const { return isPlayingAnimation_; }
    // Between Show and the start of its close.
    bool IsShowing() const { return state_ == State::Showing || state_ == State::Open; }

    // The popup's own drawing surface (at or below its object), looked up at first use.
    engine::ui::Canvas* PopupCanvas() const;
    // The animation component on the popup's own object; none: shows and hides at once.
    IPopupAnimation* Animation() const;

    void OnWillEnter(const std::any& /*param*/) override {}
    void OnDidEnter(const std::any& /*param*/) override {}
    void OnWillLeave() override {}
    void OnDidLeave() override {}
    // The back key was released while this popup is on top and not animating.
    virtual void OnBackKey() {}

protected:
    std::any _param;
    CloseCallback _closeCallback;

private:
    enum class State { Hidden, Showing, Open, Closing };
    engine::Routine ShowRoutine(std::uint64_t serial);
    engine::Routine CloseRoutine(std::uint64_t serial);
    void FinishClose(std::uint64_t serial);
    bool StillShowing(std::uint64_t serial) const { return serial == serial_ && state_ == State::Showing; }

    State state_ = State::Hidden;
    std::uint64_t serial_ = 0;  // one per showing
    bool isPlayingAnimation_ = false;
    engine::RoutineHandle showRoutine_;
    engine::RoutineHandle closeRoutine_;
    std::any closeResult_;  // the answer of the showing that is closing
    mutable engine::Handle<engine::ui::Canvas> _canvas;
    mutable engine::Handle<engine::Component> animationComponent_;
    mutable IPopupAnimation* _animation = nullptr;  // valid while animationComponent_ is
};

}  // namespace Zozid

/*
 * Takes a popup through Showing, Open, Closing and Hidden, with an animation each way if a
 * component provides one. Show and Hide each start a routine, and a close ends in FinishClose,
 * which passes the result to the callback. serial_ grows with each Show, so code that resumes
 * after a wait or a hook can tell whether its own showing is still the current one.
 */
#include "Zozid/APPopupHandler.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace Zozid {

engine::ui::Canvas* APPopupHandler::PopupCanvas() const {
    if (!_canvas)
        _canvas = engine::Handle<engine::ui::Canvas>(GetObject()->AttachedBelow<engine::ui::Canvas>(true));
    return _canvas.Get();
}

IPopupAnimation* APPopupHandler::Animation() const {
    // The raw pointer is reused only while its component's handle is alive.
    if (animationComponent_) return _animation;
    _animation = nullptr;
    for (int i = 0; i < GetObject()->ComponentCount(); ++i) {
        engine::Component* c = GetObject()->AttachedAt(i);
        if (auto* a = dynamic_cast<IPopupAnimation*>(c)) {
            animationComponent_ = engine::Handle<engine::Component>(c);
            _animation = a;
            break;
        }
    }
    return _animation;
}

void APPopupHandler::Show(std::any param, CloseCallback closeCallback) {
    // Shown again while its close still runs: that showing ends first, with its own answer.
    EndClose();
    _param = std::move(param);
    _closeCallback = std::move(closeCallback);
    if (state_ == State::Showing && showRoutine_) StopRoutine(showRoutine_);
    isPlayingAnimation_ = false;
    state_ = State::Showing;
    std::uint64_t serial = ++serial_;
    GetObject()->SetLive(true);
    showRoutine_ = StartRoutine(ShowRoutine(serial));
}

engine::Routine APPopupHandler::ShowRoutine(std::uint64_t serial) {
    OnWillEnter(_param);
    if (!StillShowing(serial)) co_return;  // closed from its own enter hook
    if (IPopupAnimation* animation = Animation()) {
        isPlayingAnimation_ = true;
        co_await animation->AnimationIn();
        isPlayingAnimation_ = false;
        if (!StillShowing(serial)) co_return;
    } else {
        GetObject()->SetLive(true);
    }
    OnDidEnter(_param);
    if (StillShowing(serial)) state_ = State::Open;
}

void APPopupHandler::Hide(std::any result) {
    if (!GetObject()->IsLive() || state_ == State::Hidden) {
        if (state_ != State::Hidden) return;
        engine::Log::Error("APPopupHandler.Hide " + GetObject()->Name() + " is not shown.");
        return;
    }
    if (state_ == State::Closing) return;  // this showing closes already
    // Closing during the enter animation stops it there, so OnDidEnter does not follow.
    if (state_ == State::Showing && showRoutine_) StopRoutine(showRoutine_);
    showRoutine_ = {};
    isPlayingAnimation_ = false;
    state_ = State::Closing;
    // Stored before the routine starts, since without an animation the close reaches FinishClose
    // inside StartRoutine.
    closeResult_ = std::move(result);
    closeRoutine_ = {};
    const std::uint64_t serial = serial_;
    engine::RoutineHandle started = StartRoutine(CloseRoutine(serial));
    // A close without animation has already finished inside the call (and its callback may have
    // begun another showing).
    if (serial == serial_ && state_ == State::Closing) closeRoutine_ = started;
}

engine::Routine APPopupHandler::CloseRoutine(std::uint64_t serial) {
    OnWillLeave();
    if (IPopupAnimation* animation = Animation()) {
        isPlayingAnimation_ = true;
        co_await animation->AnimationOut();
        isPlayingAnimation_ = false;
    } else {
        GetObject()->SetLive(false);
    }
    // Cleared while the routine still runs, so that nothing called from here on stops it through
    // its own handle.
    closeRoutine_ = {};
    FinishClose(serial);
}

// Cuts a running close animation short and does the rest of the close at once; in other states it
// does nothing.
void APPopupHandler::EndClose() {
    if (state_ != State::Closing) return;
    if (closeRoutine_) StopRoutine(closeRoutine_);
    closeRoutine_ = {};
    isPlayingAnimation_ = false;
    FinishClose(serial_);
}

void APPopupHandler::FinishClose(std::uint64_t serial) {
    OnDidLeave();
    // Set before the callback, so that a Show made from it finds no close left to end.
    state_ = State::Hidden;
    // Callback and result move into locals first, because a new Show inside the callback
    // overwrites the members. If that happens during showing 4, serial_ becomes 5 and the final
    // test fails.
    CloseCallback callback = std::move(_closeCallback);
    _closeCallback = nullptr;
    std::any result = std::move(closeResult_);
    closeResult_.reset();
    if (callback) callback(result);
    // The callback may have shown this popup again; that showing keeps it on.
    if (serial == serial_ && state_ == State::Hidden) GetObject()->SetLive(false);
}

}  // namespace Zozid

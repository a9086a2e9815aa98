/*
 * Opens a popup by fading in a curtain image and letting the target pop up with a slight overshoot
 * in scale; closing has no visible motion. AnimationIn and AnimationOut start the callback forms
 * and wait frame by frame until the callback sets a flag. Both directions tag their sequence with
 * this object, so starting one kills the one before, and both finish through Complete.
 */
#include "Zozid/CustomPopupAnimation.h"

#include <memory>

#include "Quorvane/TaskManager.h"
#include "Zozid/APPageManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "engine/ui/Image.h"

namespace Zozid {

using namespace engine;

void CustomPopupAnimation::OnCreate() {
    // These values are the resting state later showings are built from, so they must be read
    // before an animation changes them.
    screenSize = GetScreenSize();
    if (SceneObject* t = target.Get()) {
        originalPos = t->LocalPosition();
        originalScale = t->LocalScale();
    }
    if (ui::Image* c = curtain.Get()) originalBackgroundColor = c->color();
}

Vec2 CustomPopupAnimation::GetScreenSize() const {
    // The size is in the page camera's world units if there is a current page with a camera,
    // otherwise it is the general view size.
    APPageHandler* page = APPageManager::CurrentPage();
    Camera* camera = page ? page->PageCamera() : nullptr;
    if (!camera) return Camera::ViewSize();
    Rect view = camera->WorldView();
    return {view.width, view.height};
}

Routine CustomPopupAnimation::AnimationIn() {
    // The flag is shared, so the callback can still write to it if this routine has already gone.
    auto done = std::make_shared<bool>(false);
    AnimateShow([done] { *done = true; });
    while (!*done) co_await NextFrame();
}

Routine CustomPopupAnimation::AnimationOut() {
    auto done = std::make_shared<bool>(false);
    AnimateClose([done] { *done = true; });
    while (!*done) co_await NextFrame();
}

void CustomPopupAnimation::Complete(const std::function<void()>& onComplete) {
    SceneObject* t = target.Get();
    Vec3 d = t ? t->LocalPosition() - originalPos : Vec3{};
    // If the target is further from its resting place than a tenth of the screen diagonal, the
    // callback comes two frames later. For a 1920 by 1080 screen the diagonal is about 2203, so
    // the limit is about 220.
    if (d.Length() > 0.1f * screenSize.Length()) {
        Log::Info("FIXME : PopupAnimation Wait 2 frame");
        Quorvane::TaskManager::DoNextFrame(onComplete, 2);
        return;
    }
    if (onComplete) onComplete();
}

void CustomPopupAnimation::AnimateShow(std::function<void()> onComplete) {
    TweenManager* tweens = tweens::Manager();
    if (!tweens) {
        if (onComplete) onComplete();
        return;
    }
    tweens->Kill(static_cast<const void*>(this));
    SceneObject* t = target.Get();
    if (t) {
        // Hidden until the first scale step starts, so the target does not show while the sequence
        // waits for the curtain.
        t->SetLive(false);
        t->SetLocalPosition(originalPos);
    }
    TweenSequence seq =
        tweens->Sequence().SetId(static_cast<const void*>(this)).BindLifetime(this).SetRealClock(onRealClock);
    if (ui::Image* c = curtain.Get()) {
        c->GetObject()->SetLive(true);
        // The fade starts from the curtain's own colour at zero alpha, so only its opacity
        // changes.
        Color from = originalBackgroundColor;
        from.a = 0;
        c->SetColor(from);
        Handle<ui::Image> ch(c);
        TweenColor([ch] { return ch ? ch->color() : Color(); },
                   [ch](Color v) {
                       if (ch) ch->SetColor(v);
                   },
                   originalBackgroundColor, bgAniTime)
            .BindLifetime(c)
            .SetRealClock(onRealClock);
        // The curtain tween runs beside the sequence, not inside it. This gap is what makes the
        // scale steps wait for it.
        if (isWaitBgAni) seq.AddGap(bgAniTime);
    }
    if (t) {
        Handle<SceneObject> th(t);
        // Scales are taken from the recorded one, so repeated showings do not add up. A scale of 1
        // goes to 1.02, then 0.99, then back to 1, in 0.25 seconds altogether.
        Vec3 s = originalScale;
        seq.Append(TweenScale(t, Vec3{s.x * 1.02f, s.y * 1.02f, s.z}, 0.12f)
                       .WithEase(Ease::OutQuart)
                       .WhenStarted([th] {
                           if (th) th->SetLive(true);
                       }));
        seq.Append(TweenScale(t, Vec3{s.x * 0.99f, s.y * 0.99f, s.z}, 0.08f).WithEase(Ease::OutQuart));
        seq.Append(TweenScale(t, s, 0.05f).WithEase(tweens->DefaultEase()));
    }
    Handle<CustomPopupAnimation> self(this);
    seq.AddCall([self, onComplete] {
        if (self) self->Complete(onComplete);
    });
    seq.Play();
}

void CustomPopupAnimation::AnimateClose(std::function<void()> onComplete) {
    TweenManager* tweens = tweens::Manager();
    if (!tweens) {
        if (onComplete) onComplete();
        return;
    }
    tweens->Kill(static_cast<const void*>(this));
    Handle<CustomPopupAnimation> self(this);
    // The sequence holds just the call, so completion still arrives through the tween manager and
    // the same Complete step as on opening.
    tweens->Sequence()
        .SetId(static_cast<const void*>(this))
        .BindLifetime(this)
        .SetRealClock(onRealClock)
        .AddCall([self, onComplete] {
            if (self) self->Complete(onComplete);
        })
        .Play();
}

}  // namespace Zozid

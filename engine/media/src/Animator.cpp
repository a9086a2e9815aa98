/*
 * Plays named clips on the animator's object, where a clip is a function that builds a tween for
 * it, and holds one tween at a time. Trigger names wait in a queue until Update plays them in
 * turn, so the last one that names a clip decides what keeps running. Deactivation and teardown
 * stop the tween.
 */
#include "engine/media/Animator.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {

void Animator::AddClip(std::string name, Clip clip) {
    for (auto& [n, c] : clips_)
        if (n == name) {
            c = std::move(clip);
            return;
        }
    clips_.emplace_back(std::move(name), std::move(clip));
}

bool Animator::HasClip(std::string_view name) const {
    return std::any_of(clips_.begin(), clips_.end(), [&](auto& c) { return c.first == name; });
}

void Animator::SetTrigger(std::string_view name) {
    if (!IsTriggerSet(name)) pending_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
    std::erase_if(pending_, [&](const std::string& p) { return p == name; });
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

void Animator::StopClip() {
    tween_.Kill();
    tween_ = Tween();
}

void Animator::Play(std::string_view name) {
    for (auto& [n, clip] : clips_) {
        if (n != name) continue;
        // An unknown name never gets here and leaves the running clip alone.
        StopClip();
        current_ = n;
        if (clip && GetObject()) {
            tween_ = clip(*GetObject());
            tween_.BindLifetime(GetObject()->Token());
        }
        return;
    }
}

void Animator::Update() {
    // Triggers set during the frame are taken in the order they were set.
    std::vector<std::string> triggers;
    // Emptied before anything plays: a trigger set while a clip builds its tween waits for the
    // next Update.
    triggers.swap(pending_);
    for (const std::string& t : triggers) Play(t);
}

void Animator::OnDeactivate() { StopClip(); }
void Animator::OnTeardown() { StopClip(); }

}  // namespace engine

#pragma once
// Animator stand-in: named clips that build tweens on the animated object, started by triggers.
// A trigger set with SetTrigger waits until the animator's next update, where it starts the clip
// of that name (stopping the clip that played); ResetTrigger withdraws a trigger still waiting.
// Triggers without a clip are consumed and do nothing. A disabled animator holds its triggers
// and stops its clip; enabled again it goes on with the waiting triggers.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Tween.h"

namespace engine {

class SceneObject;

class Animator : public Component {
public:
    // Builds the clip's tween (or sequence) on the object; the animator links it to the object.
    using Clip = std::function<Tween(SceneObject& object)>;

    void AddClip(std::string name, Clip clip);
    bool HasClip(std::string_view name) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // Starts a clip at once, without a trigger.
    void Play(std::string_view name);
    void StopClip();

    const std::string& CurrentClip() const { return current_; }
    bool IsPlaying() const { return tween_.IsPlaying(); }

    void Update() override;
    void OnDeactivate() override;
    void OnTeardown() override;

private:
    std::vector<std::pair<std::string, Clip>> clips_;
    std::vector<std::string> pending_;
    std::string current_;
    Tween tween_;
};

}  // namespace engine

#pragma once
// The play field's sound effects by name ("ball", "bomb", "warning", ...). Gameplay plays through
// this seam so the UI framework's sound player, with its stored switches, can take over later;
// until then the default player uses the engine's audio directly.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Handle.h"
#include "engine/SceneObject.h"

class IGameSound {
public:
    virtual ~IGameSound() = default;
    // skipIfPlaying: nothing happens while the same clip still plays ("without overlap").
    virtual void Play(const std::string& name, float volume, bool loop, bool skipIfPlaying) = 0;
    // The clip starts `delay` seconds after the call; it counts as playing from the call on.
    virtual void PlayDelayed(float delay, const std::string& name, float volume, bool loop,
                             bool skipIfPlaying) = 0;
    virtual bool IsPlaying(const std::string& name) const = 0;
};

// The default: one engine audio player per clip name on a kept scene object, clips from the
// resource folder "Sounds".
class EngineGameSound : public IGameSound {
public:
    void Play(const std::string& name, float volume, bool loop, bool skipIfPlaying) override;
    void PlayDelayed(float delay, const std::string& name, float volume, bool loop,
                     bool skipIfPlaying) override;
    bool IsPlaying(const std::string& name) const override;

private:
    engine::SceneObject* Host();
    void Start(float delay, const std::string& name, float volume, bool loop, bool skipIfPlaying);
    engine::Handle<engine::SceneObject> host_;
};

class GameSound {
public:
    static void Play(const std::string& name, bool skipIfPlaying = false, float volume = 1,
                     bool loop = false);
    static void PlayDelayed(float delay, const std::string& name, bool skipIfPlaying = false,
                            float volume = 1, bool loop = false);
    static bool IsPlaying(const std::string& name);
    // Replaces the player (none: back to the engine default).
    static void SetPlayer(std::shared_ptr<IGameSound> player);
    static IGameSound& Player();

private:
    static std::shared_ptr<IGameSound> player_;
};

#pragma once
// The sound player: short effects by clip name from a pool of audio players, the two stored
// switches, and a small music API.
//
// The switches live in the preference store as integers; exactly 1 is on, a missing key is on,
// anything else is off; Save writes 1 or 0:
//   "VUDAZ_AVOZI_VAD"  the music switch (EnableBGM)    -- stored first, like the fields' order
//   "ROZUZ_OZIRO_ZUR"  the effects switch (EnableSFX)  -- the one every Play obeys
// They are read once, when the shared record is made; writing a switch does not store it.
//
// Clips are the built-in sound resources clipPath + "/" + name ("Sounds/btn"), loaded once per
// name and cached (a missing one stays cached as missing and plays nothing). Players are reused
// and never destroyed; they live under the kept object "APSound".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Handle.h"

namespace engine {
class AudioClip;
class AudioPlayer;
class SceneObject;
}  // namespace engine

namespace Zozid {

class APSound {
public:
    static constexpr const char* kMusicKey = "VUDAZ_AVOZI_VAD";
    static constexpr const char* kEffectsKey = "ROZUZ_OZIRO_ZUR";
    static constexpr const char* settingsAssetName = "APSoundSetting";
    static constexpr const char* settingsPath = "Resources";

    // The shared record: made at first use from the settings resource "APSoundSetting" (a JSON
    // object whose "clipPath" replaces the default) or with the defaults; the switches are read then.
    static APSound* Instance();
    // The "clipPath" of a settings text; none with the reason when it has no text there.
    static std::optional<std::string> ReadClipPath(const std::string& text, std::string& why);
    // Forgets the shared record (a new engine or preference store); the next use makes it anew.
    static void ResetInstance();

    // Each returns the player used, or none (effects off, or the clip is already playing when
    // canOverlap is false). The player is the pool's: do not keep it.
    static engine::AudioPlayer* Play(const std::string& clipName, float volume = 1, bool loop = false);
    static engine::AudioPlayer* Play(const std::string& clipName, bool canOverlap, float volume, bool loop);
    static engine::AudioPlayer* Play(float delay, const std::string& clipName, bool canOverlap, float volume,
                                     bool loop);
    static bool IsPlaying(const std::string& clipName);
    static void Stop(const std::string& clipName);
    static void ChangeVolume(const std::string& clipName, float volume, bool withFade);
    static void PrevLoadClip(const std::vector<std::string>& clipNames);

    // Music: not gated by the effects switch; none while the music switch is off.
    static engine::AudioPlayer* PlayBGM(const std::string& clipName, float volume = 1, bool loop = true);
    static void StopBGM(bool withFade);
    static void StopBGM(const std::string& clipName, bool withFade);

    static bool EnableBGM();
    static void SetEnableBGM(bool on);  // off stops the music with a short fade
    static bool EnableSFX();
    static void SetEnableSFX(bool on);  // off lets playing effects finish
    // Stores both switches (music, then effects) and flushes the preference store.
    static void Save();

    // --- instance forms
    engine::AudioPlayer* _Play(const std::string& clipName, float volume, bool loop);
    engine::AudioPlayer* _PlaySFX(float delay, const std::string& clipName, bool canOverlap, float volume,
                                  bool loop);
    bool _IsPlaying(const std::string& clipName);
    void _Stop(const std::string& clipName);
    void _ChangeVolume(const std::string& clipName, float volume, bool withFade);
    engine::AudioPlayer* _PlayBGM(const std::string& clipName, float volume, bool loop);
    void _StopBGM(bool withFade);
    void _StopBGM(const std::string& clipName, bool withFade);
    bool _EnableBGM() const { return enableBGM; }
    void _SetEnableBGM(bool on);
    bool _EnableSFX() const { return enableSFX_; }
    void _SetEnableSFX(bool on) { enableSFX_ = on; }

    // The pool in creation order (tests, tools).
    std::vector<engine::AudioPlayer*> Players() const;
    std::shared_ptr<const engine::AudioClip> GetClip(const std::string& name);

    std::string clipPath = "Sounds";

    // The rule of the stored switches: exactly 1 is on, a missing key is on.
    static bool ReadSwitch(const char* key);

private:
    APSound();
    engine::AudioPlayer* GetPlayer();
    engine::AudioPlayer* Start(engine::AudioPlayer* player, const std::string& clipName, float volume,
                               bool loop, float delay);
    void FadeAndStop(engine::AudioPlayer* player, float volume, bool stop);

    std::vector<engine::Handle<engine::AudioPlayer>> players;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> clipDict;
    std::map<std::string, engine::Handle<engine::AudioPlayer>> bgmDict;
    engine::Handle<engine::SceneObject> _parent;
    bool enableBGM = true;
    bool enableSFX_ = true;

    static inline std::unique_ptr<APSound> instance_;
};

}  // namespace Zozid

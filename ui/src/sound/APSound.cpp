/*
 * Plays effects and music through one pool of reusable audio players, held by an instance that is
 * built on first use. The static functions forward to the underscore methods, which look up a clip
 * by name in a cache, take an idle player or add one, and start it. Effects and music have
 * separate switches, and music players are also registered by clip name so that they can be
 * stopped as a group. The switches are read from the preferences at construction and written back
 * by Save.
 */
#include "Zozid/APSound.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "engine/Tween.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioPlayer.h"
#include "engine/media/AudioSystem.h"
#include "platform/BoundedJson.h"

namespace Zozid {

using engine::AudioPlayer;

namespace {
constexpr float kFadeSeconds = 0.3f;
}  // namespace

bool APSound::ReadSwitch(const char* key) {
    engine::Preferences* prefs = engine::Preferences::Current();
    // Sound is on by default: without a preference store or a stored entry the switch reads as
    // true. Once an entry exists, 1 means on and any other number means off.
    if (!prefs || !prefs->HasEntry(key)) return true;
    return prefs->IntValue(key, 0) == 1;  // a text or a float stored there is not the integer 1
}

APSound::APSound() {
    // The settings file is optional. If it is missing, clipPath silently keeps its default; if it
    // is there but unusable, a warning says why.
    if (auto file = engine::Resources::Find(settingsAssetName, {".json", ".txt"})) {
        if (auto text = engine::Resources::LoadText(settingsAssetName)) {
            std::string why;
            if (auto path = ReadClipPath(*text, why))
                clipPath = *path;
            else
                engine::Log::Warning("APSound.Instance " + *file + " has no usable clipPath (" + why +
                                     "); defaults kept.");
        }
    }
    enableBGM = ReadSwitch(kMusicKey);
    enableSFX_ = ReadSwitch(kEffectsKey);
}

// Returns nothing on failure and leaves the reason in why for the caller's warning. Text over 1
// MiB (1 << 20 bytes) is refused.
std::optional<std::string> APSound::ReadClipPath(const std::string& text, std::string& why) {
    nlohmann::json json;
    if (!platform::ReadJson(text, json, why, {.maxBytes = std::size_t{1} << 20})) return std::nullopt;
    if (!json.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    auto it = json.find("clipPath");
    if (it == json.end() || !it->is_string()) {
        why = "\"clipPath\" is not a text";
        return std::nullopt;
    }
    return it->get<std::string>();
}

APSound* APSound::Instance() {
    if (!instance_) instance_.reset(new APSound());
    return instance_.get();
}

// The clip cache and the list of players go with the instance. The next static call builds a new
// one, which reads the settings and switches again.
void APSound::ResetInstance() { instance_.reset(); }

// ---------------------------------------------------------------- static forms

AudioPlayer* APSound::Play(const std::string& clipName, float volume, bool loop) {
    return Instance()->_Play(clipName, volume, loop);
}
AudioPlayer* APSound::Play(const std::string& clipName, bool canOverlap, float volume, bool loop) {
    return Instance()->_PlaySFX(0, clipName, canOverlap, volume, loop);
}
AudioPlayer* APSound::Play(float delay, const std::string& clipName, bool canOverlap, float volume,
                           bool loop) {
    return Instance()->_PlaySFX(delay, clipName, canOverlap, volume, loop);
}
bool APSound::IsPlaying(const std::string& clipName) { return Instance()->_IsPlaying(clipName); }
void APSound::Stop(const std::string& clipName) { Instance()->_Stop(clipName); }
void APSound::ChangeVolume(const std::string& clipName, float volume, bool withFade) {
    Instance()->_ChangeVolume(clipName, volume, withFade);
}
void APSound::PrevLoadClip(const std::vector<std::string>& clipNames) {
    // Looking a clip up is enough to cache it, so a later play of that name needs no load.
    for (const auto& name : clipNames) Instance()->GetClip(name);
}
AudioPlayer* APSound::PlayBGM(const std::string& clipName, float volume, bool loop) {
    return Instance()->_PlayBGM(clipName, volume, loop);
}
void APSound::StopBGM(bool withFade) { Instance()->_StopBGM(withFade); }
void APSound::StopBGM(const std::string& clipName, bool withFade) {
    Instance()->_StopBGM(clipName, withFade);
}
bool APSound::EnableBGM() { return Instance()->_EnableBGM(); }
void APSound::SetEnableBGM(bool on) { Instance()->_SetEnableBGM(on); }
bool APSound::EnableSFX() { return Instance()->_EnableSFX(); }
void APSound::SetEnableSFX(bool on) { Instance()->_SetEnableSFX(on); }

void APSound::Save() {
    // Changing a switch affects memory alone; this call is what makes both last beyond the
    // instance.
    APSound* s = Instance();
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) {
        engine::Log::Error("APSound.Save no preference store.");
        return;
    }
    prefs->StoreInt(kMusicKey, s->enableBGM ? 1 : 0);
    prefs->StoreInt(kEffectsKey, s->enableSFX_ ? 1 : 0);
    prefs->Save();
}

// ---------------------------------------------------------------- pool and clips

std::vector<AudioPlayer*> APSound::Players() const {
    std::vector<AudioPlayer*> out;
    for (auto& p : players)
        if (AudioPlayer* live = p.Get()) out.push_back(live);
    return out;
}

AudioPlayer* APSound::GetPlayer() {
    // Destroyed players are dropped first, which lets the loop below use each handle unchecked.
    // The first idle player is reused, so the pool grows only when all are playing.
    std::erase_if(players, [](const engine::Handle<AudioPlayer>& p) { return !p; });
    for (auto& p : players)
        if (!p->IsPlaying()) return p.Get();
    if (!_parent) {
        engine::SceneObject* parent = engine::SceneObject::Create("APSound");
        // The parent is kept across scenes so that the pooled players below it outlast a scene
        // change. If it is gone anyway, the empty handle makes the next call create another.
        engine::SceneObject::KeepAcrossScenes(parent);
        _parent = engine::Handle<engine::SceneObject>(parent);
    }
    engine::SceneObject* obj = engine::SceneObject::Create("Player", _parent.Get());
    AudioPlayer* player = obj->Attach<AudioPlayer>();
    players.emplace_back(player);
    return player;
}

std::shared_ptr<const engine::AudioClip> APSound::GetClip(const std::string& name) {
    if (auto it = clipDict.find(name); it != clipDict.end()) return it->second;
    engine::AudioSystem* audio = engine::AudioSystem::Current();
    if (!audio) return nullptr;  // nothing to load from yet; not remembered as missing
    auto clip = audio->LoadClip(clipPath + "/" + name);
    // A failed load is cached as null too, so a missing clip is not looked for again on every
    // play.
    clipDict[name] = clip;
    return clip;
}

bool APSound::_IsPlaying(const std::string& clipName) {
    // Clips are compared by pointer, which works because the cache hands out the same object for a
    // name. A clip not cached yet gets loaded by this question.
    auto clip = GetClip(clipName);
    if (!clip) return false;
    for (auto& p : players)
        if (p && p->IsPlaying() && p->Clip() == clip) return true;
    return false;
}

AudioPlayer* APSound::Start(AudioPlayer* player, const std::string& clipName, float volume, bool loop,
                            float delay) {
    // A pooled player still carries the settings of its last use, so clip, volume, loop and mute
    // are all set again. A delay of zero or less plays at once.
    player->SetClip(GetClip(clipName));
    player->SetVolume(volume);
    player->SetLoop(loop);
    player->SetMute(false);
    if (delay > 0)
        player->PlayDelayed(delay);
    else
        player->Play();
    return player;
}

AudioPlayer* APSound::_Play(const std::string& clipName, float volume, bool loop) {
    // Null tells the caller that effects are off and nothing was started. Unlike _PlaySFX, this
    // form does not check whether the clip is already playing.
    if (!enableSFX_) return nullptr;
    return Start(GetPlayer(), clipName, volume, loop, 0);
}

AudioPlayer* APSound::_PlaySFX(float delay, const std::string& clipName, bool canOverlap, float volume,
                               bool loop) {
    // The check covers the whole pool, so a clip now playing as music also blocks an effect of the
    // same name.
    if (!canOverlap && _IsPlaying(clipName)) return nullptr;
    if (!enableSFX_) return nullptr;
    return Start(GetPlayer(), clipName, volume, loop, delay);
}

void APSound::_Stop(const std::string& clipName) {
    // Stops each player holding this clip, music included. The players stay in the pool for reuse.
    for (auto& p : players)
        if (p && p->Clip() && p->ClipName() == clipName) p->Stop();
}

void APSound::FadeAndStop(AudioPlayer* player, float volume, bool stop) {
    // Without a tween manager the volume jumps to its target and the stop follows at once, so the
    // end result is the same.
    engine::TweenManager* tweens = engine::tweens::Manager();
    if (!tweens) {
        player->SetVolume(volume);
        if (stop) player->Stop();
        return;
    }
    // The tween outlives this call, so its functions hold a handle and check it in case the player
    // is destroyed during the fade.
    engine::Handle<AudioPlayer> h(player);
    auto t = tweens
                 ->To([h] { return h ? h->Volume() : 0.0f; },
                      [h](float v) {
                          if (h) h->SetVolume(v);
                      },
                      volume, kFadeSeconds)
                 .BindLifetime(player)
                 .SetRealClock(true);
    // The stop waits for the fade to finish; stopping here would cut the sound off at its old
    // volume.
    if (stop)
        t.WhenDone([h] {
            if (h) h->Stop();
        });
}

void APSound::_ChangeVolume(const std::string& clipName, float volume, bool withFade) {
    // Applies to each player holding the clip. With a fade, a volume of 1 changed to 0.4 glides
    // there over kFadeSeconds and the sound plays on.
    for (auto& p : players) {
        if (!p || !p->Clip() || p->ClipName() != clipName) continue;
        if (withFade)
            FadeAndStop(p.Get(), volume, false);
        else
            p->SetVolume(volume);
    }
}

// ---------------------------------------------------------------- music

AudioPlayer* APSound::_PlayBGM(const std::string& clipName, float volume, bool loop) {
    // With music off nothing is started or registered, so switching it on later does not bring
    // this request back.
    if (!enableBGM) return nullptr;
    // A name still registered (a single stop keeps it) is played anew on a free player.
    AudioPlayer* player = Start(GetPlayer(), clipName, volume, loop, 0);
    // Registered by name for _StopBGM. Starting another name does not stop this one, so two tracks
    // can play together.
    bgmDict[clipName] = engine::Handle<AudioPlayer>(player);
    return player;
}

void APSound::_StopBGM(const std::string& clipName, bool withFade) {
    auto it = bgmDict.find(clipName);
    // An unknown name or a destroyed player is ignored.
    if (it == bgmDict.end() || !it->second) return;
    if (withFade)
        FadeAndStop(it->second.Get(), 0, true);
    else
        it->second->Stop();
}

void APSound::_StopBGM(bool withFade) {
    // The single stop leaves bgmDict unchanged, so calling it inside this loop is allowed.
    // Clearing afterwards does not disturb the fades, which hold their own handles.
    for (auto& [name, player] : bgmDict) _StopBGM(name, withFade);
    bgmDict.clear();
}

void APSound::_SetEnableBGM(bool on) {
    enableBGM = on;
    // Switching off fades out all registered music. Switching on starts nothing; the caller has to
    // play the music again.
    if (!on) _StopBGM(true);
}

}  // namespace Zozid

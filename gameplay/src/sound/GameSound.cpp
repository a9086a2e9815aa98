/*
 * Plays sounds by clip name through one replaceable backend. The static GameSound calls go through
 * Player(), which creates an EngineGameSound on first use unless SetPlayer has put another in
 * place. EngineGameSound keeps one scene object and attaches an AudioPlayer to it for a clip name
 * it has not met, so a repeated name reuses its player instead of adding one.
 */
#include "gameplay/GameSound.h"

#include "engine/media/AudioPlayer.h"
#include "engine/media/AudioSystem.h"

std::shared_ptr<IGameSound> GameSound::player_;

engine::SceneObject* EngineGameSound::Host() {
    // Only an empty handle leads to a new object. That object starts without players, so clips are
    // attached again as they are asked for.
    if (auto* h = host_.Get()) return h;
    engine::SceneObject* obj = engine::SceneObject::Create("GameSound");
    if (!obj) return nullptr;
    engine::SceneObject::KeepAcrossScenes(obj);
    host_ = engine::Handle<engine::SceneObject>(obj);
    return obj;
}

void EngineGameSound::Play(const std::string& name, float volume, bool loop, bool skipIfPlaying) {
    Start(0, name, volume, loop, skipIfPlaying);
}

void EngineGameSound::PlayDelayed(float delay, const std::string& name, float volume, bool loop,
                                  bool skipIfPlaying) {
    Start(delay, name, volume, loop, skipIfPlaying);
}

void EngineGameSound::Start(float delay, const std::string& name, float volume, bool loop,
                            bool skipIfPlaying) {
    engine::AudioSystem* audio = engine::AudioSystem::Current();
    engine::SceneObject* host = Host();
    if (!audio || !host) return;
    engine::AudioPlayer* player = nullptr;
    for (auto* p : host->AllAttached<engine::AudioPlayer>())
        if (p->ClipName() == name) player = p;
    if (!player) {
        auto clip = audio->Sound(name);
        if (!clip) return;  // the audio system logged the missing clip once
        player = host->Attach<engine::AudioPlayer>();
        player->SetClip(clip);
    }
    // Tested before volume and loop are set, so a skipped call leaves the playing sound as it was.
    if (skipIfPlaying && player->IsPlaying()) return;
    player->SetVolume(volume);
    player->SetLoop(loop);
    if (delay > 0)
        player->PlayDelayed(delay);
    else
        player->Play();
}

bool EngineGameSound::IsPlaying(const std::string& name) const {
    // Reads host_ directly instead of calling Host(), so asking about a sound does not create the
    // object.
    auto* host = host_.Get();
    if (!host) return false;
    for (auto* p : host->AllAttached<engine::AudioPlayer>())
        if (p->ClipName() == name) return p->IsPlaying();
    return false;
}

IGameSound& GameSound::Player() {
    if (!player_) player_ = std::make_shared<EngineGameSound>();
    return *player_;
}

void GameSound::SetPlayer(std::shared_ptr<IGameSound> player) { player_ = std::move(player); }

// The flag is second here but last in IGameSound::Play. Bool and float convert silently, so
// swapped arguments would still compile.
void GameSound::Play(const std::string& name, bool skipIfPlaying, float volume, bool loop) {
    Player().Play(name, volume, loop, skipIfPlaying);
}

void GameSound::PlayDelayed(float delay, const std::string& name, bool skipIfPlaying, float volume,
                            bool loop) {
    Player().PlayDelayed(delay, name, volume, loop, skipIfPlaying);
}

bool GameSound::IsPlaying(const std::string& name) { return Player().IsPlaying(name); }

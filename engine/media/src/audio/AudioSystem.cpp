/*
 * Loads clips and plays them on numbered SDL_mixer channels. The constructor opens the device; if
 * a step fails, deviceOpen_ stays false and the system runs silently, still handing out channel
 * numbers and reading clip lengths for the players' timelines. A player acquires a channel, starts
 * and halts clips on it and releases it for reuse. The newest live system is the current one,
 * while the pause flag is shared by them all.
 */
#include "engine/media/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "audio/AudioSamples.h"
#include "audio/Mixer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

namespace {

// Live systems, newest last (constant-initialised: usable at any time).
std::vector<AudioSystem*> g_live;
// Belongs to no single system, so it holds its value while none is alive.
bool g_allPaused = false;

// Accepts both kinds of slash: "ui/click" gives "click".
std::string BaseName(const std::string& resourceName) {
    const auto slash = resourceName.find_last_of("/\\");
    return slash == std::string::npos ? resourceName : resourceName.substr(slash + 1);
}

// MIX_MAX_VOLUME is 128, so a volume of 0.5 becomes 64.
int ToMixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

AudioSystem* AudioSystem::Current() { return g_live.empty() ? nullptr : g_live.back(); }

void AudioSystem::SetAllPaused(bool paused) {
    if (paused == g_allPaused) return;
    g_allPaused = paused;
    // Channels sound only for players, and those are paused only by this and the application's
    // pause: lifting this one resumes them unless the application stays paused.
    const Engine* engine = Engine::Current();
    const bool appPaused = engine && engine->IsPaused();
    // Channel -1 means all channels to SDL_mixer.
    for (AudioSystem* system : g_live) {
        if (!system->deviceOpen_) continue;
        if (paused)
            system->mixer_->Pause(-1);
        else if (!appPaused)
            system->mixer_->Resume(-1);
    }
}

bool AudioSystem::AllPaused() { return g_allPaused; }

AudioSystem::AudioSystem(AudioOptions options) : options_(options) {
    // Registered before the device is tried, so a silent system becomes the current one too.
    g_live.push_back(this);
    if (!options_.openDevice) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no sound system (") + SDL_GetError() + "); sounds stay silent");
        return;
    }
    // Remembered apart from deviceOpen_, because the subsystem must be closed even if a later step
    // fails.
    sdlAudio_ = true;
    const char* why = nullptr;
    mixer_ = media::Mixer(&why);
    if (!mixer_) {
        Log::Warning(std::string("audio: ") + why + "; sounds stay silent");
        return;
    }
    if (mixer_->OpenAudio(options_.frequency, MIX_DEFAULT_FORMAT, 2, options_.bufferSamples) != 0) {
        Log::Warning(std::string("audio: no sound device (") + Mix_GetError() + "); sounds stay silent");
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may open with other settings than those asked for, so the byte rate comes from
    // what it reports: 44100 Hz, 2 channels and 16 bits give 44100 * 2 * 2 = 176400.
    mixer_->QuerySpec(&frequency, &format, &channels);
    mixerBytesPerSecond_ = frequency * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
    deviceOpen_ = mixerBytesPerSecond_ > 0;
    if (!deviceOpen_) {
        mixer_->CloseAudio();
        Log::Warning("audio: the sound device reported no usable format; sounds stay silent");
        return;
    }
    mixer_->AllocateChannels(std::max(1, options_.initialChannels));
}

AudioSystem::~AudioSystem() {
    // Goes first, so Current() no longer offers this system while it is taken down.
    std::erase(g_live, this);
    Kill();  // players see the system gone before the device closes
    // Clips may outlive the system in players' hands: free their samples while the mixer is still up.
    for (auto& weak : loaded_)
        if (auto clip = weak.lock()) clip->samples_.reset();
    clips_.clear();
    if (deviceOpen_) mixer_->CloseAudio();
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---------------------------------------------------------------- clips

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(const std::string& resourceName) {
    // A null entry is a hit as well: a name that failed is not tried again until ClearClipCache().
    if (auto it = clips_.find(resourceName); it != clips_.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    // Resources::Find logs the miss; the cache keeps it to that one line per name.
    if (auto path = Resources::Find(resourceName, {".wav", ".ogg", ""}))
        clip = LoadFromFile(BaseName(resourceName), *path);
    clips_.emplace(resourceName, clip);
    return clip;
}

std::shared_ptr<const AudioClip> AudioSystem::Sound(const std::string& name) {
    return LoadClip(std::string(kSoundFolder) + "/" + name);
}

// Clips that players still hold live on through their shared pointers.
void AudioSystem::ClearClipCache() { clips_.clear(); }

std::shared_ptr<AudioClip> AudioSystem::LoadFromFile(const std::string& name, const std::string& path) {
    if (deviceOpen_) {
        // The 1 tells the mixer to close the file itself, whether or not loading succeeds.
        Mix_Chunk* chunk = mixer_->LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!chunk) {
            Log::Warning("audio: cannot load " + path + ": " + Mix_GetError());
            return nullptr;
        }
        // The mixer has converted the samples to the device's format, so the device's byte rate
        // gives the length: 352800 / 176400 = 2 seconds.
        auto clip =
            std::make_shared<AudioClip>(name, static_cast<double>(chunk->alen) / mixerBytesPerSecond_);
        clip->samples_ = std::make_unique<AudioClip::Samples>();
        clip->samples_->chunk = chunk;
        // Drops entries of clips already gone, so the list does not grow with each reload.
        std::erase_if(loaded_, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
        loaded_.push_back(clip);
        return clip;
    }
    // Silent: the length still matters to the players' timelines.
    SDL_AudioSpec wavFormat{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavFormat, &buffer, &bytes)) {
        Log::Warning("audio: cannot read " + path + ": " + SDL_GetError());
        return nullptr;
    }
    // Only the format and the byte count are needed, so the samples are freed at once.
    SDL_FreeWAV(buffer);
    const double perSecond =
        double(wavFormat.freq) * wavFormat.channels * (SDL_AUDIO_BITSIZE(wavFormat.format) / 8);
    // An unusable format gives length 0, which AudioPlayer::Begin refuses to play.
    return std::make_shared<AudioClip>(name, perSecond > 0 ? bytes / perSecond : 0.0);
}

// ---------------------------------------------------------------- channels

int AudioSystem::AcquireChannel() {
    if (!freeChannels_.empty()) {
        // Lowest first, so channel numbers stay small and dense.
        auto lowest = std::min_element(freeChannels_.begin(), freeChannels_.end());
        const int channel = *lowest;
        freeChannels_.erase(lowest);
        return channel;
    }
    // Numbers are handed out without a device too, so players need no special case.
    const int channel = channelCount_++;
    if (deviceOpen_) {
        // -1 only asks for the count. With 8 allocated and channel 8 wanted, max(9, 16) makes it
        // 16; doubling keeps such calls rare.
        const int allocated = mixer_->AllocateChannels(-1);
        if (channel >= allocated) mixer_->AllocateChannels(std::max(channel + 1, allocated * 2));
        mixer_->Volume(channel, MIX_MAX_VOLUME);
    }
    return channel;
}

void AudioSystem::ReleaseChannel(int channel) {
    if (channel < 0 || channel >= channelCount_) return;
    // Halted before it becomes free, so the next owner gets a quiet channel. Release a channel
    // once for each acquire.
    HaltChannel(channel);
    freeChannels_.push_back(channel);
}

void AudioSystem::StartChannel(int channel, const AudioClip& clip, bool loop, float volume) {
    if (!deviceOpen_ || channel < 0 || !clip.samples_) return;
    mixer_->Volume(channel, ToMixerVolume(volume));
    // A loop count of -1 repeats forever and 0 plays once; the last -1 sets no time limit.
    if (mixer_->PlayChannelTimed(channel, clip.samples_->chunk, loop ? -1 : 0, -1) < 0)
        Log::Warning("audio: cannot play \"" + clip.Name() + "\": " + Mix_GetError());
}

void AudioSystem::HaltChannel(int channel) {
    if (deviceOpen_ && channel >= 0) mixer_->HaltChannel(channel);
}

void AudioSystem::SetChannelVolume(int channel, float volume) {
    if (deviceOpen_ && channel >= 0) mixer_->Volume(channel, ToMixerVolume(volume));
}

void AudioSystem::PauseChannel(int channel, bool paused) {
    if (!deviceOpen_ || channel < 0) return;
    if (paused)
        mixer_->Pause(channel);
    else
        mixer_->Resume(channel);
}

}  // namespace engine

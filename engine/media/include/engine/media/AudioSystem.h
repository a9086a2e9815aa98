#pragma once
// The engine's sound output: the mixer device, the clip cache and the mixer's channels.
//
// One per process, owned by whoever starts the game (tests make their own), after the engine and
// before the first sound; AudioSystem::Current() finds it. Without a sound device (or with
// AudioOptions::openDevice false) everything still works, silently: clips keep their names and
// lengths and players keep their state, so game logic behaves the same with and without sound.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Handle.h"
#include "engine/media/AudioClip.h"

namespace engine {

namespace media {
struct MixerApi;
}

struct AudioOptions {
    bool openDevice = true;  // false: never touch the sound hardware
    int frequency = 44100;
    int bufferSamples = 1024;  // per mixing pass; smaller answers sooner but costs more wake-ups
    int initialChannels = 16;  // more are added when every channel has a player
};

class AudioSystem : public Tracked {
public:
    // The resource folder that holds the game's sound clips.
    static constexpr const char* kSoundFolder = "Sounds";

    explicit AudioSystem(AudioOptions options = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The newest live system, or none.
    static AudioSystem* Current();

    bool IsDeviceOpen() const { return deviceOpen_; }

    // A clip by resource name without extension ("Sounds/btn"; .wav, then .ogg). Loaded once and
    // cached; a name without a resource gives none (one log line, then it is remembered as missing).
    std::shared_ptr<const AudioClip> LoadClip(const std::string& resourceName);
    // LoadClip of kSoundFolder + "/" + name.
    std::shared_ptr<const AudioClip> Sound(const std::string& name);
    // Forgets cached clips and misses (players keep the clips they hold), e.g. after the resource
    // folder changed.
    void ClearClipCache();

    // Mixer channels handed to players so far; each playing player has one of its own.
    int ChannelCount() const { return channelCount_; }

    // The global pause, for whatever takes the screen and the sound from the game (a full-screen
    // ad): every player holds its timeline and its sound, as while the application is paused, and a
    // play started meanwhile waits silent; lifting it lets them all go on where they were. Process
    // wide, kept with or without a live system.
    static void SetAllPaused(bool paused);
    static bool AllPaused();

private:
    friend class AudioPlayer;

    // A channel of the caller's own until ReleaseChannel; channels grow when all are taken.
    int AcquireChannel();
    void ReleaseChannel(int channel);
    void StartChannel(int channel, const AudioClip& clip, bool loop, float volume);
    void HaltChannel(int channel);
    void SetChannelVolume(int channel, float volume);
    void PauseChannel(int channel, bool paused);

    std::shared_ptr<AudioClip> LoadFromFile(const std::string& name, const std::string& path);

    AudioOptions options_;
    bool sdlAudio_ = false;  // our reference on SDL's audio subsystem
    bool deviceOpen_ = false;
    const media::MixerApi* mixer_ = nullptr;  // loaded with the device
    int mixerBytesPerSecond_ = 0;
    int channelCount_ = 0;
    std::vector<int> freeChannels_;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;  // null: known to be missing
    std::vector<std::weak_ptr<AudioClip>> loaded_;  // every clip with samples, for shutdown
};

}  // namespace engine

#pragma once
// A sound clip: decoded samples ready for the mixer, with its name and length.
// Clips come from AudioSystem::LoadClip and are shared by the players that use them.
#include <memory>
#include <string>

namespace engine {

class AudioClip {
public:
    // A clip without samples: it plays as silence for `lengthSeconds` (also what every clip turns
    // into when the audio device could not be opened or has been shut down).
    AudioClip(std::string name, double lengthSeconds);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The last part of the resource name: "Sounds/btn" is "btn".
    const std::string& Name() const { return name_; }
    double Length() const { return length_; }
    bool HasSamples() const { return samples_ != nullptr; }

private:
    friend class AudioSystem;
    struct Samples;  // the mixer's chunk; only the audio sources see inside

    std::string name_;
    double length_ = 0;
    std::unique_ptr<Samples> samples_;
};

}  // namespace engine

/*
 * Gives a clip its name and a length that is never below zero seconds.
 */
#include "engine/media/AudioClip.h"

#include <algorithm>

#include "audio/AudioSamples.h"

namespace engine {

AudioClip::AudioClip(std::string name, double lengthSeconds)
    : name_(std::move(name)), length_(std::max(0.0, lengthSeconds)) {}

// Defined here, where Samples is a complete type.
AudioClip::~AudioClip() = default;

}  // namespace engine

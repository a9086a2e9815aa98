#pragma once
// Inside an AudioClip: the mixer's decoded chunk. Seen only by the audio sources.
#include "audio/Mixer.h"
#include "engine/media/AudioClip.h"

namespace engine {

struct AudioClip::Samples {
    Mix_Chunk* chunk = nullptr;
    Samples() = default;
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    ~Samples() {
        if (chunk) media::Mixer()->FreeChunk(chunk);  // a chunk exists only with the mixer loaded
    }
};

}  // namespace engine

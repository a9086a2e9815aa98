#pragma once
// SDL_mixer, loaded when a sound device is first opened instead of bound at program start: it
// brings a dozen decoders' libraries that a headless run never needs and that a start would
// otherwise wait for before its first frame.
#include <SDL_mixer.h>

namespace engine::media {

struct MixerApi {
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_Pause) Pause;
    decltype(&Mix_Resume) Resume;
};

// The mixer's functions, loaded on the first call; null (and `why` set) when the library or one of
// them is missing. The library stays loaded to the end of the program.
const MixerApi* Mixer(const char** why = nullptr);

}  // namespace engine::media

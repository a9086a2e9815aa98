/*
 * Fills one table of SDL_mixer function pointers through LoadOnce and hands it out, or returns
 * null with a reason.
 */
#include "audio/Mixer.h"

#include "LateLibrary.h"

namespace engine::media {

const MixerApi* Mixer(const char** why) {
    const MixerApi* api = LoadOnce<MixerApi>("libSDL2_mixer-2.0.so.0", [](void* lib, MixerApi& a) {
        // The chain stops at the first name that fails to bind; a field added to MixerApi needs
        // its own Bind here, or it stays unbound.
        return Bind(lib, "Mix_OpenAudio", a.OpenAudio) && Bind(lib, "Mix_CloseAudio", a.CloseAudio) &&
               Bind(lib, "Mix_QuerySpec", a.QuerySpec) &&
               Bind(lib, "Mix_AllocateChannels", a.AllocateChannels) &&
               Bind(lib, "Mix_LoadWAV_RW", a.LoadWAV_RW) && Bind(lib, "Mix_FreeChunk", a.FreeChunk) &&
               Bind(lib, "Mix_PlayChannelTimed", a.PlayChannelTimed) &&
               Bind(lib, "Mix_HaltChannel", a.HaltChannel) && Bind(lib, "Mix_Volume", a.Volume) &&
               Bind(lib, "Mix_Pause", a.Pause) && Bind(lib, "Mix_Resume", a.Resume);
    });
    // Success writes null too, clearing an older reason.
    if (why) *why = api ? nullptr : "the sound mixer library libSDL2_mixer-2.0.so.0 cannot be loaded";
    return api;
}

}  // namespace engine::media

#include "audio/Mixer.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::media {

namespace {

// The major version's name, as the linker would have bound it.
#define TW_MIXER_LIBRARY "libSDL2_mixer-2.0.so.0"

struct Loaded {
    MixerApi api{};
    bool ok = false;
    const char* why = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    return out != nullptr;
}

Loaded Load() {
    Loaded l;
    // Never closed: the mixer's thread and chunks live until the device is closed at exit.
    void* lib = dlopen(TW_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        l.why = "the sound mixer library " TW_MIXER_LIBRARY " cannot be loaded";
        return l;
    }
    MixerApi& a = l.api;
    l.ok = Bind(lib, "Mix_OpenAudio", a.OpenAudio) && Bind(lib, "Mix_CloseAudio", a.CloseAudio) &&
           Bind(lib, "Mix_QuerySpec", a.QuerySpec) && Bind(lib, "Mix_AllocateChannels", a.AllocateChannels) &&
           Bind(lib, "Mix_LoadWAV_RW", a.LoadWAV_RW) && Bind(lib, "Mix_FreeChunk", a.FreeChunk) &&
           Bind(lib, "Mix_PlayChannelTimed", a.PlayChannelTimed) &&
           Bind(lib, "Mix_HaltChannel", a.HaltChannel) && Bind(lib, "Mix_Volume", a.Volume) &&
           Bind(lib, "Mix_Pause", a.Pause) && Bind(lib, "Mix_Resume", a.Resume);
    if (!l.ok) l.why = "the sound mixer library lacks a function this build uses";
    return l;
}

}  // namespace

const MixerApi* Mixer(const char** why) {
    static std::once_flag once;
    static Loaded* loaded = nullptr;  // never destroyed: no work in static destruction
    std::call_once(once, [] { loaded = new Loaded(Load()); });
    if (why) *why = loaded->why;
    return loaded->ok ? &loaded->api : nullptr;
}

}  // namespace engine::media

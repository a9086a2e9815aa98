#pragma once
// Libraries opened when first needed instead of bound when the program starts: each one bound at
// start (with the libraries it needs in turn) is mapped and relocated before main runs, so a
// library a start does not use delays its first frame for nothing.
#include <dlfcn.h>

#include <mutex>

namespace engine::media {

// Looks `name` up in `lib`; false when it is missing.
template <typename F>
bool Bind(void* lib, const char* name, F& out) {
    out = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    return out != nullptr;
}

// The functions of one library, loaded by `load(handle, api)` on the first call (thread-safe);
// null when the library or one of the functions is missing. The library is never closed: what it
// made may live to the end of the program.
template <typename Api, typename Load>
const Api* LoadOnce(const char* soname, Load load) {
    struct Loaded {
        Api api{};
        bool ok = false;
    };
    static std::once_flag once;
    static Loaded* loaded = nullptr;  // never destroyed: no work in static destruction
    std::call_once(once, [&] {
        loaded = new Loaded;
        void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        loaded->ok = lib && load(lib, loaded->api);
    });
    return loaded->ok ? &loaded->api : nullptr;
}

}  // namespace engine::media

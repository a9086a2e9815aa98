#include "platform/Network.h"

#include <filesystem>
#include <mutex>

#include "NetModuleApi.h"
#include "engine/Log.h"

#ifdef TW_NET_MODULE_FROM_BIN
#include <dlfcn.h>
#endif

namespace platform {
namespace {

#ifdef TW_NET_MODULE_FROM_BIN
namespace fs = std::filesystem;

// Installed, the module sits at a fixed place relative to the executable; inside a build tree the
// tests and tools sit at other depths than the game, so the tree's top (the folder above them that
// holds CMakeCache.txt) is looked for as the resources are.
fs::path ModulePath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
    const fs::path installed = (dir / TW_NET_MODULE_FROM_BIN / TW_NET_MODULE_FILE).lexically_normal();
    if (fs::is_regular_file(installed, ec)) return installed;
    fs::path p = dir.lexically_normal();
    for (int up = 0; up < 4 && !p.empty(); ++up, p = p.parent_path()) {
        if (fs::exists(p / "CMakeCache.txt", ec) &&
            fs::is_regular_file(p / TW_NET_MODULE_SUBDIR / TW_NET_MODULE_FILE, ec))
            return p / TW_NET_MODULE_SUBDIR / TW_NET_MODULE_FILE;
        if (p == p.root_path()) break;
    }
    return installed;  // missing: the error names where it was looked for
}

const net::ModuleApi* Open() {
    const fs::path path = ModulePath();
    // Never closed: its threads and OpenSSL's state live to the end of the program.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        engine::Log::Error("The network module " + path.string() + " cannot be opened: " + (why ? why : "?"));
        return nullptr;
    }
    auto entry = reinterpret_cast<const net::ModuleApi* (*)()>(dlsym(lib, "tw_net_module_api"));
    const net::ModuleApi* api = entry ? entry() : nullptr;
    if (!api || api->version != net::kModuleApiVersion) {
        engine::Log::Error("The network module " + path.string() +
                           " is not the one this program was built with");
        return nullptr;
    }
    return api;
}
#else
const net::ModuleApi* Open() { return tw_net_module_api(); }
#endif

const net::ModuleApi* Module() {
    static std::once_flag once;
    static const net::ModuleApi* api = nullptr;  // a pointer: nothing to destroy at exit
    std::call_once(once, [] { api = Open(); });
    return api;
}

}  // namespace

HttpResponse HttpExchange(const HttpRequest& request, HttpStop* stop) {
    if (const net::ModuleApi* api = Module()) return api->exchange(request, stop);
    HttpResponse none;
    none.error = "the network module is missing";
    return none;
}

bool Aes128Cbc(bool encrypt, std::string_view in, std::string_view key, std::string_view iv, std::string& out,
               std::string& error) {
    if (const net::ModuleApi* api = Module()) return api->aes128cbc(encrypt, in, key, iv, out, error);
    error = "the cipher's module is missing";
    return false;
}

std::string Md5HexOfFile(const std::string& path) {
    if (const net::ModuleApi* api = Module()) return api->md5HexOfFile(path);
    return "";
}

}  // namespace platform

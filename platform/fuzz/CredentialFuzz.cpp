// The credential file on any bytes: the store opens (a damaged file is moved aside), answers, and
// a value stored afterwards reads back, with nothing else of the old file kept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "platform/Accounts.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

std::filesystem::path g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    g_dir = std::filesystem::temp_directory_path() / ("tw-credential-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = g_dir / "credentials.json";
    std::filesystem::remove(g_dir / "credentials.json.damaged");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    platform::CredentialStore store(file.string());
    const std::string before = store.Get("FB_TOKEN", "none");
    Require(store.Set("FUZZ_KEY", "value"));
    Require(store.Get("FUZZ_KEY", "") == "value");
    Require(store.Get("FB_TOKEN", "none") == before);
    return 0;
}

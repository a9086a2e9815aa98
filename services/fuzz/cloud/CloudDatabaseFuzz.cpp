// The local tree's database file on any bytes: opening and reading it never stops the game, and a
// read gives JSON that reads back within bounds (deep or odd leaves are left out).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "platform/BoundedJson.h"
#include "platform/CloudDatabase.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

std::string g_file;

void RequireReadable(const std::string& json) {
    nlohmann::json node;
    std::string why;
    Require(platform::ReadJson(json, node, why, {std::size_t{256} << 20, 256}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    g_file = (std::filesystem::temp_directory_path() /
              ("cloud_database_fuzz-" + std::to_string(::getpid()) + ".sqlite"))
                 .string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    std::filesystem::remove(g_file + "-journal", ec);
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    platform::LocalDatabase db(g_file);
    RequireReadable(db.ReadNow({}));
    RequireReadable(db.ReadNow({"data", "u"}));
    if (db.HasRoot()) {
        db.SetValue({"data", "u", "Wallet", "coin"}, "7");
        RequireReadable(db.ReadNow({"data"}));
    }
    return 0;
}

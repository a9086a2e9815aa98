// The REST database's answer to a read on any text, with writes still waiting laid over it (at the
// node, under it and above it): a refusal or a node that reads back within bounds, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "platform/BoundedJson.h"
#include "platform/CloudDatabase.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    using W = platform::RestDatabase::Write;
    static const std::vector<W> writes = {
        {"data/u/Wallet/coin", "7", 1},
        {"data/u/DataRoot/Save:::Data", R"("{\"currentLevelIndex\":3}")", 2},
        {"data", R"({"u":{"Counters":{"FIRST_REVIVAL":1}}})", 3},
        {"data/u/DataRoot", "null", 4},
        {"data/u/Wallet/coin", "[[[[", 5},
    };
    for (std::size_t n : {std::size_t{0}, writes.size()}) {
        std::string json, why;
        const std::vector<W> laid(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(n));
        if (!platform::RestDatabase::NodeFromAnswer(body, {"data", "u"}, laid, json, why)) {
            Require(!why.empty());
            continue;
        }
        nlohmann::json node;
        Require(platform::ReadJson(json, node, why, {std::size_t{256} << 20, 256}));
    }
    return 0;
}

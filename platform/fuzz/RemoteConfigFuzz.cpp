// The remote config file on any text: reading never stops the game, and every value it serves is
// either the member's text or compact JSON that reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Log.h"
#include "platform/BoundedJson.h"
#include "platform/RemoteConfig.h"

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
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto values = platform::DesktopRemoteConfig::ReadValues(text, "fuzz");
    nlohmann::json whole;
    std::string why;
    if (!platform::ReadJson(text, whole, why) || !whole.is_object()) {
        Require(values.empty());
        return 0;
    }
    Require(values.size() == whole.size());
    for (const auto& [key, value] : values) {
        const auto& member = whole.at(key);
        if (member.is_string()) {
            Require(value == member.get<std::string>());
        } else {
            nlohmann::json again;
            Require(platform::ReadJson(value, again, why) && again == member);
        }
    }
    return 0;
}

// The ad configuration and the interstitial zone list on any text: reading never stops the game,
// a zone list that is read holds only zones of a known direction, and the configuration's dump
// reads back as one JSON object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quorvane/Promotion/Configuration.h"
#include "engine/Log.h"
#include "platform/BoundedJson.h"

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
    using Quorvane::Promotion::Configuration;
    using Quorvane::Promotion::InterstitialZone;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto zones = Configuration::ParseZones(text);
    Require(zones.zones.has_value() == zones.error.empty());
    if (zones.zones)
        for (const InterstitialZone& z : *zones.zones)
            Require(z.When == InterstitialZone::WHEN::IN || z.When == InterstitialZone::WHEN::OUT ||
                    z.When == InterstitialZone::WHEN::NONE);
    auto config = Configuration::LoadFromJson(text);
    Require(config != nullptr);
    config->zoneList = zones.zones;
    nlohmann::json dumped;
    std::string why;
    Require(platform::ReadJson(config->ToJson(), dumped, why) && dumped.is_object());
    return 0;
}

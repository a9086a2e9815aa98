// The attribution's conversion data on any text: reading never stops the game; a campaign is named
// exactly when the data is organic or names one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quorvane/AppsFlyerManager.h"
#include "engine/Log.h"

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
    std::string why;
    const auto campaign = Quorvane::AppsFlyerManager::CampaignOf(text, why);
    Require(campaign.has_value() || !why.empty());
    return 0;
}

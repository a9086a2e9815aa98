// The consent settings file on any text: reading never stops the game; a file is read or refused
// with its reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quorvane/GDPR/QVConsent.h"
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
    const auto setting = Quorvane::QVConsentSetting::Read(text, why);
    Require(setting.has_value() == why.empty());
    return 0;
}

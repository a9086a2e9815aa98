// The settings resource (Settings/Platform.json) on any text: reading never stops the game; what is
// taken is exactly the object's text members, and every other member is counted as ignored.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Log.h"
#include "platform/Settings.h"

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
    int ignored = -1;
    const auto values = platform::Settings::ReadValues(text, why, ignored);
    if (!values) {
        Require(!why.empty());
        return 0;
    }
    Require(ignored >= 0);
    return 0;
}

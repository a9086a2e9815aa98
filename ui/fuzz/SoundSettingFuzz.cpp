// The sound settings resource (APSoundSetting.json) on any text: reading never stops the game; it
// gives a clip folder or the reason it gives none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Zozid/APSound.h"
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
    const auto path = Zozid::APSound::ReadClipPath(text, why);
    Require(path.has_value() || !why.empty());
    return 0;
}

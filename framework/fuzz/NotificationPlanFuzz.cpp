// The reminder plan (LocalNotification.json) and the stored notification registry on any text:
// reading never throws, a plan is read or refused with its reason, and the registry writes back to
// a text that reads back to as many entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quorvane/APLNManager.h"
#include "Quorvane/Alarm.h"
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
    auto plan = Zozid::APLNManager::FromJson(text, &why);
    Require((plan != nullptr) == why.empty());
    const auto entries = Quorvane::Alarm::FromJson(text);
    const std::string stored = Quorvane::Alarm::ToJson(entries);
    Require(Quorvane::Alarm::FromJson(stored).size() == entries.size());
    return 0;
}

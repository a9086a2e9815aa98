// A match packet's payload on any bytes: it decodes into a declared type or is refused, never
// reads outside the packet, and what decodes encodes again to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzTypes.h"
#include "engine/Log.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    fuzzmatch::Declare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Quorvane::MultiPlayer::MatchImplBase;
    const std::vector<std::uint8_t> packet(data, data + size);
    auto object = MatchImplBase::ByteArrayToObject(packet, 1);
    if (!object) return 0;
    Require(size >= 2);
    const auto again = MatchImplBase::ObjectToByteArray(*object);
    Require(std::vector<std::uint8_t>(packet.begin() + 1, packet.end()) == again);
    return 0;
}

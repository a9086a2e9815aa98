// The control-center reply on any bytes, both as the deciphered reply text and as the enciphered
// body: the cipher gives back what it enciphered, and the reader takes a record or refuses it,
// never with a user level outside 32 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <utf8.h>

#include "FuzzKey.h"
#include "Quorvane/ControlCenter.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/Utils.h"
#include "engine/Log.h"

namespace {

using Quorvane::ControlCenter;
using Quorvane::Encryptor;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Whether the text is UTF-8 the cipher can carry unchanged: well formed by the same rules the
// cipher checks (no overlong forms, surrogates or code points past U+10FFFF), no NUL (the cipher's
// last block is filled with zero bytes, which deciphering drops), no leading byte-order mark
// (deciphering reads one as a mark, not as text).
bool PlainUtf8(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return false;
    if (s.find('\0') != std::string_view::npos) return false;
    return utf8::is_valid(s.begin(), s.end());
}

void Read(const std::string& reply) {
    if (reply.empty()) return;
    auto data = ControlCenter::ParseControlCenterInfo(reply);
    if (!data || !data->message) return;
    for (const auto& m : *data->message) {
        (void)Quorvane::UrlUnescape(m.title);
        (void)Quorvane::UrlUnescape(m.desc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    // Assertions write a symbolized stack trace each time: the fuzzer would spend its time there.
    Quorvane::Diagnostics::DebuggerEnvironment quiet;
    quiet.reportingBlocked = [] { return true; };
    Quorvane::Debugger::SetEnvironment(std::move(quiet), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    // As the reply text the service enciphers.
    if (auto body = Encryptor::Encrypt(text, kFuzzKey, kFuzzKey)) {
        auto plain = Encryptor::Decrypt(*body, kFuzzKey, kFuzzKey);
        if (PlainUtf8(text)) Require(plain && *plain == text);
    }
    Read(text);
    // As the body that arrives: deciphered, then read.
    if (auto plain = Encryptor::Decrypt(text, kFuzzKey, kFuzzKey)) Read(*plain);
    return 0;
}

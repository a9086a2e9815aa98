// The player records' stored text on any text: reading never stops the game, and a record that was
// read writes out to a text that reads back to the same record.
#include <engine/Log.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/Contracts.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

template <class Record>
void RoundTrip(std::string_view text) {
    Record record;
    std::string error;
    if (!Record::FromJson(text, record, error)) return;
    const std::string written = record.ToJson();
    Record again;
    Require(Record::FromJson(written, again, error));
    Require(again.ToJson() == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<Data::LevelDataRecord>(text);
    RoundTrip<Data::SaveData::Record>(text);
    RoundTrip<Data::StarQuestInfoRecord>(text);
    return 0;
}

#pragma once
// The serializer of the data file: one write and one read routine per contract, over the
// Protocol Buffers runtime's wire primitives.
//
// Writing: fields in ascending number; an int32 only when it is not 0; a text whenever present
// (the empty text too); a contained contract when present; lists one field per element, never
// packed. Reading: the last value of a repeated field wins; a root member that occurs again is
// merged into the first; list elements append wherever they stand; MissionInfo::count and
// ::startlevel take packed or plain runs; unknown fields are skipped; a known field with the wrong
// wire type, truncated data or a bad varint fails the whole read. Every length is checked against
// what remains before anything is allocated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "data/Contracts.h"

namespace Data {

// Outside the class: clang needs the default member initializer complete before the class's own
// default arguments use it.
struct DataBuilderWriteOptions {
    bool writeZeros = false;  // authoring form: zero-valued numbers are written too
};

class DataBuilder {
public:
    // The contracts in alphabetical order of their full names; the position is the type's key.
    static constexpr std::array<std::string_view, 10> knownTypes = {
        "Data.GameData",     "Data.LevelData", "Data.MissionData",   "Data.MissionInfo",   "Data.PackData",
        "Data.PackNameData", "Data.Root",      "Data.StarQuestData", "Data.StarQuestInfo", "Data.TileData",
    };
    // The key of a full type name; -1 for a type this model cannot serialize.
    static int GetKey(std::string_view fullName);
    template <class T>
    static int KeyOf();

    using WriteOptions = DataBuilderWriteOptions;

    // The message bytes of `object` (no length prefix). T is one of the ten contracts.
    // Two overloads rather than a default argument: WriteOptions' member initializer is not
    // usable inside this class, which clang rejects.
    template <class T>
    static std::string Serialize(const T& object, WriteOptions options);
    template <class T>
    static std::string Serialize(const T& object) {
        return Serialize(object, WriteOptions{});
    }

    // Reads one message of T from the whole of `bytes`. On failure: none, and `error` (when given)
    // says what and where.
    template <class T>
    static std::unique_ptr<T> Deserialize(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    template <class T>
    static std::unique_ptr<T> Deserialize(std::string_view bytes, std::string* error = nullptr) {
        return Deserialize<T>(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            error);
    }
};

}  // namespace Data

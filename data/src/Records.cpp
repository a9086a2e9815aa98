// JSON form of the player records: compact, members in declaration order. Reading sets each
// member found by name; a member of the wrong JSON type keeps its default.
#include <engine/Log.h>

#include <platform/BoundedJson.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "data/Contracts.h"

namespace Data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Parses a record text into a JSON object; false with the reason for anything else.
bool ParseObject(std::string_view text, json& out, std::string& error) {
    std::string why;
    // The text is read under a limit of 1 << 20 bytes, and ReadJson's own reason is passed on
    // inside the message.
    if (!platform::ReadJson(text, out, why, {.maxBytes = std::size_t{1} << 20})) {
        error = "not valid JSON (" + why + ")";
        return false;
    }
    if (!out.is_object()) {
        error = out.is_null() ? "null" : "not a JSON object";
        return false;
    }
    return true;
}

// A JSON integer that fits 32 bits. (Comparing the JSON value with a bound would read a large
// unsigned number as negative.)
std::optional<int> Int32(const json& v) {
    // is_number_integer is also true for unsigned values, so these must be handled first: read as
    // int64, 18446744073709551615 would turn into -1 and pass. 2147483648 is refused here.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    const auto i = v.get<std::int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) return std::nullopt;
    return static_cast<int>(i);
}

void WrongMember(const char* type, const char* member) {
    engine::Log::Warning(std::string("ContextHolder.LoadContext ") + type + "." + member +
                         " has the wrong type; keeping its default");
}

// An absent member is left alone without a warning; a JSON null counts as the wrong type.
void ReadBool(const json& j, const char* type, const char* name, bool& member) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_boolean())
        member = it->get<bool>();
    else
        WrongMember(type, name);
}

// A number beyond 32 bits or written as a fraction, such as 3.0, is treated as the wrong type too.
void ReadInt(const json& j, const char* type, const char* name, int& member) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (auto value = Int32(*it))
        member = *value;
    else
        WrongMember(type, name);
}

}  // namespace

std::string LevelDataRecord::ToJson() const {
    // ordered_json keeps the order of assignment, where plain json would sort the names, so moving
    // these lines changes the text.
    ordered_json j;
    j["isClear"] = isClear;
    j["starCount"] = starCount;
    return j.dump();
}

// False only when the text is not a JSON object; a bad member merely warns. out is not reset
// first, so a member keeps whatever the caller had in it unless the text supplies a valid value.
bool LevelDataRecord::FromJson(std::string_view text, LevelDataRecord& out, std::string& error) {
    json j;
    if (!ParseObject(text, j, error)) return false;
    ReadBool(j, TypeName, "isClear", out.isClear);
    ReadInt(j, TypeName, "starCount", out.starCount);
    return true;
}

std::string SaveData::Record::ToJson() const {
    ordered_json j;
    j["currentLevelIndex"] = currentLevelIndex;
    j["coinAddBlockIndex"] = coinAddBlockIndex;
    return j.dump();
}

bool SaveData::Record::FromJson(std::string_view text, Record& out, std::string& error) {
    json j;
    if (!ParseObject(text, j, error)) return false;
    ReadInt(j, TypeName, "currentLevelIndex", out.currentLevelIndex);
    auto it = j.find("coinAddBlockIndex");
    if (it != j.end()) {
        // Filled apart from out so that the list is replaced whole or not at all: [1, "x"] leaves
        // the old list, [] empties it.
        std::vector<int> list;
        bool ok = it->is_array();
        if (ok)
            for (const json& v : *it) {
                auto value = Int32(v);
                if (!value) {
                    ok = false;
                    break;
                }
                list.push_back(*value);
            }
        // A null also leaves the old list but, unlike in the other members, gives no warning.
        if (ok)
            out.coinAddBlockIndex = std::move(list);
        else if (!it->is_null())
            WrongMember(TypeName, "coinAddBlockIndex");
    }
    return true;
}

std::string StarQuestInfoRecord::ToJson() const {
    ordered_json j;
    j["isGet"] = isGet;
    return j.dump();
}

bool StarQuestInfoRecord::FromJson(std::string_view text, StarQuestInfoRecord& out, std::string& error) {
    json j;
    if (!ParseObject(text, j, error)) return false;
    // An empty object {} is accepted and leaves isGet as it was.
    ReadBool(j, TypeName, "isGet", out.isGet);
    return true;
}

}  // namespace Data

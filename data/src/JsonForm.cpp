/*
 * Converts the level, ball skin, mission and pack title data, and the root that holds them, to and
 * from JSON text. Writing builds an ordered_json value per type and dumps it, so members appear in
 * the order they are added. Reading parses within size and nesting bounds, then fills the target
 * through small helpers that check each type. Those helpers return false at the first problem and
 * leave a message in error, to which the callers add the position of the failing item. A target
 * may be partly filled when a read fails, so its content counts only after success.
 */
#include "data/JsonForm.h"

#include <platform/BoundedJson.h>

#include <nlohmann/json.hpp>

namespace Data::Json {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Texts from a data file need not be valid UTF-8; replace bad bytes rather than throw.
std::string Dump(const ordered_json& j, int indent) {
    // An indent of -1 gives compact text on one line. The false leaves non-ASCII characters as
    // UTF-8 rather than escaping them.
    return j.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

// ---- reading helpers: a missing or null member keeps the default; a wrong type is an error ----

bool Int(const json& j, const char* name, int& member, std::string& error) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    // The range is tested on the JSON value because get<int>() would narrow it silently.
    // 2147483647 passes, 2147483648 is refused, and 3.0 is refused as well since it parses as a
    // floating-point number.
    if (!it->is_number_integer() || *it < INT32_MIN || *it > INT32_MAX) {
        error = std::string("\"") + name + "\" is not a 32-bit integer";
        return false;
    }
    member = it->get<int>();
    return true;
}

bool Text(const json& j, const char* name, std::optional<std::string>& member, std::string& error) {
    auto it = j.find(name);
    // A missing text leaves the optional as it was, whereas "" sets it to an empty text, so the
    // two remain distinct.
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string("\"") + name + "\" is not a text";
        return false;
    }
    member = it->get<std::string>();
    return true;
}

bool IntList(const json& j, const char* name, std::optional<std::vector<int>>& member, std::string& error) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_array()) {
        error = std::string("\"") + name + "\" is not an array";
        return false;
    }
    // Collected apart from the member, so a bad value midway leaves the member unchanged. An empty
    // array still sets the optional, to an empty list.
    std::vector<int> values;
    for (const json& v : *it) {
        // A null among the values is an error, unlike a null in place of the whole array.
        if (!v.is_number_integer() || v < INT32_MIN || v > INT32_MAX) {
            error = std::string("\"") + name + "\" holds a value that is not a 32-bit integer";
            return false;
        }
        values.push_back(v.get<int>());
    }
    member = std::move(values);
    return true;
}

// Callers run this first because the member helpers treat a name they cannot find as missing;
// without it, a number or a list would pass as an object with no members.
bool Object(const json& j, const char* what, std::string& error) {
    if (j.is_object()) return true;
    error = std::string(what) + " is not a JSON object";
    return false;
}

// The member array `name` of j (missing or null: none); false when it is something else.
bool Array(const json& j, const char* name, const json*& out, std::string& error) {
    // Cleared first, so after a true result a null pointer means there is no array. Otherwise it
    // points into j and is valid only while j lives unchanged.
    out = nullptr;
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_array()) {
        error = std::string("\"") + name + "\" is not an array";
        return false;
    }
    out = &*it;
    return true;
}

// Bounded in size and nesting: level files come from designers' folders and from the editor.
bool Parse(std::string_view text, json& j, std::string& error, const platform::JsonBounds& bounds = {}) {
    // Callers that pass no bounds get the defaults of JsonBounds; ReadRoot passes a larger size.
    return platform::ReadJson(text, j, error, bounds);
}

// ---- per contract ----

ordered_json LevelJson(const LevelData& l) {
    ordered_json j;
    j["key"] = l.key.value_or("");
    j["author"] = l.author.value_or("");
    j["index"] = l.index;
    // Created as an array so that a level without tiles writes [] and not null.
    ordered_json tiles = ordered_json::array();
    if (l.tiles)
        for (const TileData& t : *l.tiles)
            tiles.push_back(ordered_json{
                {"type", t.type}, {"life", t.life}, {"moveRange", t.moveRange}, {"rotDir", t.rotDir}});
    j["tiles"] = std::move(tiles);
    j["height"] = l.height;
    j["reward"] = l.reward;
    j["ballCount"] = l.ballCount;
    j["star1"] = l.star1;
    j["star2"] = l.star2;
    j["star3"] = l.star3;
    j["width"] = l.width;
    j["visibleHeight"] = l.visibleHeight;
    return j;
}

// Members absent from the text keep the value l already has, so pass a fresh LevelData unless
// earlier values should show through.
bool LevelFrom(const json& j, LevelData& l, std::string& error) {
    if (!Object(j, "the level", error)) return false;
    const json* tiles = nullptr;
    if (!Text(j, "key", l.key, error) || !Text(j, "author", l.author, error) ||
        !Int(j, "index", l.index, error) || !Array(j, "tiles", tiles, error))
        return false;
    if (tiles) {
        std::vector<TileData> list;
        list.reserve(tiles->size());
        for (const json& t : *tiles) {
            TileData tile;
            if (!Object(t, "a tile", error) || !Int(t, "type", tile.type, error) ||
                !Int(t, "life", tile.life, error) || !Int(t, "moveRange", tile.moveRange, error) ||
                !Int(t, "rotDir", tile.rotDir, error)) {
                // The list holds just the tiles accepted so far, so its size is the zero-based
                // index of the failing one: with two tiles read, the message starts with "tile 2:
                // ".
                error = "tile " + std::to_string(list.size()) + ": " + error;
                return false;
            }
            list.push_back(tile);
        }
        // Assigned after the last tile has passed, so a bad tile never leaves a shortened list in
        // the level.
        l.tiles = std::move(list);
    }
    // The chain stops at the first member that fails, which keeps the message in error about that
    // one.
    return Int(j, "height", l.height, error) && Int(j, "reward", l.reward, error) &&
           Int(j, "ballCount", l.ballCount, error) && Int(j, "star1", l.star1, error) &&
           Int(j, "star2", l.star2, error) && Int(j, "star3", l.star3, error) &&
           Int(j, "width", l.width, error) && Int(j, "visibleHeight", l.visibleHeight, error);
}

ordered_json QuestsJson(const StarQuestData& s) {
    ordered_json list = ordered_json::array();
    for (const auto& q : s.quests) {
        // Empty slots are left out, so later entries move up: a list of A, null, B reads back as
        // A, B.
        if (!q) continue;
        ordered_json j;
        // Unset texts are omitted and come back unset, unlike the key and author of a level.
        if (q->key) j["key"] = *q->key;
        if (q->spriteName) j["spriteName"] = *q->spriteName;
        j["starCount"] = q->starCount;
        j["cost"] = q->cost;
        if (q->ballName) j["ballName"] = *q->ballName;
        list.push_back(std::move(j));
    }
    // A braced pair that begins with a string is taken by nlohmann as an object member, so this is
    // an object with one member and not a nested array.
    return ordered_json{{"quests", std::move(list)}};
}

// Entries are appended to s.quests and nothing is cleared, so a target that already holds some
// keeps them. A missing list adds none and still succeeds.
bool QuestsFrom(const json& j, StarQuestData& s, std::string& error) {
    const json* list = nullptr;
    if (!Object(j, "the ball skins", error) || !Array(j, "quests", list, error)) return false;
    if (!list) return true;
    for (const json& q : *list) {
        // A failing entry is dropped with this pointer; those accepted before it remain in the
        // target.
        auto quest = std::make_unique<StarQuestInfo>();
        if (!Object(q, "a ball skin", error) || !Text(q, "key", quest->key, error) ||
            !Text(q, "spriteName", quest->spriteName, error) ||
            !Int(q, "starCount", quest->starCount, error) || !Int(q, "cost", quest->cost, error) ||
            !Text(q, "ballName", quest->ballName, error)) {
            // Counted from zero over the whole target, including entries it held before the call.
            error = "ball skin " + std::to_string(s.quests.size()) + ": " + error;
            return false;
        }
        s.quests.push_back(std::move(quest));
    }
    return true;
}

ordered_json MissionsJson(const MissionData& m) {
    ordered_json list = ordered_json::array();
    for (const MissionInfo& info : m.missions) {
        // Made an object explicitly because all four members are optional. A default value would
        // be dumped as null for an entry with none set, and MissionsFrom refuses that.
        ordered_json j = ordered_json::object();
        if (info.category) j["category"] = *info.category;
        if (info.desc) j["desc"] = *info.desc;
        // A set but empty list is written as [], so it stays distinct from an unset one after
        // reading.
        if (info.count) j["count"] = *info.count;
        if (info.startlevel) j["startlevel"] = *info.startlevel;
        list.push_back(std::move(j));
    }
    return ordered_json{{"missions", std::move(list)}};
}

// Appends to m.missions in the same way as QuestsFrom does, with the zero-based position in the
// message.
bool MissionsFrom(const json& j, MissionData& m, std::string& error) {
    const json* list = nullptr;
    if (!Object(j, "the mission kinds", error) || !Array(j, "missions", list, error)) return false;
    if (!list) return true;
    for (const json& item : *list) {
        MissionInfo info;
        if (!Object(item, "a mission kind", error) || !Text(item, "category", info.category, error) ||
            !Text(item, "desc", info.desc, error) || !IntList(item, "count", info.count, error) ||
            !IntList(item, "startlevel", info.startlevel, error)) {
            error = "mission kind " + std::to_string(m.missions.size()) + ": " + error;
            return false;
        }
        // Reached only when all the members of the entry have passed, so no half-read entry is
        // added.
        m.missions.push_back(std::move(info));
    }
    return true;
}

ordered_json NamesJson(const PackNameData& p) { return ordered_json{{"names", p.names}}; }

bool NamesFrom(const json& j, PackNameData& p, std::string& error) {
    const json* list = nullptr;
    if (!Object(j, "the pack titles", error) || !Array(j, "names", list, error)) return false;
    if (!list) return true;
    for (const json& name : *list) {
        // The titles are plain strings with no unset state, so a null entry is refused instead of
        // being skipped.
        if (!name.is_string()) {
            error = "pack title " + std::to_string(p.names.size()) + " is not a text";
            return false;
        }
        p.names.push_back(name.get<std::string>());
    }
    return true;
}

}  // namespace

// Compact form, so a level takes a single line of text; line breaks inside its texts are escaped.
std::string WriteLevel(const LevelData& level) { return Dump(LevelJson(level), -1); }

bool ReadLevel(std::string_view text, LevelData& out, std::string& error) {
    json j;
    // A parse failure returns before out is touched; a failure in LevelFrom may leave some members
    // already changed.
    return Parse(text, j, error) && LevelFrom(j, out, error);
}

// The caller picks the layout: a negative indent gives one line, zero or more gives line breaks
// with that many spaces per depth.
std::string WriteStarQuests(const StarQuestData& quests, int indent) {
    return Dump(QuestsJson(quests), indent);
}

// Adds to what out already holds, so start from an empty target to get just the content of the
// text.
bool ReadStarQuests(std::string_view text, StarQuestData& out, std::string& error) {
    json j;
    return Parse(text, j, error) && QuestsFrom(j, out, error);
}

std::string WriteMissions(const MissionData& missions, int indent) {
    return Dump(MissionsJson(missions), indent);
}

bool ReadMissions(std::string_view text, MissionData& out, std::string& error) {
    json j;
    return Parse(text, j, error) && MissionsFrom(j, out, error);
}

std::string WritePackNames(const PackNameData& names, int indent) { return Dump(NamesJson(names), indent); }

bool ReadPackNames(std::string_view text, PackNameData& out, std::string& error) {
    json j;
    return Parse(text, j, error) && NamesFrom(j, out, error);
}

// A part that is null is left out, and ReadRoot then leaves it null. A part that exists but is
// empty is still written, which keeps the two apart.
std::string WriteRoot(const Root& root) {
    ordered_json j = ordered_json::object();
    if (root.gameData) {
        // An explicit object: without a key this writes {}, whereas a default value would write
        // null and ReadRoot would treat gameData as absent.
        ordered_json g = ordered_json::object();
        if (root.gameData->key) g["key"] = *root.gameData->key;
        j["gameData"] = std::move(g);
    }
    if (root.pack) {
        ordered_json levels = ordered_json::array();
        // Null levels are skipped, so the levels after them take lower positions when the text is
        // read back.
        for (const auto& level : root.pack->levels)
            if (level) levels.push_back(LevelJson(*level));
        j["pack"] = ordered_json{{"levels", std::move(levels)}};
    }
    if (root.packName) j["packName"] = NamesJson(*root.packName);
    if (root.starQuest) j["starQuest"] = QuestsJson(*root.starQuest);
    if (root.mission) j["mission"] = MissionsJson(*root.mission);
    return Dump(j, -1);
}

// Returns a complete root or null; on failure the partly built tree is freed with its pointer. The
// size limit it passes is 256 shifted left by 20, or 268435456 bytes, and the other bounds keep
// their defaults. The text {} is accepted and gives a root whose parts are all null.
std::unique_ptr<Root> ReadRoot(std::string_view text, std::string& error) {
    json j;
    // The whole level set in one text is far larger than one level.
    if (!Parse(text, j, error, {.maxBytes = std::size_t{256} << 20}) || !Object(j, "the data root", error))
        return nullptr;
    auto root = std::make_unique<Root>();
    // Treats null like a missing member. The pointer it returns refers into j, which lives until
    // the function ends.
    auto member = [&](const char* name) -> const json* {
        auto it = j.find(name);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    };
    if (const json* g = member("gameData")) {
        root->gameData = std::make_unique<GameData>();
        // A gameData of the wrong type fails the whole read; it is not taken as absent.
        if (!Object(*g, "gameData", error) || !Text(*g, "key", root->gameData->key, error)) return nullptr;
    }
    if (const json* p = member("pack")) {
        // Created even if the object turns out to have no levels, so an empty pack differs from no
        // pack.
        root->pack = std::make_unique<PackData>();
        const json* levels = nullptr;
        if (!Object(*p, "pack", error) || !Array(*p, "levels", levels, error)) return nullptr;
        if (levels)
            for (const json& l : *levels) {
                auto level = std::make_unique<LevelData>();
                if (!LevelFrom(l, *level, error)) {
                    // Levels are counted from one here, while tiles count from zero. A bad life in
                    // the first tile of the third level reads: level 3: tile 0: "life" is not a
                    // 32-bit integer.
                    error = "level " + std::to_string(root->pack->levels.size() + 1) + ": " + error;
                    return nullptr;
                }
                root->pack->levels.push_back(std::move(level));
            }
    }
    if (const json* n = member("packName")) {
        root->packName = std::make_unique<PackNameData>();
        // NamesFrom, QuestsFrom and MissionsFrom append to their target, which is newly created
        // here, so the result holds just the entries of this text.
        if (!NamesFrom(*n, *root->packName, error)) return nullptr;
    }
    if (const json* s = member("starQuest")) {
        root->starQuest = std::make_unique<StarQuestData>();
        if (!QuestsFrom(*s, *root->starQuest, error)) return nullptr;
    }
    if (const json* m = member("mission")) {
        root->mission = std::make_unique<MissionData>();
        if (!MissionsFrom(*m, *root->mission, error)) return nullptr;
    }
    return root;
}

}  // namespace Data::Json

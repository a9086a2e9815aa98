/*
 * Builds the game's data set from a folder of authoring texts and has it checked. Level files and
 * three JSON files are read first; only if all of them read does the set get its keys and go
 * through the rules. Faults are gathered as problems with a level number, or 0 for the set as a
 * whole. A second route puts one given level in place of its file and reports only the problems of
 * that level, using the same readers and rules.
 */
#include "datapack/Packer.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/JsonForm.h"
#include "engine/Files.h"
#include "platform/BoundedJson.h"

namespace datapack {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so the size limit counts real file bytes. An
// empty file still gives true, with an empty text.
bool ReadText(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

}  // namespace

std::string LevelFolder(const std::string& textDir) { return textDir + "/000_normal/000_normal"; }
std::string LevelKey(const std::string& set, int number) {
    return "LevelData." + set + "." + std::to_string(number);
}
std::string GameDataKey(const std::string& set) { return "GameData." + set; }
// Built from the sprite and not the position, so reordering skins keeps their keys. Two skins with
// the same sprite get the same key, which CheckRoot reports.
std::string StarQuestKey(const std::string& set, const std::string& spriteName) {
    return "StarQuestInfo." + set + "." + spriteName;
}

void AssignKeys(Data::Root& root, const std::string& set) {
    if (!root.gameData) root.gameData = std::make_unique<Data::GameData>();
    root.gameData->key = GameDataKey(set);
    if (root.pack)
        for (std::size_t i = 0; i < root.pack->levels.size(); ++i) {
            // Each entry must point to a level; ReadLevels sees to it by adding one even when a
            // file fails. In set B the fifth level gets index 4 and the key LevelData.B.5.
            Data::LevelData& level = *root.pack->levels[i];
            level.index = static_cast<int>(i);
            level.key = LevelKey(set, static_cast<int>(i) + 1);
        }
    if (root.starQuest)
        for (auto& quest : root.starQuest->quests)
            if (quest) quest->key = StarQuestKey(set, quest->spriteName.value_or(""));
}

namespace {

// The level sources of a set, levels 1, 2, 3, ... up to the highest number in the folder; a level
// that does not read keeps its place empty. `replace` (when given) stands in for level `number`.
void ReadLevels(const std::string& textDir, Data::Root& root, std::vector<Problem>& problems, int number = 0,
                const Data::LevelData* replace = nullptr) {
    auto fail = [&](int level, std::string reason) { problems.push_back({level, std::move(reason)}); };
    // Levels 1, 2, 3, ... until the first missing number; a file after a gap is a mistake.
    const fs::path folder = LevelFolder(textDir);
    // A replacement may lie past the last file, so the list must reach at least its number.
    int highest = replace ? number : 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        // At most five digits keep stoi in range. Files 1, 2 and 5 make the highest 5, so 3 and 4
        // are reported as missing.
        if (it->path().extension() == ".txt" && !stem.empty() &&
            stem.find_first_not_of("0123456789") == std::string::npos && stem.size() < 6)
            highest = std::max(highest, std::stoi(stem));
    }
    if (ec) fail(0, "cannot list " + folder.string() + ": " + ec.message());
    for (int n = 1; n <= highest; ++n) {
        std::string text, error;
        auto level = std::make_unique<Data::LevelData>();
        if (replace && n == number)
            *level = *replace;
        else if (!ReadText(folder / (std::to_string(n) + ".txt"), text))
            fail(n, "the level file is missing");
        else if (!ReadLevelText(text, *level, error))
            fail(n, "the level file does not read: " + error);
        root.pack->levels.push_back(std::move(level));
    }
    if (highest == 0) fail(0, "no level files in " + folder.string());
}

// Reads one authoring source of the set with its reader; any fault of the text is a refusal.
template <class T, class Reader>
void ReadPart(const std::string& textDir, const char* file, std::unique_ptr<T>& member, Reader reader,
              std::vector<Problem>& problems) {
    std::string text, error;
    // Created before anything can fail, so the member is not null afterwards. CheckLevelInSet
    // reads packName even when its file is missing.
    member = std::make_unique<T>();
    bool read = false;
    if (!ReadText(fs::path(textDir) / file, text)) {
        problems.push_back({0, std::string(file) + " is missing"});
        return;
    }
    try {
        read = reader(text, *member, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!read) problems.push_back({0, std::string(file) + " does not read: " + error});
}

}  // namespace

bool ReadLevelText(std::string_view text, Data::LevelData& out, std::string& error) {
    if (text.size() > kMaxLevelFileBytes) {
        error = "larger than " + std::to_string(kMaxLevelFileBytes) + " bytes";
        return false;
    }
    // The bounded reader first: it refuses deep nesting before anything is built, and numbers
    // beyond a double's range, which the contract reader would throw on.
    nlohmann::json probe;
    if (!platform::ReadJson(text, probe, error, {.maxBytes = kMaxLevelFileBytes})) return false;
    // Filled apart from out, which keeps its old value when the text is refused.
    Data::LevelData parsed;
    try {
        if (!Data::Json::ReadLevel(text, parsed, error)) return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    out = std::move(parsed);
    return true;
}

PackResult BuildRoot(const std::string& textDir, const std::string& set) {
    PackResult result;
    auto root = std::make_unique<Data::Root>();
    root->pack = std::make_unique<Data::PackData>();
    ReadLevels(textDir, *root, result.problems);
    ReadPart(textDir, "PackNameData.json", root->packName, Data::Json::ReadPackNames, result.problems);
    ReadPart(textDir, "StarQuestData.json", root->starQuest, Data::Json::ReadStarQuests, result.problems);
    ReadPart(textDir, "MissionData.json", root->mission, Data::Json::ReadMissions, result.problems);
    // A reading fault gives problems and no root. Breaches of the rules below give both, so a
    // caller must look at problems even when root is set.
    if (!result.problems.empty()) return result;

    // Has to come before CheckRoot, which refuses empty keys and indexes that differ from the
    // position.
    AssignKeys(*root, set);
    result.problems = CheckRoot(*root);
    result.root = std::move(root);
    return result;
}

std::vector<std::string> CheckLevelInSet(const std::string& textDir, int number,
                                         const Data::LevelData& level) {
    std::vector<std::string> out;
    // The number 0 marks problems of the whole set, which must not be returned as those of a
    // level.
    if (number < 1) return out;
    Data::Root root;
    root.pack = std::make_unique<Data::PackData>();
    std::vector<Problem> reading;  // of the other levels and the set's files: not this level's problems
    ReadLevels(textDir, root, reading, number, &level);
    ReadPart(textDir, "PackNameData.json", root.packName, Data::Json::ReadPackNames, reading);
    ReadPart(textDir, "StarQuestData.json", root.starQuest, Data::Json::ReadStarQuests, reading);
    ReadPart(textDir, "MissionData.json", root.mission, Data::Json::ReadMissions, reading);
    // Without the set's titles the packs are counted from the levels, so the reward rule still holds.
    if (root.packName->names.empty())
        for (int p = 0; LevelsForPacks(p) < static_cast<int>(root.pack->levels.size()); ++p)
            root.packName->names.push_back("pack " + std::to_string(p + 1));
    // With 12 levels and no titles the loop above adds two, as one pack holds 10 levels and two
    // hold 25. The set name here only serves to give the levels distinct keys.
    AssignKeys(root, "check");
    for (const Problem& p : CheckRoot(root))
        if (p.level == number) out.push_back(p.reason);
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const fs::path target(path);
    std::error_code ec;
    // A bare file name has no parent to create. The error code is not looked at; the result is
    // that of the write itself.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    return engine::WriteFileAtomically(path, bytes, error);
}

}  // namespace datapack

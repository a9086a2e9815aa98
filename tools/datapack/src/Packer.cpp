#include "datapack/Packer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/JsonForm.h"
#include "engine/Files.h"

namespace datapack {
namespace {

namespace fs = std::filesystem;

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
std::string StarQuestKey(const std::string& set, const std::string& spriteName) {
    return "StarQuestInfo." + set + "." + spriteName;
}

void AssignKeys(Data::Root& root, const std::string& set) {
    if (!root.gameData) root.gameData = std::make_unique<Data::GameData>();
    root.gameData->key = GameDataKey(set);
    if (root.pack)
        for (std::size_t i = 0; i < root.pack->levels.size(); ++i) {
            Data::LevelData& level = *root.pack->levels[i];
            level.index = static_cast<int>(i);
            level.key = LevelKey(set, static_cast<int>(i) + 1);
        }
    if (root.starQuest)
        for (auto& quest : root.starQuest->quests)
            if (quest) quest->key = StarQuestKey(set, quest->spriteName.value_or(""));
}

PackResult BuildRoot(const std::string& textDir, const std::string& set) {
    PackResult result;
    auto fail = [&](int level, std::string reason) { result.problems.push_back({level, std::move(reason)}); };
    auto root = std::make_unique<Data::Root>();
    root->pack = std::make_unique<Data::PackData>();

    // Levels 1, 2, 3, ... until the first missing number; a file after a gap is a mistake.
    const fs::path folder = LevelFolder(textDir);
    int highest = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".txt" && !stem.empty() &&
            stem.find_first_not_of("0123456789") == std::string::npos && stem.size() < 6)
            highest = std::max(highest, std::stoi(stem));
    }
    if (ec) fail(0, "cannot list " + folder.string() + ": " + ec.message());
    for (int n = 1; n <= highest; ++n) {
        std::string text, error;
        auto level = std::make_unique<Data::LevelData>();
        if (!ReadText(folder / (std::to_string(n) + ".txt"), text))
            fail(n, "the level file is missing");
        else if (!Data::Json::ReadLevel(text, *level, error))
            fail(n, "the level file does not read: " + error);
        root->pack->levels.push_back(std::move(level));
    }
    if (highest == 0) fail(0, "no level files in " + folder.string());

    auto readPart = [&](const char* file, auto& member, auto reader) {
        std::string text, error;
        member = std::make_unique<typename std::remove_reference_t<decltype(*member)>>();
        if (!ReadText(fs::path(textDir) / file, text))
            fail(0, std::string(file) + " is missing");
        else if (!reader(text, *member, error))
            fail(0, std::string(file) + " does not read: " + error);
    };
    readPart("PackNameData.json", root->packName, Data::Json::ReadPackNames);
    readPart("StarQuestData.json", root->starQuest, Data::Json::ReadStarQuests);
    readPart("MissionData.json", root->mission, Data::Json::ReadMissions);
    if (!result.problems.empty()) return result;

    AssignKeys(*root, set);
    result.problems = CheckRoot(*root);
    result.root = std::move(root);
    return result;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    return engine::WriteFileAtomically(path, bytes, error);
}

}  // namespace datapack

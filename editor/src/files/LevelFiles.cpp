#include "Quill/LevelFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "data/DataBuilder.h"
#include "data/DataContainer.h"
#include "data/JsonFileSystem.h"
#include "data/JsonForm.h"
#include "datapack/Packer.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace Quill {

namespace fs = std::filesystem;

EditorSettings& LevelFiles::Settings() {
    static EditorSettings settings;  // plain data, no start-up order to respect
    return settings;
}

std::string LevelFiles::GetRoot() { return Settings().root; }

std::string LevelFiles::GetFilePath() {
    const std::string postfix = DataContainer<Data::Root>::GetPostfix();
    if (postfix.empty()) return GetRoot() + "/Data/text/master/000_normal/000_normal";
    return GetRoot() + "/Data/text/" + postfix + "/000_normal/000_normal";
}

std::string LevelFiles::LevelPath(int number) {
    return GetFilePath() + "/" + std::to_string(number) + ".txt";
}

bool LevelFiles::Exists(int number) {
    std::error_code ec;
    return fs::is_regular_file(LevelPath(number), ec);
}

int LevelFiles::GetNextLevelIndex() {
    int n = 1;
    while (Exists(n)) ++n;
    return n;
}

LevelFiles::ReadResult LevelFiles::ReadLevel(int number, Data::LevelData& out, std::string& error) {
    const std::string path = LevelPath(number);
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::Missing;
    std::ostringstream text;
    text << in.rdbuf();
    Data::LevelData parsed;
    if (!Data::Json::ReadLevel(text.str(), parsed, error)) {
        error = path + ": " + error;
        return ReadResult::Broken;
    }
    out.key = parsed.key;
    out.author = parsed.author;
    out.index = parsed.index;
    out.tiles = std::move(parsed.tiles);
    out.height = parsed.height;
    out.reward = parsed.reward;
    out.ballCount = parsed.ballCount;
    out.star1 = parsed.star1;
    out.star2 = parsed.star2;
    out.star3 = parsed.star3;
    out.width = parsed.width;
    out.visibleHeight = parsed.visibleHeight;
    return ReadResult::Read;
}

std::string LevelFiles::LevelText(const Data::LevelData& level) { return Data::Json::WriteLevel(level); }

bool LevelFiles::WriteText(const std::string& path, const std::string& text, std::string& error) {
    return Data::WriteTextFile(path, text, error);
}

bool LevelFiles::SaveLevelData(const Data::LevelData& level, int number, std::string& error) {
    const std::string fullPath = GetFilePath() + "/" + std::to_string(number) + ".txt";
    engine::Log::Info("fullPath : " + fullPath);
    return WriteText(fullPath, LevelText(level), error);
}

std::string LevelFiles::StatisticsPath() {
    const std::string base =
        Settings().statisticsDir.empty() ? engine::Paths::DataDir() : Settings().statisticsDir;
    engine::Paths::EnsureDir(base + "/Data/text");
    return base + "/Data/text/level.csv";
}

bool LevelFiles::PackLevelSet(std::vector<std::string>& report) {
    const std::string postfix = DataContainer<Data::Root>::GetPostfix();
    const std::string set = postfix.empty() ? "master" : postfix;
    const std::string textDir = GetRoot() + "/Data/text/" + set;
    datapack::PackResult result = datapack::BuildRoot(textDir, set);
    for (const datapack::Problem& p : result.problems)
        report.push_back(p.level > 0 ? "level " + std::to_string(p.level) + ": " + p.reason : p.reason);
    if (!result.problems.empty() || !result.root) return false;
    const std::string bytes = Data::DataBuilder::Serialize(*result.root);
    const std::string out = engine::Paths::ResourceDir() + "/" + DataContainer<Data::Root>::ResourceName();
    std::string error;
    if (!datapack::WriteFileAtomically(out, bytes, error)) {
        report.push_back(error);
        return false;
    }
    report.push_back(std::to_string(result.root->pack->levels.size()) + " levels packed into " + out);
    return true;
}

}  // namespace Quill

// Makes the seed corpora of the data fuzz targets from the shipped data file: `data_fuzz_seeds
// <seeds folder>` writes <seeds folder>/level_data_fuzz/ (every shipped level as a data file of its
// own, and one file of the rest of the root) and <seeds folder>/records_fuzz/ (the records a
// player of those levels would store).
#include <engine/Log.h>
#include <engine/Paths.h>
#include <engine/Resources.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "data/DataBuilder.h"
#include "data/TileType.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete on return.
// Binary mode keeps the bytes unchanged.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_fuzz_seeds <seeds folder>\n");
        return 2;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
    const auto bytes = engine::Resources::LoadBytes("Data.Root.B.bin");
    std::string error;
    auto root =
        bytes ? Data::DataBuilder::Deserialize<Data::Root>(std::span<const std::uint8_t>(*bytes), &error)
              : nullptr;
    if (!root || !root->pack) {
        std::fprintf(stderr, "data_fuzz_seeds: the shipped data file does not read: %s\n", error.c_str());
        return 1;
    }
    const fs::path levels = fs::path(argv[1]) / "level_data_fuzz";
    const fs::path records = fs::path(argv[1]) / "records_fuzz";
    // Old seeds are deleted first, so files of levels that no longer ship do not linger. Only
    // these two subfolders are emptied, not the folder given.
    for (const auto& dir : {levels, records}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // A set, because many levels give the same record text; each distinct text becomes one file.
    std::set<std::string> recordTexts;
    auto levelList = std::move(root->pack->levels);
    for (std::size_t i = 0; i < levelList.size(); ++i) {
        // This reference is used only before the level is moved into its own root below, which
        // frees it at the end of the pass.
        Data::LevelData& level = *levelList[i];
        Data::SaveData::Record game;
        game.currentLevelIndex = static_cast<int>(i);
        if (level.tiles)
            for (std::size_t t = 0; t < level.tiles->size(); ++t)
                if ((*level.tiles)[t].type == static_cast<int>(Data::TileType::COINADD))
                    game.coinAddBlockIndex.push_back(static_cast<int>(t));
        recordTexts.insert(game.ToJson());
        Data::LevelDataRecord cleared;
        // Varies the record by index: level 2 is cleared with 2 stars, level 3 is not cleared with
        // 3. The pattern repeats every four levels, so it adds at most four texts.
        cleared.isClear = i % 2 == 0;
        cleared.starCount = static_cast<int>(i % 4);
        recordTexts.insert(cleared.ToJson());

        Data::Root one;
        one.pack = std::make_unique<Data::PackData>();
        one.pack->levels.push_back(std::move(levelList[i]));
        Write(levels / ("level-" + std::to_string(i + 1) + ".bin"), Data::DataBuilder::Serialize(one));
    }
    // The list was moved from, which leaves its content unspecified, so it is cleared explicitly
    // before the rest of the root is written.
    root->pack->levels.clear();
    Write(levels / "the-rest.bin", Data::DataBuilder::Serialize(*root));
    if (root->starQuest)
        for (const auto& quest : root->starQuest->quests) {
            Data::StarQuestInfoRecord owned;
            // Free quests count as owned; a null quest gives a record that is not owned.
            owned.isGet = quest && quest->cost == 0;
            recordTexts.insert(owned.ToJson());
        }
    int n = 0;
    // The set iterates in sorted order, so the same data gives the same numbering on each run.
    for (const auto& text : recordTexts) Write(records / ("record-" + std::to_string(++n) + ".json"), text);
    // The moved-out levels left null entries behind, so the size still counts them; the extra one
    // is the-rest.bin.
    std::printf("data_fuzz_seeds: %zu level files, %d records\n", levelList.size() + 1, n);
    return 0;
}

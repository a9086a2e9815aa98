// levelgen: writes the shipped level set and its pack titles, ball skins and mission kinds as the
// authoring sources of one data set (the level editor's folder layout), from a seed.
//   levelgen <text folder of the set> [seed] [level count]
// The same seed always gives the same files (the random numbers are our own formula, the same with
// every standard library); each level draws from its own random sequence, so tuning one level's
// plan leaves the others as they were.
#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Content.h"
#include "Generator.h"
#include "data/JsonForm.h"
#include "datapack/LevelChecker.h"
#include "datapack/Packer.h"
#include "toolargs/Args.h"

namespace {

constexpr std::uint32_t kShippedSeed = 20240611;

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

constexpr const char* kUsage = "usage: levelgen <text folder> [seed] [level count]\n";

}  // namespace

int main(int argc, char** argv) {
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        if (c == 'h') {
            std::printf("%s", kUsage);
            return 0;
        }
        std::fprintf(stderr, "%s", kUsage);
        return toolargs::kUsageError;
    }
    const int rest = argc - optind;
    if (rest < 1 || rest > 3) {
        std::fprintf(stderr, "%s", kUsage);
        return toolargs::kUsageError;
    }
    const std::filesystem::path textDir = argv[optind];
    std::int64_t seed = kShippedSeed;
    std::int64_t count = datapack::LevelsForPacks(levelgen::kPacks);
    if (rest > 1 && !toolargs::ReadInt("levelgen", "the seed", argv[optind + 1], 0, UINT32_MAX, seed))
        return toolargs::kUsageError;
    if (rest > 2 && !toolargs::ReadInt("levelgen", "the level count", argv[optind + 2], 1, 100000, count))
        return toolargs::kUsageError;
    const std::filesystem::path levelDir = datapack::LevelFolder(textDir.string());
    std::error_code ec;
    std::filesystem::create_directories(levelDir, ec);
    if (!std::filesystem::is_directory(levelDir, ec)) {
        std::fprintf(stderr, "levelgen: cannot create %s\n", levelDir.string().c_str());
        return 1;
    }
    for (const auto& entry : std::filesystem::directory_iterator(levelDir, ec))
        if (entry.path().extension() == ".txt") std::filesystem::remove(entry.path(), ec);

    Data::Root root;
    root.pack = std::make_unique<Data::PackData>();
    int attemptsTotal = 0;
    for (int n = 1; n <= static_cast<int>(count); ++n) {
        const levelgen::LevelPlan plan = levelgen::PlanLevel(n);
        std::optional<Data::LevelData> level;
        for (int attempt = 0; attempt < 2000 && !level; ++attempt, ++attemptsTotal) {
            levelgen::SeededRandom rng(static_cast<std::uint32_t>(seed) * 1000003u +
                                       static_cast<std::uint32_t>(n) * 7919u +
                                       static_cast<std::uint32_t>(attempt));
            level = levelgen::MakeLevel(plan, rng);
        }
        if (!level) {
            std::fprintf(stderr, "levelgen: level %d: no playable board after 2000 attempts\n", n);
            return 1;
        }
        if (!WriteText(levelDir / (std::to_string(n) + ".txt"), Data::Json::WriteLevel(*level))) {
            std::fprintf(stderr, "levelgen: cannot write level %d\n", n);
            return 1;
        }
        root.pack->levels.push_back(std::make_unique<Data::LevelData>(*level));
    }
    root.packName = std::make_unique<Data::PackNameData>(levelgen::PackTitles());
    root.packName->names.resize(
        std::min<std::size_t>(root.packName->names.size(), static_cast<std::size_t>((count + 5) / 15)));
    root.starQuest = std::make_unique<Data::StarQuestData>(levelgen::BallSkins());
    root.mission = std::make_unique<Data::MissionData>(levelgen::MissionKinds());
    if (!WriteText(textDir / "PackNameData.json", Data::Json::WritePackNames(*root.packName, 2) + "\n") ||
        !WriteText(textDir / "StarQuestData.json", Data::Json::WriteStarQuests(*root.starQuest, 2) + "\n") ||
        !WriteText(textDir / "MissionData.json", Data::Json::WriteMissions(*root.mission, 2) + "\n")) {
        std::fprintf(stderr, "levelgen: cannot write the content files\n");
        return 1;
    }

    // The set as a whole must pass the packer's checks.
    datapack::AssignKeys(root, "B");
    const auto problems = datapack::CheckRoot(root);
    for (const auto& p : problems)
        std::fprintf(stderr, "levelgen: level %d: %s\n", p.level, p.reason.c_str());
    std::printf("levelgen: seed %lld, %lld levels (%d attempts), %zu problems\n",
                static_cast<long long>(seed), static_cast<long long>(count), attemptsTotal, problems.size());
    return problems.empty() ? 0 : 1;
}

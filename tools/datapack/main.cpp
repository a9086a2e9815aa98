// datapack: checks the level sources of one data set and packs them into the built-in data file.
//   datapack <text folder of the set> <set name> <output .bin>
// A broken level fails the build: every problem is printed as "level <n>: <reason>".
#include <getopt.h>

#include <cstdio>
#include <string>

#include "data/DataBuilder.h"
#include "datapack/Packer.h"
#include "toolargs/Args.h"

int main(int argc, char** argv) {
    static constexpr const char* kUsage = "usage: datapack <text folder> <data set> <output file>\n";
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        std::fprintf(c == 'h' ? stdout : stderr, "%s", kUsage);
        return c == 'h' ? 0 : toolargs::kUsageError;
    }
    if (argc - optind != 3) {
        std::fprintf(stderr, "%s", kUsage);
        return toolargs::kUsageError;
    }
    const std::string textDir = argv[optind], set = argv[optind + 1], out = argv[optind + 2];
    datapack::PackResult result = datapack::BuildRoot(textDir, set);
    for (const datapack::Problem& p : result.problems) {
        if (p.level > 0)
            std::fprintf(stderr, "datapack: level %d: %s\n", p.level, p.reason.c_str());
        else
            std::fprintf(stderr, "datapack: %s\n", p.reason.c_str());
    }
    if (!result.problems.empty() || !result.root) {
        std::fprintf(stderr, "datapack: %zu problem(s); %s not written\n", result.problems.size(),
                     out.c_str());
        return 1;
    }
    const std::string bytes = Data::DataBuilder::Serialize(*result.root);
    std::string error;
    // What the game will read must decode to the same file.
    const auto back = Data::DataBuilder::Deserialize<Data::Root>(bytes, &error);
    if (!back || Data::DataBuilder::Serialize(*back) != bytes) {
        std::fprintf(stderr, "datapack: the packed file does not read back (%s)\n", error.c_str());
        return 1;
    }
    if (!datapack::WriteFileAtomically(out, bytes, error)) {
        std::fprintf(stderr, "datapack: %s\n", error.c_str());
        return 1;
    }
    std::printf("datapack: %zu levels, %zu packs, %zu ball skins, %zu mission kinds -> %s (%zu bytes)\n",
                back->pack->levels.size(), back->packName->names.size(), back->starQuest->quests.size(),
                back->mission->missions.size(), out.c_str(), bytes.size());
    return 0;
}

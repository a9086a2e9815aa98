// Makes the seed corpus of the editor's level file fuzz target: `editor_fuzz_seeds <seeds folder>`
// writes <seeds folder>/editor_level_file_fuzz/ with every level file of the source tree's data
// sets and one text nested 200,000 deep (the reader must refuse it without recursing).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_fuzz_seeds <seeds folder>\n");
        return 2;
    }
    const fs::path out = fs::path(argv[1]) / "editor_level_file_fuzz";
    fs::remove_all(out);
    fs::create_directories(out);
    int n = 0;
    std::error_code ec;
    for (const auto& set : fs::directory_iterator(TW_LEVEL_SOURCES, ec)) {
        const fs::path levels = set.path() / "000_normal/000_normal";
        if (!fs::is_directory(levels)) continue;
        for (const auto& file : fs::directory_iterator(levels))
            if (file.path().extension() == ".txt")
                fs::copy_file(file.path(),
                              out / (set.path().filename().string() + "-" + file.path().filename().string()),
                              fs::copy_options::overwrite_existing);
        ++n;
    }
    constexpr std::size_t kDeep = 200000;
    std::ofstream(out / "nested-200000.txt", std::ios::binary)
        << "{\"tiles\":" << std::string(kDeep, '[') << std::string(kDeep, ']') << "}";
    std::printf("editor_fuzz_seeds: the level files of %d data set(s) and one deep text\n", n);
    return n > 0 ? 0 : 1;
}

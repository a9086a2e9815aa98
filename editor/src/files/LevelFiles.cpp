/*
 * Locates level text files and moves levels between disk and memory for the editor. Paths are
 * built from the editor settings and the current postfix, so a change in either redirects later
 * calls, as nothing is cached. Reading goes through ReadLevel, which checks the file itself, then
 * ParseLevel, which checks the contents against the game's bounds; LoadNotes afterwards reports
 * oddities that do not stop a load. Saving turns a level into text and writes it without those
 * checks. PackLevelSet builds the whole folder into one resource file.
 */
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
#include "data/LevelBounds.h"
#include "data/TileType.h"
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

std::string LevelFiles::TextDir() {
    // An empty root is the working folder, never the file system's own root.
    const std::string root = GetRoot().empty() ? std::string(".") : GetRoot();
    const std::string postfix = DataContainer<Data::Root>::GetPostfix();
    return root + "/Data/text/" + (postfix.empty() ? std::string("master") : postfix);
}

// A folder despite the name: LevelPath and SaveLevelData append the number and ".txt" to it, so
// level 12 is 000_normal/000_normal/12.txt below TextDir().
std::string LevelFiles::GetFilePath() { return TextDir() + "/000_normal/000_normal"; }

std::string LevelFiles::LevelPath(int number) {
    return GetFilePath() + "/" + std::to_string(number) + ".txt";
}

bool LevelFiles::Exists(int number) {
    std::error_code ec;
    return fs::is_regular_file(LevelPath(number), ec);
}

// Counts up from 1 with one disk query per step, so the first gap ends the search: with files 1, 2
// and 4 it returns 3. Loops bounded by this number do not reach files behind a gap.
int LevelFiles::GetNextLevelIndex() {
    int n = 1;
    while (Exists(n)) ++n;
    return n;
}

// Missing leaves `error` untouched, while Broken fills it with the path and the reason, so a
// caller can treat an absent level as normal. `out` changes only when the result is Read.
LevelFiles::ReadResult LevelFiles::ReadLevel(int number, Data::LevelData& out, std::string& error) {
    const std::string path = LevelPath(number);
    std::error_code ec;
    if (!fs::exists(path, ec)) return ReadResult::Missing;
    const auto size = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) {
        error = path + ": not a level file";
        return ReadResult::Broken;
    }
    // The size is checked before the text is pulled into memory, so an oversized file costs only a
    // query.
    if (size > datapack::kMaxLevelFileBytes) {
        error = path + ": larger than " + std::to_string(datapack::kMaxLevelFileBytes) + " bytes";
        return ReadResult::Broken;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return ReadResult::Broken;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseLevel(text.str(), out, error)) {
        error = path + ": " + error;
        return ReadResult::Broken;
    }
    return ReadResult::Read;
}

// Parses into a local and moves it to `out` as the last step, so a refused text leaves the
// caller's level as it was. The bounds are tested in turn and the first one broken supplies the
// message.
bool LevelFiles::ParseLevel(std::string_view text, Data::LevelData& out, std::string& error) {
    Data::LevelData parsed;
    if (!datapack::ReadLevelText(text, parsed, error)) return false;
    // The game's own level bounds, except that a level still without tiles is a level being made.
    using B = Data::LevelBounds;
    std::string problem = SizeProblem(parsed.width, parsed.height);
    const std::size_t tiles = parsed.tiles ? parsed.tiles->size() : 0;
    if (problem.empty() && (parsed.visibleHeight < 1 || parsed.visibleHeight > B::kMaxVisibleHeight))
        problem = "visibleHeight " + std::to_string(parsed.visibleHeight) + " is outside 1 to " +
                  std::to_string(B::kMaxVisibleHeight);
    if (problem.empty() && (parsed.ballCount < 0 || parsed.ballCount > B::kMaxBallCount))
        problem = "ballCount " + std::to_string(parsed.ballCount) + " is outside 0 to " +
                  std::to_string(B::kMaxBallCount);
    if (problem.empty() && tiles > B::kMaxTiles)
        problem = std::to_string(tiles) + " tiles, more than " + std::to_string(B::kMaxTiles);
    if (!problem.empty()) {
        error = "outside the game's level bounds: " + problem;
        return false;
    }
    out = std::move(parsed);
    return true;
}

// Returns an empty string when the size is allowed. Height 0 passes, since a level may still have
// no rows.
std::string LevelFiles::SizeProblem(long long width, long long height) {
    using B = Data::LevelBounds;
    if (width < 1 || width > B::kMaxWidth)
        return "width " + std::to_string(width) + " is outside 1 to " + std::to_string(B::kMaxWidth);
    if (height < 0 || height > B::kMaxHeight)
        return "height " + std::to_string(height) + " is outside 0 to " + std::to_string(B::kMaxHeight);
    // Both sides are within their limits by now and neither is negative, so the product fits and
    // the cast to unsigned cannot wrap.
    if (static_cast<unsigned long long>(width * height) > B::kMaxTiles)
        return std::to_string(width) + " x " + std::to_string(height) + " is more than " +
               std::to_string(B::kMaxTiles) + " cells";
    return {};
}

std::vector<std::string> LevelFiles::LoadNotes(const Data::LevelData& level) {
    std::vector<std::string> notes;
    if (!level.tiles || level.width < 1) return notes;
    int unknown = 0, offBoard = 0, firstUnknown = 0, firstOff = 0;
    std::size_t unknownAt = 0, offAt = 0;
    for (std::size_t i = 0; i < level.tiles->size(); ++i) {
        const Data::TileData& t = (*level.tiles)[i];
        // The counter rises for every unknown code, but only the first one sees it at 0 and
        // records its code and position. The patrol check below works the same way.
        if (!Data::IsTileCode(t.type) && unknown++ == 0) {
            firstUnknown = t.type;
            unknownAt = i;
        }
        const long long column = static_cast<long long>(i % static_cast<std::size_t>(level.width));
        // On a board 9 wide, tile 10 is in column 1; a move range of -2 gives reach -1 and counts
        // as off the board, while 7 gives 8, the last column, and passes.
        const long long reach = column + t.moveRange;
        if ((reach < 0 || reach >= level.width) && offBoard++ == 0) {
            firstOff = t.moveRange;
            offAt = i;
        }
    }
    if (unknown > 0)
        notes.push_back(std::to_string(unknown) + " tile(s) of no known kind (the first: code " +
                        std::to_string(firstUnknown) + " at tile " + std::to_string(unknownAt) +
                        "); they show empty and are saved as they are");
    if (offBoard > 0)
        notes.push_back(std::to_string(offBoard) +
                        " patrol(s) reaching off the board (the first: move range " +
                        std::to_string(firstOff) + " at tile " + std::to_string(offAt) + ")");
    return notes;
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

// Creates the folder as well as naming the file, so a caller can write to the returned path at
// once.
std::string LevelFiles::StatisticsPath() {
    const std::string base =
        Settings().statisticsDir.empty() ? engine::Paths::DataDir() : Settings().statisticsDir;
    engine::Paths::EnsureDir(base + "/Data/text");
    return base + "/Data/text/level.csv";
}

// On success the last report entry is the summary; on failure the entries are the reasons.
// OnClickPack relies on this when it shows the last or the first entry.
bool LevelFiles::PackLevelSet(std::vector<std::string>& report) {
    const std::string postfix = DataContainer<Data::Root>::GetPostfix();
    const std::string set = postfix.empty() ? "master" : postfix;
    datapack::PackResult result = datapack::BuildRoot(TextDir(), set);
    for (const datapack::Problem& p : result.problems)
        report.push_back(p.level > 0 ? "level " + std::to_string(p.level) + ": " + p.reason : p.reason);
    // One refused level stops the whole set here, before anything is written, so the previous
    // resource file stays in place.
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

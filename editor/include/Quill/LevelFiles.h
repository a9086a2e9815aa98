#pragma once
// The editor's level files: one compact JSON text per level under
//   <root>/Data/text/master/000_normal/000_normal/<n>.txt   (no data-set postfix)
//   <root>/Data/text/<postfix>/000_normal/000_normal/<n>.txt
// the same folders the build packs (tools/datapack), so a designer edits the shipped levels in
// place; and the packing of a whole level set into the data file the game reads.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Contracts.h"

namespace Quill {

struct EditorSettings {
    // The folder that holds "Data/text/..." (--editor-root, else the preference "EditorRoot");
    // empty: the working folder.
    std::string root;
    std::string author = "tarnwhistle";  // written into every saved level
    std::string statisticsDir;           // the application data folder of level.csv; empty: the data folder
    int bulkLastLevel = 355;             // the bulk re-save walks levels 1 to this
    std::string playPage = "TrialPlayPage";  // the page that plays a level from the editor
    bool packAfterSave = false;              // repack the level set into the game's data file after each save
    std::function<void()> stopAds;           // called on every entry of the edit page when the game has ads
};

class LevelFiles {
public:
    static EditorSettings& Settings();

    static std::string GetRoot();
    // The text folder of the current data set: <root>/Data/text/<postfix or "master">.
    static std::string TextDir();
    // The level folder of the current data set (DataContainer's postfix).
    static std::string GetFilePath();
    static std::string LevelPath(int number);
    static bool Exists(int number);
    // The smallest n >= 1 whose file does not exist.
    static int GetNextLevelIndex();

    enum class ReadResult { Read, Missing, Broken };
    // Reads level n; on Broken, `error` says why and `out` is untouched. A file that is not a level
    // text, or whose sizes lie outside the game's level bounds, is Broken.
    static ReadResult ReadLevel(int number, Data::LevelData& out, std::string& error);
    // The same for a level file's text (what ReadLevel does after reading the file).
    static bool ParseLevel(std::string_view text, Data::LevelData& out, std::string& error);

    // Why a board of `width` x `height` cannot be made (beyond the game's level bounds), or the
    // empty text when it can. Wide numbers: a typed size must not overflow on the way.
    static std::string SizeProblem(long long width, long long height);
    // What a designer should know of a level that reads: tile codes without a kind, patrols that
    // leave the board. One text per kind of oddity; empty when there is none.
    static std::vector<std::string> LoadNotes(const Data::LevelData& level);

    // The level's file text: one compact JSON object, every public field of LevelData in order.
    static std::string LevelText(const Data::LevelData& level);
    // Writes the text through a temporary file beside the target, so that a failed write leaves
    // the earlier file whole. The folder must exist. False with `error` on failure.
    static bool WriteText(const std::string& path, const std::string& text, std::string& error);
    static bool SaveLevelData(const Data::LevelData& level, int number, std::string& error);

    // The statistics file "<statistics folder>/Data/text/level.csv" (its folder is made).
    static std::string StatisticsPath();

    // Packs the current level set with the build's packer into the data file the game loads
    // (<resource folder>/Data.Root.<postfix>.bin). Every problem is one line of `report`;
    // false when a level breaks a rule (nothing written then).
    static bool PackLevelSet(std::vector<std::string>& report);
};

}  // namespace Quill

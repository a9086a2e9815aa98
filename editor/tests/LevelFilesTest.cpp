// The level files: the JSON text byte for byte, load and save of shipped levels unchanged, the
// statistics file's 21 columns, merge, bulk re-save, and packing for the game.
#include <climits>

#include "EditorFixture.h"
#include "Quill/LevelStats.h"
#include "data/DataContainer.h"

namespace {

class LevelFiles : public EditorTest {};

TEST_F(LevelFiles, TheFileIsOneCompactObjectInFieldOrder) {
    Data::LevelData l;
    l.tiles = std::vector<Data::TileData>{{0, 12, 0, 0}, {-1, 10, 2, -1}};
    l.height = 1;
    l.width = 2;
    l.visibleHeight = 8;
    l.reward = 30;
    l.ballCount = 4;
    l.star1 = 100;
    l.star2 = 200;
    l.star3 = 300;
    l.author = "designer";
    EXPECT_EQ(
        Quill::LevelFiles::LevelText(l),
        R"({"key":"","author":"designer","index":0,"tiles":[{"type":0,"life":12,"moveRange":0,"rotDir":0},)"
        R"({"type":-1,"life":10,"moveRange":2,"rotDir":-1}],"height":1,"reward":30,"ballCount":4,)"
        R"("star1":100,"star2":200,"star3":300,"width":2,"visibleHeight":8})");
}

TEST_F(LevelFiles, PathsFollowTheDataSet) {
    EXPECT_EQ(Quill::LevelFiles::LevelPath(7), root_.string() + "/Data/text/B/000_normal/000_normal/7.txt");
    DataContainer<Data::Root>::SetPostfix("");
    EXPECT_EQ(Quill::LevelFiles::GetFilePath(), root_.string() + "/Data/text/master/000_normal/000_normal");
    DataContainer<Data::Root>::SetPostfix("B");
    EXPECT_EQ(Quill::LevelFiles::GetNextLevelIndex(), 1);
    PutLevel(1, MakeLevel(3));
    PutLevel(2, MakeLevel(3));
    PutLevel(4, MakeLevel(3));
    EXPECT_EQ(Quill::LevelFiles::GetNextLevelIndex(), 3);
}

// A shipped level loaded and saved again is the same file, byte for byte.
TEST_F(LevelFiles, ShippedLevelsLoadAndSaveUnchanged) {
    CopyShippedLevels();
    Quill::LevelFiles::Settings().author = "levelgen";  // the author the shipped files carry
    Quill::EditPage* page = Page();
    for (int n : {1, 12, 40, 120, 355}) {
        SCOPED_TRACE(n);
        const std::string before = ReadFile(LevelFile(n));
        page->levelIndex = n;
        page->Load();
        ASSERT_FALSE(page->editorManager->tileList.empty());
        page->Save();
        EXPECT_EQ(ReadFile(LevelFile(n)), before);
    }
}

TEST_F(LevelFiles, SavingWritesTheBoardAsItStands) {
    Quill::EditPage* page = Page();
    PutLevel(1, MakeLevel(4, Code(TT::NORMAL), 3));
    page->levelIndex = 1;
    page->Load();
    // The width field alone does not change the board; what is saved is the board.
    page->OnWidthEndEdit("7");
    page->OnHeightEndEdit("2");
    page->OnBallCountEndEdit("9");
    page->OnStar1EndEdit("x1");  // not a whole number: ignored
    page->Save();
    Data::LevelData back;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(1, back, error), Quill::LevelFiles::ReadResult::Read);
    EXPECT_EQ(back.width, 9);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.tiles->size(), 36u);
    EXPECT_EQ(back.ballCount, 9);
    EXPECT_EQ(back.star1, 10);
    // After the resize the saved size follows.
    page->OnWidthEndEdit("7");
    page->OnHeightEndEdit("2");
    page->OnChangeBoard();
    page->Save();
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(1, back, error), Quill::LevelFiles::ReadResult::Read);
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.tiles->size(), 14u);
}

TEST_F(LevelFiles, MissingAndBrokenFilesChangeNothing) {
    Quill::EditPage* page = Page();
    PutLevel(1, MakeLevel(4, Code(TT::NORMAL), 3));
    WriteFile(LevelFile(2), "{\"tiles\": 12}");
    page->levelIndex = 1;
    page->Load();
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        page->levelIndex = n;
        EXPECT_FALSE(page->Load(n, false));
        EXPECT_EQ(page->editorManager->Height(), 4);
        EXPECT_EQ(page->LoadForPlay(), nullptr);
    }
    EXPECT_NE(page->StatusText().find("No file for level 3"), std::string::npos);
    // Saving into a folder that is not there writes nothing and says so.
    Quill::LevelFiles::Settings().root = (root_ / "nowhere").string();
    page->levelIndex = 1;
    page->Save();
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    EXPECT_NE(page->StatusText().find("not saved"), std::string::npos);
}

TEST_F(LevelFiles, PreviousNextAndNewBoardNumbers) {
    Quill::EditPage* page = Page();
    page->levelIndex = 1;
    page->OnClickPrevLevelLoad();
    EXPECT_EQ(page->levelIndex, 1);
    // With no level at all, the next action lands on 0 and loads nothing.
    page->OnClickNextLevelLoad();
    EXPECT_EQ(page->levelIndex, 0);
    EXPECT_TRUE(page->editorManager->tileList.empty());
    PutLevel(1, MakeLevel(3));
    PutLevel(2, MakeLevel(5));
    page->levelIndex = 1;
    page->OnClickNextLevelLoad();
    EXPECT_EQ(page->levelIndex, 2);
    EXPECT_EQ(page->editorManager->Height(), 5);
    page->OnClickNextLevelLoad();
    EXPECT_EQ(page->levelIndex, 2);
    page->OnClickMakeBoard();
    EXPECT_EQ(page->levelIndex, 3);
    EXPECT_EQ(page->editorManager->Width(), 9);
    // The play action plays the saved file, as a level of its own.
    page->levelIndex = 2;
    page->editorManager->TileAt(0, 0)->ChangeType(Code(TT::BOMB));
    auto played = page->LoadForPlay();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->index, 0);
    EXPECT_EQ(played->key, std::string());
    EXPECT_EQ((*played->tiles)[0].type, Code(TT::NONE));
}

TEST_F(LevelFiles, MergeStacksLevelsAndStopsAtABadPart) {
    Quill::EditPage* page = Page();
    PutLevel(1, MakeLevel(5, Code(TT::NORMAL), 1));
    PutLevel(2, MakeLevel(6, Code(TT::BOMB), 2));
    struct MergeCase {
        const char* text;
        int rows;
        int topType;
    };
    const std::vector<MergeCase> cases = {
        {"1,2", 11, Code(TT::BOMB)},
        {"2,1", 11, Code(TT::NORMAL)},
        {"1,9,2", 11, Code(TT::BOMB)},   // a number without a file adds nothing
        {"1,x,2", 5, Code(TT::NORMAL)},  // a part that is not a number stops the merge
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.text);
        page->OnMultiLevel(c.text);
        EXPECT_EQ(page->levelIndex, 3);
        EXPECT_EQ(page->height, c.rows);
        EXPECT_EQ(page->editorManager->Height(), c.rows);
        EXPECT_EQ(page->editorManager->TileAt(4, c.rows - 1)->tileData.type, c.topType);
    }
    page->OnMultiLevel("1,2");
    page->Save();
    Data::LevelData merged;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(3, merged, error), Quill::LevelFiles::ReadResult::Read);
    EXPECT_EQ(merged.height, 11);
    EXPECT_EQ(merged.tiles->size(), 99u);
    EXPECT_EQ((*merged.tiles)[0].type, Code(TT::NORMAL));
    EXPECT_EQ((*merged.tiles)[98].type, Code(TT::BOMB));
}

// The bulk re-save rewrites every readable level in the current form, leaves numbers without a
// file and files that do not read alone, and holds the page's input while it runs.
TEST_F(LevelFiles, BulkResaveRewritesReadableLevelsOnly) {
    CopyShippedLevels();
    Quill::LevelFiles::Settings().author = "levelgen";
    fs::remove(LevelFile(7));
    WriteFile(LevelFile(9), "not a level");
    // An old-form file: pretty-printed, with the fields in another order.
    WriteFile(LevelFile(3),
              "{ \"width\": 9, \"height\": 1, \"tiles\": [ {\"type\": 0, \"life\": 4, \"moveRange\": 0, "
              "\"rotDir\": 0} ], \"ballCount\": 2 }");
    std::map<int, std::string> before;
    for (int n = 1; n <= 355; ++n) before[n] = fs::exists(LevelFile(n)) ? ReadFile(LevelFile(n)) : "";
    Quill::EditPage* page = Page();
    page->OnClickAuthor();
    EXPECT_TRUE(page->IsBusy());
    Frames(3);
    const int shown = page->levelIndex;
    page->OnClickMakeBoard();  // refused while busy
    page->OnMultiLevel("1,2");
    EXPECT_EQ(page->levelIndex, shown);
    EXPECT_FALSE(fs::exists(LevelFile(7)));
    RunUntil([&] { return !page->IsBusy(); });
    ASSERT_FALSE(page->IsBusy());
    EXPECT_FALSE(fs::exists(LevelFile(7)));
    EXPECT_EQ(ReadFile(LevelFile(9)), "not a level");
    EXPECT_EQ(
        ReadFile(LevelFile(3)),
        R"({"key":"","author":"levelgen","index":0,"tiles":[{"type":0,"life":4,"moveRange":0,"rotDir":0},)"
        R"({"type":-1,"life":10,"moveRange":0,"rotDir":0},{"type":-1,"life":10,"moveRange":0,"rotDir":0},)"
        R"({"type":-1,"life":10,"moveRange":0,"rotDir":0},{"type":-1,"life":10,"moveRange":0,"rotDir":0},)"
        R"({"type":-1,"life":10,"moveRange":0,"rotDir":0},{"type":-1,"life":10,"moveRange":0,"rotDir":0},)"
        R"({"type":-1,"life":10,"moveRange":0,"rotDir":0},{"type":-1,"life":10,"moveRange":0,"rotDir":0}],)"
        R"("height":1,"reward":0,"ballCount":2,"star1":0,"star2":0,"star3":0,"width":9,"visibleHeight":8})");
    for (int n = 1; n <= 355; ++n) {
        if (n == 3 || n == 7 || n == 9) continue;
        ASSERT_EQ(ReadFile(LevelFile(n)), before[n]) << "level " << n;
    }
    EXPECT_NE(page->StatusText().find("Re-saved 353 levels"), std::string::npos) << page->StatusText();
}

TEST_F(LevelFiles, StatisticsFileHas21ColumnsAndOneRowPerLevel) {
    const std::vector<std::string> titles = Quill::CsvTitles();
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "level_index",      "height",       "ballCount",    "rowhitCount",
                          "columhitCount",    "rotCount",     "fixedCount",   "infinityfixedCount",
                          "ghostCount",       "chainCount",   "txtCount",     "moveCount",
                          "bombCount",        "balladdCount", "boosterCount", "totalLife",
                          "avgLife",          "coinadd",      "totalblock",   "rewardcount",
                          "highlife/highline"}));
    // Level 1: one of a kind of each counted code, lives rising to a high on row 2.
    Data::LevelData one = MakeLevel(3);
    auto& t = *one.tiles;
    t[0] = {Code(TT::NORMAL), 5, 1, 0};
    t[1] = {Code(TT::TXT), 8, 0, 0};
    t[3] = {Code(TT::ROWHIT), 1, 0, 0};
    t[4] = {Code(TT::COLUMNHIT), 1, 0, 0};
    t[5] = {Code(TT::BALLADD2), 2, 0, 0};
    t[6] = {Code(TT::BOOSTER), 1, 0, 0};
    t[7] = {Code(TT::INFINITYFIXED), 90, 0, 0};
    t[9] = {Code(TT::ROT), 4, 0, 1};
    t[15] = {Code(TT::GO), 6, 0, 0};
    t[16] = {Code(TT::CHAIN), 7, 0, 0};
    t[12] = {Code(TT::COINADD), 2, 0, 0};
    t[13] = {Code(TT::FIXED), 3, -1, 0};
    t[14] = {Code(TT::BOMB), 2, 0, 0};
    t[18] = {Code(TT::KEY), 30, 0, 0};
    t[20] = {Code(TT::LOCK), 30, 0, 0};
    one.reward = 25;
    one.ballCount = 6;
    PutLevel(1, one);
    WriteFile(LevelFile(2), "broken");  // its own row, not level 1's
    PutLevel(3, MakeLevel(2));          // an empty board: its own row of zeros
    Quill::EditPage* page = Page();
    page->SaveCSV();
    EXPECT_TRUE(page->IsBusy());
    RunUntil([&] { return !page->IsBusy(); });
    const std::string csv = ReadFile(root_ / "Data/text/level.csv");
    const std::string titleRow =
        "level_index,height,ballCount,rowhitCount,columhitCount,rotCount,fixedCount,infinityfixedCount,"
        "ghostCount,"
        "chainCount,txtCount,moveCount,bombCount,balladdCount,boosterCount,totalLife,avgLife,coinadd,"
        "totalblock,"
        "rewardcount,highlife/highline\n";
    // The TXT at column 1 locks cells 2, 10 and 11. Total blocks: NORMAL 1, TXT 4, ROT, GO, CHAIN, COINADD,
    // FIXED, BOMB, KEY, LOCK = 13; total life 5+8+4+6+7+2+3+2+30+30 = 97; the highest, 30, first on row 2.
    EXPECT_EQ(csv, titleRow + "1,3,6,1,1,1,1,1,1,1,1,2,1,1,1,97,7,1,13,25,30/2\n" +
                       "2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0/0\n" +
                       "3,2,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0/0\n\n");
    // The page's texts show the board on it.
    EXPECT_EQ(page->stats.KindText().rfind("normal:0", 0), 0u);
}

// The line of the highest life is the cell's index over 9, whatever the board's width; the sum
// of many large lives does not overflow the average.
TEST_F(LevelFiles, TheHighLineIsTheIndexOverNineAndTheAverageHoldsLargeLives) {
    struct WidthCase {
        int width, index, line;
    };
    for (const WidthCase& c :
         std::vector<WidthCase>{{9, 20, 2}, {7, 20, 2}, {7, 13, 1}, {5, 24, 2}, {4, 20, 2}, {12, 40, 4}}) {
        std::vector<Data::TileData> cells(static_cast<std::size_t>(c.width * 6),
                                          Data::TileData(Code(TT::NORMAL), 1, 0, 0));
        cells[static_cast<std::size_t>(c.index)].life = 50;
        const Quill::BoardStats s = Quill::BoardStats::Count(cells, c.width);
        EXPECT_EQ(s.highLife, 50);
        EXPECT_EQ(s.highLine, c.line) << c.width << " wide, cell " << c.index;
    }
    const std::vector<Data::TileData> strong(81, Data::TileData(Code(TT::NORMAL), INT_MAX, 0, 0));
    const Quill::BoardStats s = Quill::BoardStats::Count(strong, 9);
    EXPECT_EQ(s.totalLift, 81LL * INT_MAX);
    EXPECT_EQ(s.AverageLife(), INT_MAX);
    EXPECT_NE(s.TotalText().find("life avg:" + std::to_string(INT_MAX)), std::string::npos);
    Quill::LevelRow row;
    row.stats = s;
    EXPECT_EQ(Quill::CsvCells(row)[15], std::to_string(81LL * INT_MAX));
}

TEST_F(LevelFiles, AnExportWithoutLevelsWritesTheTitlesAlone) {
    Quill::EditPage* page = Page();
    page->SaveCSV();
    RunUntil([&] { return !page->IsBusy(); });
    const std::string csv = ReadFile(root_ / "Data/text/level.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), ','), 20);
}

// What the editor packs is what the game loads.
TEST_F(LevelFiles, APackedSetIsWhatTheGameReads) {
    CopyShippedLevels();
    const fs::path resources = root_ / "resources";
    fs::create_directories(resources);
    engine::Paths::SetResourceDir(resources.string());
    Quill::EditPage* page = Page();
    page->levelIndex = 12;
    page->Load();
    page->OnBallCountEndEdit("21");
    page->Save();
    page->OnClickPack();
    ASSERT_TRUE(fs::exists(resources / "Data.Root.B.bin")) << page->StatusText();
    DataContainer<Data::Root>::Reload();
    auto root = DataContainer<Data::Root>::Data();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->pack->levels.size(), 355u);
    EXPECT_EQ(root->pack->levels[11]->ballCount, 21);
    // A level that breaks a shipping rule is not packed, and the file stays as it was.
    const std::string packed = ReadFile(resources / "Data.Root.B.bin");
    page->editorManager->TileAt(0, 0)->tileData.type = 99;
    page->Save();
    page->OnClickPack();
    EXPECT_NE(page->StatusText().find("Not packed"), std::string::npos) << page->StatusText();
    EXPECT_EQ(ReadFile(resources / "Data.Root.B.bin"), packed);
}

}  // namespace

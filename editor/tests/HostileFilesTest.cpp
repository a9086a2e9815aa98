// Level files and sizes the designer did not mean: planted links and folders where a level file
// belongs, texts that are no level, sizes beyond the game's bounds, odd tiles; and the packer's
// verdict on a saved level, every problem at once.
#include <unistd.h>

#include "EditorFixture.h"
#include "data/LevelBounds.h"

namespace {

class HostileFiles : public EditorTest {
protected:
    // A board of its own (a loaded level of `rows` NORMAL rows of life 3) that later steps must keep.
    Quill::EditPage* PageWithLevel(int rows = 4) {
        Quill::EditPage* page = Page();
        PutLevel(1, MakeLevel(rows, Code(TT::NORMAL), 3));
        page->levelIndex = 1;
        page->Load();
        return page;
    }
};

TEST_F(HostileFiles, SavingNeverWritesThroughAPlantedLinkNorOverAFolder) {
    Quill::EditPage* page = PageWithLevel();
    // A link where a careless writer would put its temporary file, pointing out of the root.
    const fs::path outside = root_ / "outside.txt";
    WriteFile(outside, "keep me");
    ASSERT_EQ(::symlink(outside.c_str(), (Folder() / "1.txt.part").c_str()), 0);
    page->Save();
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_TRUE(fs::is_symlink(Folder() / "1.txt.part"));
    Data::LevelData back;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(1, back, error), Quill::LevelFiles::ReadResult::Read) << error;
    EXPECT_EQ(back.height, 4);
    // A folder where level 2's file belongs: refused with the reason, not with "Success".
    fs::create_directories(LevelFile(2));
    page->levelIndex = 2;
    page->Save();
    EXPECT_TRUE(fs::is_directory(LevelFile(2)));
    EXPECT_NE(page->StatusText().find("not saved"), std::string::npos) << page->StatusText();
    EXPECT_NE(page->StatusText().find("folder"), std::string::npos) << page->StatusText();
    EXPECT_EQ(page->StatusText().find("Success"), std::string::npos) << page->StatusText();
    // And it does not read as a level either.
    EXPECT_EQ(Quill::LevelFiles::ReadLevel(2, back, error), Quill::LevelFiles::ReadResult::Broken);
}

TEST_F(HostileFiles, AnyTextThatIsNoLevelIsRefusedWithItsReason) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct TextCase {
        const char* name;
        std::string text;
        const char* reason;  // a part of the message
    };
    const std::vector<TextCase> cases = {
        {"a number beyond a double", "{\"height\":1e999,\"width\":9}", "1e999"},
        {"a tile's life beyond a double", "{\"tiles\":[{\"type\":0,\"life\":-1e400}],\"height\":1}", "1e400"},
        {"nested 200,000 deep", "{\"tiles\":" + deep + "}", "deeper"},
        {"cut short", "{\"tiles\":[{\"type\":0", "parse"},
        {"a text for a number", "{\"height\":\"11\"}", "height"},
        {"not an object", "[1,2,3]", "object"},
        {"a width beyond the bounds", Quill::LevelFiles::LevelText(MakeLevel(3, 0, 1, 300)), "width 300"},
        {"300 x 300",
         [] {
             Data::LevelData l = MakeLevel(0);
             l.width = 300;
             l.height = 300;
             return Quill::LevelFiles::LevelText(l);
         }(),
         "width 300"},
        {"more rows than the bounds",
         [] {
             Data::LevelData l = MakeLevel(0);
             l.height = Data::LevelBounds::kMaxHeight + 1;
             return Quill::LevelFiles::LevelText(l);
         }(),
         "height"},
        {"16 wide and 1000 rows",
         [] {
             Data::LevelData l = MakeLevel(0);
             l.width = 16;
             l.height = 1000;
             return Quill::LevelFiles::LevelText(l);
         }(),
         "cells"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quill::EditPage* page = PageWithLevel();
        WriteFile(LevelFile(2), c.text);
        Data::LevelData out;
        out.height = 77;
        std::string error;
        EXPECT_EQ(Quill::LevelFiles::ReadLevel(2, out, error), Quill::LevelFiles::ReadResult::Broken);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(out.height, 77) << "nothing of the file is applied";
        // The page says so and keeps the board it shows.
        page->levelIndex = 2;
        EXPECT_FALSE(page->Load(2, false));
        EXPECT_NE(page->StatusText().find("does not read"), std::string::npos) << page->StatusText();
        EXPECT_EQ(page->editorManager->Height(), 4);
        EXPECT_EQ(page->LoadForPlay(), nullptr);
        // A merge skips it.
        page->OnMultiLevel("1,2");
        EXPECT_EQ(page->editorManager->Height(), 4);
    }
}

TEST_F(HostileFiles, SizesBeyondTheBoundsAreRefusedOnNewResizeAndNewRows) {
    struct SizeCase {
        long long width, height;
        const char* problem;  // empty: fits
    };
    const std::vector<SizeCase> sizes = {
        {9, 11, ""},
        {16, 625, ""},
        {1, 1000, ""},
        {0, 5, "width 0"},
        {17, 5, "width 17"},
        {9, -1, "height -1"},
        {9, 1001, "height 1001"},
        {16, 626, "cells"},
        {300, 300, "width 300"},
        {16, 1LL << 40, "height"},
        {1LL << 40, 16, "width"},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string problem = Quill::LevelFiles::SizeProblem(c.width, c.height);
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
    // The board itself never goes beyond them, whatever it is asked.
    EXPECT_EQ(Quill::EditorManager::FitWidth(300), Data::LevelBounds::kMaxWidth);
    EXPECT_EQ(Quill::EditorManager::FitWidth(-4), 1);
    EXPECT_EQ(Quill::EditorManager::FitHeight(16, 300), 300);
    EXPECT_EQ(Quill::EditorManager::FitHeight(16, 1LL << 40), 625);
    EXPECT_EQ(Quill::EditorManager::FitHeight(9, 5000), 1000);

    // Typed into the fields: new and resize refuse with a message and the board stays.
    Quill::EditPage* page = PageWithLevel();
    page->OnWidthEndEdit("300");
    page->OnHeightEndEdit("300");
    page->OnClickMakeBoard();
    EXPECT_NE(page->StatusText().find("No new board"), std::string::npos) << page->StatusText();
    EXPECT_EQ(page->editorManager->Height(), 4);
    EXPECT_EQ(page->levelIndex, 1);
    page->OnChangeBoard();
    EXPECT_NE(page->StatusText().find("keeps its size"), std::string::npos) << page->StatusText();
    EXPECT_EQ(page->editorManager->Width(), 9);
    EXPECT_EQ(page->editorManager->Height(), 4);
    EXPECT_EQ(page->width, 9) << "the fields show the board again";
    // A number too large for the field is no number at all.
    page->OnHeightEndEdit("99999999999");
    EXPECT_EQ(page->height, 4);
    // The visible height and the balls keep to the game's bounds too.
    for (const char* typed : {"0", "33"}) {
        page->OnVisibleHeightEndEdit(typed);
        EXPECT_EQ(page->visibleHeight, 8) << typed;
    }
    page->OnVisibleHeightEndEdit("32");
    EXPECT_EQ(page->visibleHeight, 32);
    page->OnBallCountEndEdit("1001");
    EXPECT_EQ(page->ballCount, 5);
    EXPECT_NE(page->StatusText().find("Balls stay 5"), std::string::npos) << page->StatusText();
}

TEST_F(HostileFiles, OddTilesLoadWithAWordAndSaveAsTheyAre) {
    Data::LevelData level = MakeLevel(3, Code(TT::NORMAL), 2);
    (*level.tiles)[4].type = 77;
    (*level.tiles)[5].moveRange = -50;
    (*level.tiles)[6].type = -9;
    PutLevel(1, level);
    Quill::EditPage* page = Page();
    page->levelIndex = 1;
    ASSERT_TRUE(page->Load(1, false));
    const std::string said = page->StatusText();
    EXPECT_NE(said.find("2 tile(s) of no known kind"), std::string::npos) << said;
    EXPECT_NE(said.find("code 77"), std::string::npos) << said;
    EXPECT_NE(said.find("move range -50"), std::string::npos) << said;
    page->Save();
    Data::LevelData back;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(1, back, error), Quill::LevelFiles::ReadResult::Read);
    EXPECT_EQ(*back.tiles, *level.tiles);
    // A plain level says nothing of the kind.
    PutLevel(2, MakeLevel(3, Code(TT::NORMAL), 2));
    ASSERT_TRUE(page->Load(2, false));
    EXPECT_EQ(page->StatusText().find("kind"), std::string::npos) << page->StatusText();
}

// A set of three plain levels; level 3 is made to break several of the packer's rules at once.
TEST_F(HostileFiles, SavingShowsEveryProblemThePackerWouldRefuse) {
    for (int n = 1; n <= 3; ++n) {
        Data::LevelData l = MakeLevel(10, Code(TT::NONE), 0);
        for (int c = 0; c < 9; ++c)
            (*l.tiles)[static_cast<std::size_t>(2 * 9 + c)] = {Code(TT::NORMAL), 3, 0, 0};
        PutLevel(n, l);
    }
    Quill::EditPage* page = Page();
    page->levelIndex = 3;
    ASSERT_TRUE(page->Load(3, false));
    page->Save();
    EXPECT_TRUE(page->Problems().empty()) << page->StatusText();
    EXPECT_EQ(page->StatusText().rfind("Saved level 3", 0), 0u) << page->StatusText();

    Quill::EditorManager* b = page->editorManager.Get();
    ASSERT_TRUE(b->TileAt(0, 8)->ChangeType(Code(TT::CHAIN)));  // the board allows row 8 ...
    ASSERT_TRUE(b->TileAt(4, 8)->ChangeType(Code(TT::FIXED)));  // ... the screen shows rows 0 to 7
    ASSERT_TRUE(b->TileAt(1, 3)->ChangeType(Code(TT::ROT)));
    ASSERT_TRUE(b->TileAt(3, 3)->ChangeType(Code(TT::BOMB)));
    page->OnRewardEndEdit("50");
    page->Save();
    const std::vector<std::string>& problems = page->Problems();
    auto has = [&](const std::string& part) {
        for (const std::string& p : problems)
            if (p.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("CHAIN never descends but stands above the visible rows"));
    EXPECT_TRUE(has("FIXED never descends but stands above the visible rows"));
    EXPECT_TRUE(has("reward 50 on a level that does not end a pack"));
    EXPECT_TRUE(has("several new kinds"));
    ASSERT_GE(problems.size(), 4u);
    // All of them beside the board (one line per reason, with its cells), the count on the status
    // line, and the level saved as the designer left it.
    for (const std::string& p : problems) {
        const std::size_t cell = p.find("): ");
        const std::string reason =
            p.rfind("tile ", 0) == 0 && cell != std::string::npos ? p.substr(cell + 3) : p;
        EXPECT_NE(page->ProblemText().find(reason), std::string::npos) << p;
    }
    EXPECT_NE(page->ProblemText().find("(cells 0/8)"), std::string::npos) << page->ProblemText();
    EXPECT_NE(page->StatusText().find(std::to_string(problems.size()) + " problem(s)"), std::string::npos)
        << page->StatusText();
    page->Load();
    EXPECT_EQ(page->ProblemText(), "") << "a load clears the verdict";
    Data::LevelData back;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(3, back, error), Quill::LevelFiles::ReadResult::Read);
    EXPECT_EQ(back.reward, 50);
    EXPECT_EQ((*back.tiles)[8 * 9].type, Code(TT::CHAIN));
}

TEST_F(HostileFiles, ANewBoardKeepsARewardOnlyWhereAPackEnds) {
    struct NewCase {
        int levelsBefore;  // the new board gets the next number
        int reward;
    };
    for (const NewCase& c : std::vector<NewCase>{{9, 60}, {10, 0}, {24, 60}, {3, 0}}) {
        SCOPED_TRACE(c.levelsBefore + 1);
        for (int n = 1; n <= c.levelsBefore; ++n) PutLevel(n, MakeLevel(2, Code(TT::NORMAL), 1));
        Quill::EditPage* page = Page();
        page->OnRewardEndEdit("60");
        page->OnClickMakeBoard();
        EXPECT_EQ(page->levelIndex, c.levelsBefore + 1);
        EXPECT_EQ(page->rewardCount, c.reward);
        for (int n = 1; n <= c.levelsBefore; ++n) fs::remove(LevelFile(n));
    }
}

TEST_F(HostileFiles, APaintedBlockGetsALifeAndARefusalSaysWhy) {
    PutLevel(1, MakeLevel(11));  // every cell NONE with life 0, as in the shipped files
    Quill::EditPage* page = Page();
    page->OnWillEnter(std::any());
    page->levelIndex = 1;
    ASSERT_TRUE(page->Load(1, false));
    Quill::EditorManager* b = page->editorManager.Get();
    auto click = [&](int x, int y, TT type) {
        Quill::EditTile* cell = b->TileAt(x, y);
        Quill::CellInput in;
        in.left = true;
        cell->HandleInput(in, Code(type));
        cell->HandleInput(Quill::CellInput{}, Code(type));
        return cell;
    };
    struct LifeCase {
        int x;
        TT type;
        int life;
    };
    for (const LifeCase& c : std::vector<LifeCase>{
             {0, TT::NORMAL, 10}, {2, TT::BALLADD2, 2}, {4, TT::BOMB, 10}, {6, TT::TXT, 10}}) {
        SCOPED_TRACE(Data::TileTypeName(Code(c.type)));
        EXPECT_EQ(click(c.x, 1, c.type)->tileData.life, c.life);
    }
    EXPECT_EQ(b->TileAt(4, 4)->tileData.life, 0) << "cells not painted keep their life";
    Quill::EditTile* key = click(3, 2, TT::KEY);
    EXPECT_EQ(key->tileData.life, 10);
    struct RefusedCase {
        int x, y;
        TT type;
        const char* why;
    };
    for (const RefusedCase& c :
         std::vector<RefusedCase>{{5, 5, TT::KEY, "already holds a KEY"},
                                  {0, 9, TT::CHAIN, "CHAIN stands only in rows 0 to 8"},
                                  {7, 10, TT::FIXED, "FIXED stands only in rows 0 to 8"}}) {
        SCOPED_TRACE(c.why);
        click(c.x, c.y, c.type);
        EXPECT_NE(b->TileAt(c.x, c.y)->tileData.type, Code(c.type));
        EXPECT_NE(page->StatusText().find(c.why), std::string::npos) << page->StatusText();
        EXPECT_NE(page->StatusText().find("Cell " + std::to_string(c.x) + "/" + std::to_string(c.y)),
                  std::string::npos);
    }
    page->OnWillLeave();
}

}  // namespace

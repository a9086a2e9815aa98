// The authoring rules of the editor board, as tables of cases: type changes, keys, footprints,
// lives, move ranges and rotation, and the board's size changes.
#include "EditorFixture.h"

namespace {

using Quill::CellInput;
using Quill::EditTile;

// x is the column and y the row, both from 0, with row 0 at the bottom of the board.
struct Paint {
    int x, y;
    TT type;
};
struct Cell {
    int x, y;
    TT type;
    bool locked = false;
    // Checked only when true: false says nothing about the mark, whereas `locked` is compared both
    // ways.
    bool removed = false;
};

struct RuleCase {
    const char* name;
    std::vector<Paint> before;  // painted first (each must be accepted)
    Paint paint;
    // Whether the cell holds the painted type afterwards, as PaintCell reports it.
    bool accepted;
    std::vector<Cell> expect;
};

// Paints a cell the way the designer does: left button over it with the paint type.
bool PaintCell(Quill::EditorManager* b, Paint p) {
    // A position without a cell counts as not painted.
    EditTile* cell = b->TileAt(p.x, p.y);
    if (!cell) return false;
    cell->deltaTime = 0.2f;
    CellInput in;
    in.left = true;
    cell->HandleInput(in, Code(p.type));
    cell->HandleInput(CellInput{}, Code(p.type));  // and lets go: the next click is a press again
    // Success is read from the stored type, so painting a cell with the type it already has also
    // returns true, even when the click only changed its life.
    return cell->tileData.type == Code(p.type);
}

class AuthoringRules : public EditorTest {};

TEST_F(AuthoringRules, TypeChangesKeysAndFootprints) {
    // The board has 9 columns and 11 rows, so column 8 and row 10 are the last. CHAIN and FIXED
    // are taken up to row 8 and refused on row 9. A TXT at 3/3 locks 3/4, 4/4 and 4/3, and at the
    // edges only those neighbours that exist. An ALLBOMB at 0/0 locks columns and rows 0 to 2, so
    // 3/0 stays free.
    const std::vector<RuleCase> cases = {
        {"chain on row 8 is accepted", {}, {0, 8, TT::CHAIN}, true, {{0, 8, TT::CHAIN}}},
        {"chain on row 9 is refused", {}, {0, 9, TT::CHAIN}, false, {{0, 9, TT::NONE, false, true}}},
        {"fixed on row 9 is refused", {}, {4, 9, TT::FIXED}, false, {{4, 9, TT::NONE, false, true}}},
        {"fixed on row 8 is accepted", {}, {4, 8, TT::FIXED}, true, {{4, 8, TT::FIXED}}},
        {"a second key is refused",
         {{1, 1, TT::KEY}},
         {5, 3, TT::KEY},
         false,
         {{1, 1, TT::KEY}, {5, 3, TT::NONE}}},
        {"a key repainted frees the key",
         {{1, 1, TT::KEY}, {1, 1, TT::NORMAL}},
         {5, 3, TT::KEY},
         true,
         {{1, 1, TT::NORMAL}, {5, 3, TT::KEY}}},
        {"a key covered by a footprint frees the key",
         {{1, 2, TT::KEY}, {1, 1, TT::TXT}},
         {6, 6, TT::KEY},
         true,
         {{1, 2, TT::NONE, true, true}, {6, 6, TT::KEY}}},
        {"txt locks up, up-right and right",
         {},
         {3, 3, TT::TXT},
         true,
         {{3, 3, TT::TXT},
          {3, 4, TT::NONE, true},
          {4, 4, TT::NONE, true},
          {4, 3, TT::NONE, true},
          {2, 3, TT::NONE}}},
        {"txt in the right column locks only the cell above",
         {},
         {8, 2, TT::TXT},
         true,
         {{8, 2, TT::TXT}, {8, 3, TT::NONE, true}, {7, 3, TT::NONE, false}, {7, 2, TT::NONE, false}}},
        {"txt in the top row locks only the cell to its right",
         {},
         {2, 10, TT::TXT},
         true,
         {{2, 10, TT::TXT}, {3, 10, TT::NONE, true}, {2, 9, TT::NONE, false}}},
        {"txt in the top right corner locks nothing",
         {},
         {8, 10, TT::TXT},
         true,
         {{8, 10, TT::TXT}, {7, 10, TT::NONE, false}, {8, 9, TT::NONE, false}}},
        {"txt changed to normal unlocks its cells, which stay empty and red",
         {{3, 3, TT::TXT}},
         {3, 3, TT::NORMAL},
         true,
         {{3, 3, TT::NORMAL},
          {3, 4, TT::NONE, false, true},
          {4, 4, TT::NONE, false, true},
          {4, 3, TT::NONE, false, true}}},
        {"allbomb locks its 3 x 3 square",
         {},
         {0, 0, TT::ALLBOMB},
         true,
         {{0, 0, TT::ALLBOMB},
          {0, 2, TT::NONE, true},
          {2, 2, TT::NONE, true},
          {2, 0, TT::NONE, true},
          {3, 0, TT::NONE}}},
        {"a locked cell ignores the pointer",
         {{0, 0, TT::ALLBOMB}},
         {1, 1, TT::NORMAL},
         false,
         {{1, 1, TT::NONE, true, true}}},
        {"a txt inside a new footprint loses its own footprint",
         {{1, 1, TT::TXT}},
         {0, 0, TT::ALLBOMB},
         true,
         {{1, 1, TT::NONE, true}, {2, 2, TT::NONE, true}, {1, 2, TT::NONE, true}, {3, 3, TT::NONE, false}}},
        {"fco shows as the blue kind", {}, {2, 2, TT::FCO}, true, {{2, 2, TT::FCO}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quill::EditorManager* b = Board();
        // Each case starts from an empty board, so that no lock or key carries over from the case
        // before.
        b->MakeBoard(nullptr, 9, 11);
        // A setup paint that fails stops the test, since the expectations below would then
        // describe a different board.
        for (const Paint& p : c.before) ASSERT_TRUE(PaintCell(b, p));
        EXPECT_EQ(PaintCell(b, c.paint), c.accepted);
        for (const Cell& e : c.expect) {
            EditTile* cell = b->TileAt(e.x, e.y);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->tileData.type, Code(e.type)) << e.x << "/" << e.y;
            EXPECT_EQ(cell->isLock, e.locked) << e.x << "/" << e.y;
            if (e.removed) {
                EXPECT_TRUE(cell->isRemove) << e.x << "/" << e.y;
            }
        }
        // The static flag must agree with a real search of the board after each case. Passing null
        // leaves no cell out of that search.
        EXPECT_EQ(EditTile::hasKeyBlock, b->HasKeyOtherThan(nullptr));
    }
}

// A key stays the board's one key through every way a board is built or changed.
TEST_F(AuthoringRules, TheKeyHoldsAcrossLoadsResizesAndNewRows) {
    // The key goes to index 4, which is column 4 of the bottom row. That is why taking away one
    // row from below removes it, while the other resizes keep it.
    Data::LevelData level = MakeLevel(9);
    (*level.tiles)[4] = Data::TileData(Code(TT::KEY), 3, 0, 0);
    // `keyStays` tells whether the first key should still be on the board after `change` has run.
    struct Step {
        const char* name;
        std::function<void(Quill::EditorManager*)> change;
        bool keyStays;
    };
    // Each change is applied to a newly loaded board, not on top of the change before it.
    const std::vector<Step> steps = {
        {"loaded", [](auto*) {}, true},
        {"resized", [](Quill::EditorManager* b) { b->ChangeBoard(nullptr, 9, 12); }, true},
        {"extended at the bottom", [](Quill::EditorManager* b) { b->AddUnderLine(nullptr, 9, 2); }, true},
        {"merged with another level",
         [](Quill::EditorManager* b) { b->MultiMakeBoard(nullptr, 2, *MakeLevel(2).tiles); }, true},
        {"its row removed", [](Quill::EditorManager* b) { b->RemoveUnderLine(9, 1); }, false},
        {"the board removed",
         [](Quill::EditorManager* b) {
             // An empty board is built after the removal, because the check below needs a cell to
             // paint.
             b->RemoveBoard();
             b->MakeBoard(nullptr, 9, 9);
         },
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Quill::EditorManager* b = Board();
        b->MakeBoard(nullptr, 9, 9, *level.tiles);
        s.change(b);
        // Cell 7/5 exists after each of these steps: even with one row removed, the board still
        // has rows 0 to 7.
        EditTile* other = b->TileAt(7, 5);
        ASSERT_NE(other, nullptr);
        // A second key serves as the probe. It is refused exactly while the first one is known to
        // the board, so it must be accepted when the key went away.
        EXPECT_EQ(PaintCell(b, {7, 5, TT::KEY}), !s.keyStays);
    }
}

// One board runs through the whole test, so each part starts from the lives the part before it
// left. Reordering the parts changes the expected numbers.
TEST_F(AuthoringRules, LivesMultiplierBallAddAndRowLife) {
    Quill::EditorManager* b = Board();
    b->MakeBoard(nullptr, 9, 11);
    // A fresh cell painted NORMAL takes the row's life 10; clicked again with its own type it
    // steps through 20, 30 and back to 10.
    ASSERT_TRUE(PaintCell(b, {2, 2, TT::NORMAL}));
    // Collects the life after each further click. The first paint, which gave 10, is not in the
    // list.
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        PaintCell(b, {2, 2, TT::NORMAL});
        shown.push_back(b->TileAt(2, 2)->tileData.life);
    }
    EXPECT_EQ(shown, (std::vector<int>{20, 30, 10}));
    // The clicks change only the shown life; the base they multiply stays at 10, which is how the
    // third click can return to it.
    EXPECT_EQ(b->TileAt(2, 2)->baseLife, 10);

    struct LifeCase {
        TT type;
        int life;
    };
    // Ball-add cells carry a fixed life given by their kind, not the row's 10. They are painted in
    // columns 4, 5 and 6 of row 2, the row whose life is changed further down.
    const std::vector<LifeCase> ballAdds = {{TT::BALLADD, 1}, {TT::BALLADD2, 2}, {TT::BALLADD3, 3}};
    for (std::size_t i = 0; i < ballAdds.size(); ++i) {
        ASSERT_TRUE(PaintCell(b, {static_cast<int>(i) + 4, 2, ballAdds[i].type}));
        EXPECT_EQ(b->TileAt(static_cast<int>(i) + 4, 2)->tileData.life, ballAdds[i].life);
    }
    // The row's life reaches every cell of the row but the ball-add ones.
    b->LineAt(2)->OnEndEdit("25");
    EXPECT_EQ(b->TileAt(2, 2)->tileData.life, 25);
    // Cell 0/2 was never painted, so this shows that empty cells take the row's life too.
    EXPECT_EQ(b->TileAt(0, 2)->tileData.life, 25);
    for (std::size_t i = 0; i < ballAdds.size(); ++i)
        EXPECT_EQ(b->TileAt(static_cast<int>(i) + 4, 2)->tileData.life, ballAdds[i].life);
    // A new type takes the row's life; the same type keeps the cell's own.
    b->TileAt(2, 2)->ChangeLife(7);
    // The type is already NORMAL, so the 7 set just before survives.
    b->TileAt(2, 2)->ChangeType(Code(TT::NORMAL));
    EXPECT_EQ(b->TileAt(2, 2)->tileData.life, 7);
    // BOMB is a new type here, so the cell drops its 7 and takes the 25 given to row 2.
    b->TileAt(2, 2)->ChangeType(Code(TT::BOMB));
    EXPECT_EQ(b->TileAt(2, 2)->tileData.life, 25);
    // Text that is not a whole number changes nothing.
    b->LineAt(2)->OnEndEdit("2x");
    EXPECT_EQ(b->LineAt(2)->Life(), 25);
    b->ChangeAllLife(4);
    // The far corner lies outside the row edited above, so a 4 there shows that the change reaches
    // beyond that row.
    EXPECT_EQ(b->TileAt(8, 10)->tileData.life, 4);
    // Erasing marks the cell removed and empty.
    EditTile* cell = b->TileAt(2, 2);
    CellInput right;
    right.right = true;
    // The right button erases although a paint type is passed along with it.
    cell->HandleInput(right, Code(TT::NORMAL));
    EXPECT_TRUE(cell->isRemove);
    EXPECT_EQ(cell->tileData.type, Code(TT::NONE));
}

// A move range may not lead off the board: with 9 columns, a cell in column c can go from -c to 8
// - c. Column 3 therefore allows -3 to 5, and further presses change nothing. Rotation is held
// between -1 and 1 in the same way.
TEST_F(AuthoringRules, MoveRangesAndRotationStayOnTheBoard) {
    struct KeyCase {
        const char* name;
        int column;
        std::vector<char> keys;  // '[' ']' 'q' 'w'
        int moveRange, rotDir;
    };
    const std::vector<KeyCase> cases = {
        {"left at column 0 stays 0", 0, {'['}, 0, 0},
        {"right at column 8 stays 0", 8, {']'}, 0, 0},
        {"column 3 reaches -3", 3, {'[', '[', '[', '[', '['}, -3, 0},
        {"column 3 reaches 5", 3, {']', ']', ']', ']', ']', ']', ']'}, 5, 0},
        {"rotation stops at -1", 4, {'q', 'q', 'q'}, 0, -1},
        {"rotation stops at 1", 4, {'w', 'w', 'w'}, 0, 1},
        {"rotation back to none", 4, {'w', 'q'}, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quill::EditorManager* b = Board();
        b->MakeBoard(nullptr, 9, 11);
        EditTile* cell = b->TileAt(c.column, 1);
        for (char k : c.keys) {
            // A new input for each key sets a single flag, so each character stands for one
            // separate press.
            CellInput in;
            in.moveLess = k == '[';
            in.moveMore = k == ']';
            in.rotLess = k == 'q';
            in.rotMore = k == 'w';
            cell->HandleInput(in, 0);
        }
        EXPECT_EQ(cell->tileData.moveRange, c.moveRange);
        EXPECT_EQ(cell->tileData.rotDir, c.rotDir);
    }
}

// On a board 7 wide, a cell in column 5 has one column to its right, so four presses stop at 1. A
// limit taken from the usual 9 columns would let it reach 3.
TEST_F(AuthoringRules, MoveRangesUseTheBoardsWidth) {
    Quill::EditorManager* b = Board();
    b->MakeBoard(nullptr, 7, 4);
    EditTile* cell = b->TileAt(5, 0);
    for (int i = 0; i < 4; ++i) {
        CellInput in;
        in.moveMore = true;
        cell->HandleInput(in, 0);
    }
    EXPECT_EQ(cell->tileData.moveRange, 1);  // column 6 is this board's last
}

// One board goes through a chain of sizes: 9 x 11, 9 x 9, 7 x 9, 9 x 10, then a row added and a
// row removed at the bottom. The BOMB painted at 3/3 is the marker that has to survive each step.
TEST_F(AuthoringRules, SizeChangesKeepTheirCellsAndMakeTheRightNewOnes) {
    Quill::EditorManager* b = Board();
    b->MakeBoard(nullptr, 9, 11);
    // One cell in the top row and one in the right column are painted, both of which the later
    // shrinking cuts off: row 10 goes at height 9 and column 8 at width 7.
    for (EditTile* c : {b->TileAt(0, 10), b->TileAt(8, 0)}) c->ChangeType(Code(TT::NORMAL));
    // New board: NONE with life 10.
    EXPECT_EQ(b->TileAt(4, 4)->tileData, Data::TileData(Code(TT::NONE), 10, 0, 0));
    b->TileAt(3, 3)->ChangeType(Code(TT::BOMB));
    b->ChangeBoard(nullptr, 9, 9);
    EXPECT_EQ(b->Height(), 9);
    EXPECT_EQ(b->tileList.size(), 81u);
    EXPECT_EQ(b->lineList.size(), 9u);
    EXPECT_EQ(b->TileAt(3, 3)->tileData.type, Code(TT::BOMB));
    b->ChangeBoard(nullptr, 7, 9);
    EXPECT_EQ(b->tileList.size(), 63u);
    // Narrowing shifts the list positions: in row order, 3/3 was cell 3 * 9 + 3 = 30 and is now 3
    // * 7 + 3 = 24. Its type, coordinates and object name must still match.
    EXPECT_EQ(b->TileAt(3, 3)->tileData.type, Code(TT::BOMB));
    EXPECT_EQ(b->TileAt(6, 0)->x, 6);
    EXPECT_EQ(b->TileAt(3, 3)->GetObject()->Name(), "3/3");
    // Grown cells are NORMAL with life 10.
    b->ChangeBoard(nullptr, 9, 10);
    // Column 8 is new through the width and row 9 through the height, so these two checks cover
    // both directions of growth.
    EXPECT_EQ(b->TileAt(8, 2)->tileData, Data::TileData(Code(TT::NORMAL), 10, 0, 0));
    EXPECT_EQ(b->TileAt(4, 9)->tileData, Data::TileData(Code(TT::NORMAL), 10, 0, 0));
    EXPECT_EQ(b->TileAt(3, 3)->tileData.type, Code(TT::BOMB));
    // A new bottom row is NONE with life 10; a resize to the same size changes nothing.
    b->AddUnderLine(nullptr, 9, 1);
    EXPECT_EQ(b->TileAt(3, 0)->tileData, Data::TileData(Code(TT::NONE), 10, 0, 0));
    // The new bottom row pushes everything up by one, so the marker moves from 3/3 to 3/4 and the
    // line indexes are counted anew.
    EXPECT_EQ(b->TileAt(3, 4)->tileData.type, Code(TT::BOMB));
    EXPECT_EQ(b->LineAt(4)->index, 4);
    const std::vector<Data::TileData> before = b->TileDatas();
    b->ChangeBoard(nullptr, 9, 11);
    // Compares the whole tile list, so an unwanted rebuild that reset a cell would show up here.
    EXPECT_EQ(b->TileDatas(), before);
    b->RemoveUnderLine(9, 1);
    // Taking the bottom row away again brings the marker back down to 3/3 and the height from 11
    // to 10.
    EXPECT_EQ(b->TileAt(3, 3)->tileData.type, Code(TT::BOMB));
    EXPECT_EQ(b->Height(), 10);
    // A short tile list builds the whole board, the missing cells empty.
    b->MakeBoard(nullptr, 9, 3, std::vector<Data::TileData>(10, Data::TileData(Code(TT::NORMAL), 5, 0, 0)));
    // Ten tiles fill the nine cells of row 0 and then 0/1. The list ends there, so 1/1 is the
    // first cell made empty, and the board still gets all 9 * 3 = 27.
    EXPECT_EQ(b->tileList.size(), 27u);
    EXPECT_EQ(b->TileAt(0, 1)->tileData.type, Code(TT::NORMAL));
    EXPECT_EQ(b->TileAt(1, 1)->tileData.type, Code(TT::NONE));
}

// Five rows of NORMAL with life 1 lie below six rows of BOMB with life 2, giving 11 rows. The
// second level starts at row 5, just above the first one's last row 4.
TEST_F(AuthoringRules, MergedLevelsStackFromTheBottom) {
    Quill::EditorManager* b = Board();
    b->MakeBoard(nullptr, 9, 5, *MakeLevel(5, Code(TT::NORMAL), 1).tiles);
    b->MultiMakeBoard(nullptr, 6, *MakeLevel(6, Code(TT::BOMB), 2).tiles);
    EXPECT_EQ(b->Height(), 11);
    EXPECT_EQ(b->TileAt(0, 4)->tileData.type, Code(TT::NORMAL));
    EXPECT_EQ(b->TileAt(0, 5)->tileData.type, Code(TT::BOMB));
    // Row 7 belongs to the added level. Its line must carry the index on the merged board, hold
    // that row's own cells and show the life 2 of its tiles.
    EXPECT_EQ(b->LineAt(7)->index, 7);
    EXPECT_EQ(b->LineAt(7)->editTiles.front().Get(), b->TileAt(0, 7));
    EXPECT_EQ(b->LineAt(7)->Life(), 2);
}

}  // namespace

// Every shipped level keeps the authoring rules: loaded onto the board, no cell is refused, no
// footprint covers a block and no ball-add cell changes its life, so the board holds the file's
// tiles unchanged. The level set is generated and rebalanced by tools, not painted by hand.
TEST_F(AuthoringRules, EveryShippedLevelKeepsTheRules) {
    CopyShippedLevels();
    int checked = 0;
    // Levels are numbered from 1 without gaps. The loop ends at the first missing number, so files
    // behind a gap are not looked at.
    for (int n = 1; Quill::LevelFiles::Exists(n); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        Data::LevelData level;
        std::string error;
        ASSERT_EQ(Quill::LevelFiles::ReadLevel(n, level, error), Quill::LevelFiles::ReadResult::Read)
            << error;
        ASSERT_TRUE(level.tiles);
        Quill::EditorManager* b = Board();
        // Loading runs each tile through the board's rules, and a tile that breaks one leaves
        // `isRefused` set on its cell.
        b->MakeBoard(nullptr, level.width, level.height, *level.tiles);
        for (const auto& h : b->tileList) {
            const EditTile* cell = h.Get();
            ASSERT_NE(cell, nullptr);
            // An expectation, not an assertion, so one run names each refused cell of each level.
            EXPECT_FALSE(cell->isRefused)
                << "cell " << cell->x << "/" << cell->y << " type " << cell->tileData.type;
        }
        const std::vector<Data::TileData> board = b->TileDatas();
        // The sizes must match before the loop below uses one index for both lists.
        ASSERT_EQ(board.size(), level.tiles->size());
        for (std::size_t i = 0; i < board.size(); ++i) {
            const Data::TileData& want = (*level.tiles)[i];
            // The four fields are compared together, so a mismatch prints one message per cell.
            // The message turns the index into column and row: with width 9, index 31 is cell 4/3.
            EXPECT_TRUE(board[i].type == want.type && board[i].life == want.life &&
                        board[i].moveRange == want.moveRange && board[i].rotDir == want.rotDir)
                << "cell " << i % static_cast<std::size_t>(level.width) << "/"
                << i / static_cast<std::size_t>(level.width) << ": type " << want.type << " life "
                << want.life << " became type " << board[i].type << " life " << board[i].life;
        }
        ++checked;
    }
    // Without this lower bound the test would pass with no files found, or with a gap early in the
    // numbering.
    EXPECT_GE(checked, 355);
}

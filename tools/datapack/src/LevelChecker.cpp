/*
 * Tests game levels against authoring rules and returns each breach as a sentence instead of
 * stopping at the first. A single level is checked for its sizes and level-wide numbers, then tile
 * by tile, then by a simulated descent that finds items the board would not remove. The check of a
 * whole set runs this for its levels and adds the rules that span them: unique keys, the order of
 * new kinds, tutorials, ball skins and missions. Level numbers count from 1, while tile positions,
 * columns and rows count from 0, with row 0 at the bottom.
 */
#include "datapack/LevelChecker.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "data/LevelBounds.h"

namespace datapack {
namespace {

using Data::TileType;

bool Is(int type, std::initializer_list<TileType> kinds) {
    for (TileType k : kinds)
        if (type == static_cast<int>(k)) return true;
    return false;
}

// Trigger items: balls fly through them; the board removes them on the item row.
bool IsItem(int type) {
    // ItemsNeverRemoved follows the types listed here to the removal row. An item type left out
    // would descend like a block and never be reported as stuck.
    return Is(type, {TileType::ROWHIT, TileType::COLUMNHIT, TileType::MOVEUP, TileType::BALLADD,
                     TileType::BALLADD2, TileType::BALLADD3, TileType::BOOSTER, TileType::BALLCOPY,
                     TileType::PORTALIN, TileType::PORTALOUT});
}

// Kinds whose descent does nothing (a chain holds until its first hit).
bool NeverDescends(int type) {
    // Used in two places: the simulated descent leaves these blocks in their cells for good, and
    // CheckLevel refuses them above the visible rows, where nothing would bring them down.
    return Is(type,
              {TileType::FIXED, TileType::INFINITYFIXED, TileType::FCO, TileType::FCC, TileType::CHAIN});
}

// Side of the square a block covers. Its tile is the lower left cell, so a TXT at column 3, row 2
// also covers (4,2), (3,3) and (4,3).
int FootprintSize(int type) {
    if (type == static_cast<int>(TileType::TXT)) return 2;
    if (type == static_cast<int>(TileType::ALLBOMB)) return 3;
    return 1;
}

std::string Name(int type) {
    const std::string_view name = Data::TileTypeName(type);
    return name.empty() ? std::to_string(type) : std::string(name);
}

// Tiles run row by row from the bottom: with width 9, tile 67 is column 67 % 9 = 4 in row 67 / 9 =
// 7. The width must be above 0.
std::string Cell(std::size_t i, int width) {
    return "tile " + std::to_string(i) + " (column " + std::to_string(static_cast<int>(i) % width) +
           ", row " + std::to_string(static_cast<int>(i) / width) + ")";
}

// Descends the board turn after turn, with no ball hitting anything, as the play field does at
// the end of each turn; gives the tiles of the items that never reach the item row.
std::vector<std::size_t> ItemsNeverRemoved(const Data::LevelData& level) {
    struct Block {
        std::size_t tile;
        int type, x, y, size;
        // A patrol block is not bound to one column, so it is neither entered in cells as an
        // obstacle nor held up by one.
        bool patrol, item, fixed, removed = false;
    };
    const int width = level.width, visible = level.visibleHeight;
    std::vector<Block> blocks;
    // Ascending tile order puts lower rows first, and the turn loop relies on it: a block below
    // steps down and frees its cell before the block above looks there, so a stack moves together.
    for (std::size_t i = 0; i < level.tiles->size(); ++i) {
        const Data::TileData& t = (*level.tiles)[i];
        if (t.type == static_cast<int>(TileType::NONE)) continue;
        blocks.push_back({i, t.type, static_cast<int>(i) % width, static_cast<int>(i) / width,
                          FootprintSize(t.type), t.moveRange != 0, IsItem(t.type), NeverDescends(t.type)});
    }
    // Holds for each visible cell the position in blocks of what stands there, or -1. Rows above
    // have no cells, so a block whose next row is still up there is not held.
    std::vector<int> cells(static_cast<std::size_t>(width * visible), -1);
    auto forCells = [&](const Block& b, const std::function<void(int)>& f) {
        for (int dy = 0; dy < b.size; ++dy)
            for (int dx = 0; dx < b.size; ++dx) {
                const int x = b.x + dx, y = b.y + dy;
                if (x < width && y >= 0 && y < visible) f(x + y * width);
            }
    };
    for (std::size_t id = 0; id < blocks.size(); ++id)
        if (!blocks[id].patrol)
            forCells(blocks[id], [&](int c) { cells[static_cast<std::size_t>(c)] = static_cast<int>(id); });

    std::set<std::size_t> removedItems;
    // A free block in the top row, height - 1, needs height turns to pass below row 0, so this
    // count covers the whole descent.
    const int turns = level.height + visible + 2;
    for (int turn = 0; turn < turns; ++turn) {
        for (std::size_t id = 0; id < blocks.size(); ++id) {
            Block& b = blocks[id];
            // A fixed block is skipped but keeps its cells, which is what holds up the blocks
            // above it.
            if (b.removed || b.fixed) continue;
            if (!b.patrol) {
                // One other block under any column of the footprint holds the whole block. A row
                // outside the visible board counts as free, so blocks can enter from above and
                // leave at the bottom.
                bool blocked = false;
                for (int dx = 0; dx < b.size; ++dx) {
                    const int x = b.x + dx, y = b.y - 1;
                    if (x < width && y >= 0 && y < visible) {
                        const int other = cells[static_cast<std::size_t>(x + y * width)];
                        if (other != -1 && other != static_cast<int>(id)) blocked = true;
                    }
                }
                if (blocked) continue;
            }
            forCells(b, [&](int c) { cells[static_cast<std::size_t>(c)] = -1; });
            b.y -= 1;
            // The row is compared after the step, so an item must start above it. With the removal
            // row at 5, an item from row 7 goes on the second turn, while one placed on row 5
            // misses it.
            if (b.item && b.y == kItemRemovalRow) {
                b.removed = true;
                removedItems.insert(b.tile);
                continue;
            }
            // A block goes as soon as its lowest row is out, even if it is taller. An item that
            // ends here is not in removedItems and still counts as stuck.
            if (b.y < 0) {  // past the bottom: out of the simulation
                b.removed = true;
                continue;
            }
            if (!b.patrol)
                forCells(b, [&](int c) { cells[static_cast<std::size_t>(c)] = static_cast<int>(id); });
        }
    }
    // Gathers both items held up for the whole run and items that started too low and left at the
    // bottom, in tile order.
    std::vector<std::size_t> stuck;
    for (const Block& b : blocks)
        if (b.item && !removedItems.count(b.tile)) stuck.push_back(b.tile);
    return stuck;
}

// Blocks of a kind standing in the visible rows when the level starts.
int VisibleCount(const Data::LevelData& level, const std::function<bool(const Data::TileData&)>& match) {
    // CheckRoot also asks about levels that CheckLevel has refused, so missing tiles or a zero
    // width must give 0 here instead of a division by zero.
    if (!level.tiles || level.width <= 0) return 0;
    int n = 0;
    // The index divided by the width is the row: with width 9 and 7 visible rows, tile 62 counts
    // and tile 63 does not. A larger block counts once, at its own tile.
    for (std::size_t i = 0; i < level.tiles->size(); ++i)
        if (static_cast<int>(i) / level.width < level.visibleHeight && match((*level.tiles)[i])) ++n;
    return n;
}

bool ToClear(const Data::TileData& t) { return Data::CountsTowardClear(t.type); }

// The kinds a level holds (KindOfTile of each tile, plus patrol and turning).
std::set<std::string> KindsOf(const Data::LevelData& level) {
    std::set<std::string> kinds;
    if (!level.tiles) return kinds;
    for (const Data::TileData& t : *level.tiles) {
        if (t.type == static_cast<int>(TileType::NONE)) continue;
        // One tile can add several kinds: a patrolling NORMAL block gives both NORMAL and patrol,
        // which is two new kinds if neither came before.
        kinds.insert(KindOfTile(t.type));
        if (t.moveRange != 0) kinds.insert("patrol");
        if (t.rotDir != 0) kinds.insert("turning");
    }
    return kinds;
}

// Must agree with KindsOf on the words patrol and turning, or a kind found on a level would then
// be counted as shown nowhere.
bool ShowsKind(const Data::TileData& t, const std::string& kind) {
    if (kind == "patrol") return t.moveRange != 0;
    if (kind == "turning") return t.rotDir != 0;
    return t.type != static_cast<int>(TileType::NONE) && KindOfTile(t.type) == kind;
}

// Which removed blocks each daily-mission kind counts, by its position in the mission list.
bool CountsForMission(int kind, const Data::TileData& t) {
    // The cases overlap: a turning NORMAL block counts for both NORMAL and ROTATION. A position
    // without a case gives false.
    switch (static_cast<Data::MissionKind>(kind)) {
        case Data::MissionKind::NORMAL: return t.type == static_cast<int>(TileType::NORMAL);
        case Data::MissionKind::BOOSTER: return t.type == static_cast<int>(TileType::BOOSTER);
        case Data::MissionKind::HIT: return Is(t.type, {TileType::ROWHIT, TileType::COLUMNHIT});
        case Data::MissionKind::ROTATION: return t.rotDir != 0;
        case Data::MissionKind::GHOST: return Is(t.type, {TileType::GO, TileType::GC});
        case Data::MissionKind::CHAIN: return t.type == static_cast<int>(TileType::CHAIN);
        case Data::MissionKind::TXT: return t.type == static_cast<int>(TileType::TXT);
        case Data::MissionKind::MOVE: return t.moveRange != 0;
        case Data::MissionKind::BOMB:
            return Is(t.type,
                      {TileType::BOMB, TileType::COLUMNBOMB, TileType::CROSSBOMB, TileType::AROUNDBOMB});
        case Data::MissionKind::KEY: return t.type == static_cast<int>(TileType::KEY);
    }
    return false;
}

struct Teaching {
    int level;
    const char* what;
    std::function<bool(const Data::TileData&)> match;
    const char* kind;  // the kind that must first appear on this level
};

// CheckRoot compares kind with the strings KindOfTile gives, so the spelling must be the same,
// while match works on numeric tile codes. An entry whose level lies beyond the end of the set has
// no effect.
std::vector<Teaching> Tutorials() {
    return {
        {4, "BOOSTER items for the power-ball tutorial", [](const Data::TileData& t) { return t.type == 16; },
         "BOOSTER"},
        {16, "COINADD blocks for the coin-block tutorial",
         [](const Data::TileData& t) { return t.type == 17; }, "COINADD"},
        {71, "ghost blocks for the ghost tutorial",
         [](const Data::TileData& t) { return t.type == 20 || t.type == 21; }, "GHOST"},
        {86, "ROT blocks for the rotating-block tutorial",
         [](const Data::TileData& t) { return t.type == 29; }, "ROT"},
        {101, "TXT blocks for the 2x2-block tutorial", [](const Data::TileData& t) { return t.type == 23; },
         "TXT"},
    };
}

}  // namespace

// Pack 0 has 10 levels, each later one 15. Adding 4 puts the borders on multiples of 15: level 25
// gives 29 / 15 = 1 and level 26 gives 30 / 15 = 2.
int PackOfLevel(int number) { return number <= 10 ? 0 : (number + 4) / 15; }
// Packs end at 10, 25, 40 and so on. Without the test for above 10, a number such as -5 would pass
// as well, since -15 % 15 is 0.
bool EndsPack(int number) { return number == 10 || (number > 10 && (number - 10) % 15 == 0); }
// One pack needs 15 - 5 = 10 levels and two need 30 - 5 = 25. Zero packs are handled apart, as the
// formula would give -5.
int LevelsForPacks(int packs) { return packs <= 0 ? 0 : 15 * packs - 5; }

std::string KindOfTile(int type) {
    // Types grouped here count as one novelty, so BALLADD and BALLADD2 may first appear on the
    // same level without breaking the one-new-kind rule. Any other type is a kind of its own.
    switch (static_cast<TileType>(type)) {
        case TileType::CO:
        case TileType::CC: return "CHANGE";
        case TileType::FCO:
        case TileType::FCC: return "FIXEDCHANGE";
        case TileType::BALLADD:
        case TileType::BALLADD2:
        case TileType::BALLADD3: return "BALLADD";
        case TileType::KEY:
        case TileType::LOCK: return "KEYLOCK";
        case TileType::GO:
        case TileType::GC: return "GHOST";
        case TileType::LOCKDROP1:
        case TileType::LOCKDROP2:
        case TileType::LOCKDROP3: return "LOCKDROP";
        case TileType::PORTALIN:
        case TileType::PORTALOUT: return "PORTAL";
        default: return Name(type);
    }
}

// An empty result means the level passed. The caller supplies endsPack, because where packs end
// depends on the set and not on the level alone.
std::vector<std::string> CheckLevel(const Data::LevelData& level, bool endsPack) {
    std::vector<std::string> problems;
    auto fail = [&](std::string reason) { problems.push_back(std::move(reason)); };
    const int width = level.width, height = level.height, visible = level.visibleHeight;
    if (width <= 0) fail("width " + std::to_string(width) + " must be above 0");
    if (height <= 0) fail("height " + std::to_string(height) + " must be above 0");
    if (visible <= 0) fail("visibleHeight " + std::to_string(visible) + " must be above 0");
    // The game refuses a level beyond its bounds; a shipped one must lie inside them.
    const std::string outside = Data::LevelBounds::Problem(level);
    const bool inBounds = outside.empty();
    // A size of 0 or less already has its own message, so the bounds reason is added only when all
    // three are positive; one fault is then told once.
    if (!inBounds && width > 0 && height > 0 && visible > 0) fail(outside);
    const std::size_t tileCount = level.tiles ? level.tiles->size() : 0;
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge unsigned
    // numbers.
    const std::size_t cells =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    const bool laidOut = inBounds && width > 0 && height > 0 && visible > 0 && tileCount == cells;
    if (width > 0 && height > 0 && tileCount != cells)
        fail(std::to_string(tileCount) + " tiles where width × height is " + std::to_string(cells));
    if (level.ballCount < 1) fail("ballCount " + std::to_string(level.ballCount) + " must be at least 1");

    // Three zeros are accepted; otherwise the thresholds must start above 0 and rise strictly, so
    // 100, 100, 300 is refused.
    const bool starsZero = level.star1 == 0 && level.star2 == 0 && level.star3 == 0;
    if (!starsZero && !(0 < level.star1 && level.star1 < level.star2 && level.star2 < level.star3))
        fail("star thresholds " + std::to_string(level.star1) + ", " + std::to_string(level.star2) + ", " +
             std::to_string(level.star3) + " must rise or all be 0");
    if (endsPack && level.reward <= 0) fail("the last level of a pack needs a reward above 0");
    if (!endsPack && level.reward > 0)
        fail("reward " + std::to_string(level.reward) + " on a level that does not end a pack");
    if (!laidOut) return problems;  // the board itself cannot be read: stop here
    // Earlier problems, such as a wrong ballCount or reward, do not disturb the board. Only those
    // added after this point keep the descent from running.
    const std::size_t before = problems.size();

    const auto& tiles = *level.tiles;
    int toClear = 0, keys = 0, locks = 0, entries = 0, exits = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Data::TileData& t = tiles[i];
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const std::string where = Cell(i, width);
        if (!Data::IsTileCode(t.type)) {
            fail(where + ": unknown tile type " + std::to_string(t.type));
            continue;
        }
        if (t.type == static_cast<int>(TileType::NONE)) continue;
        const std::string name = Name(t.type);
        if (Data::CountsTowardClear(t.type)) {
            ++toClear;
            if (t.life < 1)
                fail(where + ": " + name + " has life " + std::to_string(t.life) +
                     "; a block to clear needs at least 1");
            if (y == 0) fail(where + ": " + name + " is a block to clear in row 0");
        }
        if (NeverDescends(t.type) && y >= visible)
            fail(where + ": " + name + " never descends but stands above the visible rows");
        if (Is(t.type, {TileType::CHAIN, TileType::FIXED}) && y > kTopAuthoringRow)
            fail(where + ": " + name + " above row " + std::to_string(kTopAuthoringRow));
        if (t.rotDir < -1 || t.rotDir > 1)
            fail(where + ": rotDir " + std::to_string(t.rotDir) + " is not -1, 0 or 1");
        const int size = FootprintSize(t.type);
        // A negative range reaches to the left, and the far end must hold the whole footprint.
        // With width 9, a single block in column 7 with range 2 reaches column 9 and is refused; a
        // TXT in column 6 with range 1 ends at 6 + 1 + 1 = 8 and fits.
        if (t.moveRange != 0 && (x + t.moveRange < 0 || x + t.moveRange + size - 1 >= width))
            fail(where + ": moveRange " + std::to_string(t.moveRange) + " takes the block off the board");
        if (size > 1) {
            // Must come before the cells are looked up: a square past the right edge would wrap
            // into the next row, and one past the top would index beyond the tiles.
            if (x + size > width || y + size > height) {
                fail(where + ": the footprint of " + name + " leaves the board");
            } else {
                bool reported = false;  // one reason per block is enough
                for (int dy = 0; dy < size && !reported; ++dy)
                    for (int dx = 0; dx < size && !reported; ++dx) {
                        if (!dx && !dy) continue;
                        const std::size_t j = static_cast<std::size_t>(x + dx + (y + dy) * width);
                        if (tiles[j].type != static_cast<int>(TileType::NONE)) {
                            fail(where + ": the footprint of " + name + " covers " + Cell(j, width) +
                                 ", which is " + Name(tiles[j].type) + " instead of NONE");
                            reported = true;
                        }
                    }
            }
        }
        if (t.type == static_cast<int>(TileType::KEY)) ++keys;
        if (t.type == static_cast<int>(TileType::LOCK)) ++locks;
        if (t.type == static_cast<int>(TileType::PORTALIN)) ++entries;
        if (t.type == static_cast<int>(TileType::PORTALOUT)) ++exits;
    }
    if (toClear == 0) fail("no block to clear");
    if (keys > 1) fail(std::to_string(keys) + " KEY blocks; a level holds at most one");
    // A KEY without any LOCK is accepted; only the reverse is a problem.
    if (locks > 0 && keys == 0) fail(std::to_string(locks) + " LOCK blocks without a KEY");
    if (!((entries == 0 && exits == 0) || (entries == 1 && exits == 1)))
        fail("portals: " + std::to_string(entries) + " entries and " + std::to_string(exits) +
             " exits; a level holds one pair or none");
    if (problems.size() == before)  // the descent is only worth following on an otherwise sound board
        for (std::size_t i : ItemsNeverRemoved(level))
            fail(Cell(i, width) + ": item " + Name(tiles[i].type) + " never descends onto row " +
                 std::to_string(kItemRemovalRow) + ", where the board removes it");
    return problems;
}

// Problems that belong to no single level carry the number 0, the others their level number.
// CheckLevelInSet filters by it.
std::vector<Problem> CheckRoot(const Data::Root& root) {
    std::vector<Problem> problems;
    auto fail = [&](int level, std::string reason) { problems.push_back({level, std::move(reason)}); };
    if (!root.gameData || !root.pack || !root.packName || !root.starQuest || !root.mission) {
        fail(0, "the root lacks one of gameData, pack, packName, starQuest, mission");
        return problems;
    }
    const auto& levels = root.pack->levels;
    const int count = static_cast<int>(levels.size());
    const int packs = static_cast<int>(root.packName->names.size());
    if (packs < 1) fail(0, "no pack titles");
    for (int p = 0; p < packs; ++p)
        if (root.packName->names[static_cast<std::size_t>(p)].empty())
            fail(0, "pack " + std::to_string(p) + " has no title");
    if (count < LevelsForPacks(packs))
        fail(0, std::to_string(packs) + " packs need " + std::to_string(LevelsForPacks(packs)) +
                    " levels, not " + std::to_string(count));

    // One set serves the game data, levels and ball skins together, so they may not share a key
    // with each other either. The later owner is the one reported.
    std::set<std::string> keys;
    auto key = [&](int level, const std::optional<std::string>& k, const std::string& what) {
        if (!k || k->empty())
            fail(level, what + " has no key");
        else if (!keys.insert(*k).second)
            fail(level, what + " repeats the key " + *k);
    };
    key(0, root.gameData->key, "gameData");

    std::set<std::string> seen;
    std::map<int, int> firstForMission;  // mission kind -> first level holding its blocks
    // The levels must be taken in rising order: seen holds the kinds of earlier levels, and the
    // first entry in firstForMission has to be the lowest number.
    for (int i = 0; i < count; ++i) {
        const int number = i + 1;
        const Data::LevelData* level = levels[static_cast<std::size_t>(i)].get();
        if (!level) {
            fail(number, "missing");
            continue;
        }
        if (level->index != i)
            fail(number,
                 "index " + std::to_string(level->index) + " where " + std::to_string(i) + " belongs");
        key(number, level->key, "the level");
        // Only levels inside the titled packs can end one. With a single title LevelsForPacks
        // gives 10, so level 25 counts as ordinary and a reward on it is refused.
        for (std::string& reason : CheckLevel(*level, number <= LevelsForPacks(packs) && EndsPack(number)))
            fail(number, std::move(reason));
        if (!level->tiles) continue;

        // One new kind at a time, shown in the visible rows of the level that brings it.
        const std::set<std::string> kinds = KindsOf(*level);
        // Two or more new kinds give one report that lists them in alphabetical order; the
        // visible-row and tutorial rules below apply only to a single new kind.
        std::vector<std::string> fresh;
        for (const std::string& k : kinds)
            if (!seen.count(k)) fresh.push_back(k);
        if (fresh.size() > 1) {
            std::string list;
            for (const std::string& k : fresh) list += (list.empty() ? "" : ", ") + k;
            fail(number, "brings in several new kinds at once (" + list + ")");
        } else if (fresh.size() == 1 && VisibleCount(*level, [&](const Data::TileData& t) {
                                            return ShowsKind(t, fresh[0]);
                                        }) == 0) {
            fail(number, "brings in " + fresh[0] + " but shows none in the visible rows");
        }
        // BOOSTER arriving alone on level 2 of a ten-level set is refused, as its tutorial is on
        // level 4. In a three-level set that tutorial is out of reach and the rule is skipped.
        for (const Teaching& t : Tutorials())
            if (fresh.size() == 1 && fresh[0] == t.kind && number != t.level && t.level <= count)
                fail(number, std::string("brings in ") + t.kind + " before its tutorial on level " +
                                 std::to_string(t.level));
        // Comes after the checks above, since otherwise no kind would ever be new.
        seen.insert(kinds.begin(), kinds.end());
        for (const Data::TileData& t : *level->tiles)
            for (int m = 0; m < Data::kMissionKindCount; ++m)
                if (CountsForMission(m, t) && !firstForMission.count(m)) firstForMission[m] = number;
    }

    // The teaching levels hold what they teach.
    for (const Teaching& t : Tutorials()) {
        if (t.level > count || !levels[static_cast<std::size_t>(t.level - 1)]) continue;
        if (VisibleCount(*levels[static_cast<std::size_t>(t.level - 1)], t.match) == 0)
            fail(t.level, std::string("needs ") + t.what + " in the visible rows");
    }
    for (int number : kBoosterLevels) {
        if (number > count || !levels[static_cast<std::size_t>(number - 1)]) continue;
        const Data::LevelData& level = *levels[static_cast<std::size_t>(number - 1)];
        if (VisibleCount(level, ToClear) < 12)
            fail(number, "a booster unlock level needs at least 12 blocks to clear in the visible rows");
        if (number == kBoosterLevels[0] && level.tiles && level.width > 0) {
            // The hammer takes the lowest row of blocks to clear: that row should be worth it.
            std::map<int, int> perRow;
            for (std::size_t i = 0; i < level.tiles->size(); ++i)
                if (ToClear((*level.tiles)[i])) ++perRow[static_cast<int>(i) / level.width];
            // The map is sorted by row, so its first entry is the lowest row with a block to
            // clear. Four blocks in row 2 fail even with nine in row 3.
            if (perRow.empty() || perRow.begin()->second < 5)
                fail(number,
                     "the hammer's level needs at least 5 blocks to clear in its lowest row of blocks");
        }
    }

    // Ball skins.
    const auto& quests = root.starQuest->quests;
    if (quests.empty()) fail(0, "no ball skins");
    std::set<std::string> sprites;
    int lastStars = 0;
    for (std::size_t i = 0; i < quests.size(); ++i) {
        const std::string what = "ball skin " + std::to_string(i + 1);
        const Data::StarQuestInfo* q = quests[i].get();
        if (!q) {
            fail(0, what + " is missing");
            continue;
        }
        key(0, q->key, what);
        if (!q->spriteName || q->spriteName->empty())
            fail(0, what + " has no sprite");
        else if (!sprites.insert(*q->spriteName).second)
            fail(0, what + " repeats the sprite " + *q->spriteName);
        if (!q->ballName || q->ballName->empty()) fail(0, what + " has no name");
        if (q->cost < 0 || q->starCount < 0) fail(0, what + " has a negative price or star count");
        // A skin without a price but with a star count must ask for more stars than the last such
        // skin, and for at most three per level: 30 in a ten-level set.
        if (q->cost == 0 && q->starCount > 0) {
            if (q->starCount <= lastStars) fail(0, what + ": star balls must come in rising star counts");
            if (q->starCount > 3 * count) fail(0, what + " needs more stars than the levels give");
            lastStars = q->starCount;
        }
    }

    // Mission kinds: the ten kinds, each with a task text and targets, drawn only once levels
    // with its blocks have come.
    const auto& missions = root.mission->missions;
    if (static_cast<int>(missions.size()) != Data::kMissionKindCount)
        fail(0, std::to_string(missions.size()) + " mission kinds instead of " +
                    std::to_string(Data::kMissionKindCount));
    // The position in the list is the kind number that CountsForMission takes, so reordering the
    // missions would tie their texts and start levels to other blocks.
    for (std::size_t i = 0; i < missions.size(); ++i) {
        const Data::MissionInfo& m = missions[i];
        const std::string what = "mission kind " + std::to_string(i);
        if (!m.category || m.category->empty()) fail(0, what + " has no category");
        if (!m.desc || m.desc->find("{0}") == std::string::npos) fail(0, what + " has no task text with {0}");
        if (!m.count || m.count->empty() ||
            std::any_of(m.count->begin(), m.count->end(), [](int c) { return c <= 0; }))
            fail(0, what + " needs target counts above 0");
        if (!m.startlevel || m.startlevel->empty() || m.startlevel->front() < 1) {
            fail(0, what + " needs a start level of at least 1");
            continue;
        }
        const int start = m.startlevel->front();
        // The start may equal the first level that holds the blocks but not come before it: blocks
        // from level 20 and a start at 15 are refused.
        auto first = firstForMission.find(static_cast<int>(i));
        if (first == firstForMission.end())
            fail(0, what + ": no level holds its blocks");
        else if (start < first->second)
            fail(0, what + " starts at level " + std::to_string(start) +
                        ", before its blocks come on level " + std::to_string(first->second));
    }
    return problems;
}

}  // namespace datapack

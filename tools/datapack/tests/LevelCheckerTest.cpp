// The level checker: each rule, broken on its own, refuses the level with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/JsonForm.h"
#include "datapack/LevelChecker.h"
#include "datapack/Packer.h"

namespace {

using Data::TileData;
using Tweak = std::function<void(Data::LevelData&)>;

constexpr int N = -1;  // NONE

// A sound level: 9 wide, 10 rows, a row of plain blocks in row 3, an extra-ball item in row 7.
Data::LevelData GoodLevel() {
    // Width and visibleHeight keep their defaults, and the positions below count on a width of 9.
    // TileData takes type, life, moveRange and rotDir in that order.
    Data::LevelData level;
    level.height = 10;
    level.ballCount = 5;
    level.tiles = std::vector<TileData>(90, TileData(N, 0, 0, 0));
    // Row 3 starts at tile 3 × 9 = 27. The item in row 7 starts two rows above the removal row, so
    // the second turn of the simulated descent removes it.
    for (int x = 0; x < 9; ++x) (*level.tiles)[static_cast<std::size_t>(27 + x)] = TileData(0, 3, 0, 0);
    (*level.tiles)[7 * 9 + 4] = TileData(15, 1, 0, 0);
    return level;
}

// Gives a reference, so a test can change one field of a tile or replace it whole. The place is
// not checked: x must stay below the width and y below the height.
TileData& At(Data::LevelData& l, int x, int y) {
    return (*l.tiles)[static_cast<std::size_t>(x + y * l.width)];
}

// The same board must pass both inside a pack and at its end. Only the reward differs, since it is
// refused in the one place and required in the other.
TEST(LevelChecker, ASoundLevelPasses) {
    EXPECT_TRUE(datapack::CheckLevel(GoodLevel(), false).empty());
    Data::LevelData last = GoodLevel();
    last.reward = 60;
    EXPECT_TRUE(datapack::CheckLevel(last, true).empty());
}

TEST(LevelChecker, EachBrokenRuleIsRefusedWithItsReason) {
    // Each case holds a name, the change to a sound level, whether the level ends a pack, and part
    // of the expected reason. A change must break one rule and no other, so tiles are placed with
    // the remaining rules in mind.
    const std::vector<std::tuple<const char*, Tweak, bool, const char*>> cases = {
        {"zero width", [](auto& l) { l.width = 0; }, false, "width 0 must be above 0"},
        {"zero height", [](auto& l) { l.height = 0; }, false, "height 0 must be above 0"},
        {"zero visible height", [](auto& l) { l.visibleHeight = 0; }, false,
         "visibleHeight 0 must be above 0"},
        {"tiles short of width × height", [](auto& l) { l.tiles->pop_back(); }, false,
         "89 tiles where width × height is 90"},
        {"no ball", [](auto& l) { l.ballCount = 0; }, false, "ballCount 0 must be at least 1"},
        {"unknown tile code", [](auto& l) { At(l, 1, 5).type = 38; }, false,
         "tile 46 (column 1, row 5): unknown tile type 38"},
        {"block to clear with life 0", [](auto& l) { At(l, 2, 3).life = 0; }, false, "NORMAL has life 0"},
        {"block to clear in row 0", [](auto& l) { At(l, 2, 0) = TileData(8, 2, 0, 0); }, false,
         "FIXED is a block to clear in row 0"},
        {"never-descending block above the screen", [](auto& l) { At(l, 2, 8) = TileData(9, 1, 0, 0); },
         false, "INFINITYFIXED never descends but stands above the visible rows"},
        {"chain above row 8",
         [](auto& l) {
             // The default visible height would also refuse a chain in row 9 for standing above
             // the visible rows. Raising it to 10 leaves just the rule on row 8.
             l.visibleHeight = 10;
             At(l, 2, 9) = TileData(22, 2, 0, 0);
         },
         false, "CHAIN above row 8"},
        {"item that never reaches the removal row", [](auto& l) { At(l, 6, 4) = TileData(5, 1, 0, 0); },
         false, "item ROWHIT never descends onto row 5"},
        {"item held up by a fixed block", [](auto& l) { At(l, 4, 6) = TileData(8, 2, 0, 0); }, false,
         "tile 67 (column 4, row 7): item BALLADD never descends onto row 5"},
        {"one portal without its pair", [](auto& l) { At(l, 1, 7) = TileData(36, 1, 0, 0); }, false,
         "portals: 1 entries and 0 exits"},
        {"lock without a key", [](auto& l) { At(l, 0, 3).type = 19; }, false, "1 LOCK blocks without a KEY"},
        {"two keys", [](auto& l) { At(l, 0, 3).type = At(l, 1, 3).type = 18; }, false, "2 KEY blocks"},
        {"stars that fall", [](auto& l) { l.star1 = 300, l.star2 = 200, l.star3 = 400; }, false,
         "must rise or all be 0"},
        {"a reward mid-pack", [](auto& l) { l.reward = 40; }, false,
         "reward 40 on a level that does not end a pack"},
        {"no reward at a pack's end", [](auto&) {}, true, "the last level of a pack needs a reward above 0"},
        {"2x2 block over a filled cell", [](auto& l) { At(l, 3, 2) = TileData(23, 9, 0, 0); }, false,
         "the footprint of TXT covers tile 30 (column 3, row 3)"},
        {"3x3 block off the right edge", [](auto& l) { At(l, 7, 5) = TileData(30, 9, 0, 0); }, false,
         "the footprint of ALLBOMB leaves the board"},
        {"patrol off the board", [](auto& l) { At(l, 7, 3).moveRange = 2; }, false,
         "moveRange 2 takes the block off the board"},
        {"turning beyond one step", [](auto& l) { At(l, 7, 3).rotDir = 2; }, false,
         "rotDir 2 is not -1, 0 or 1"},
        {"nothing to clear",
         [](auto& l) {
             // The item in row 7 stays, which shows that items do not count as blocks to clear.
             for (int x = 0; x < 9; ++x) At(l, x, 3) = TileData(N, 0, 0, 0);
         },
         false, "no block to clear"},
    };
    for (const auto& [name, tweak, endsPack, reason] : cases) {
        SCOPED_TRACE(name);
        Data::LevelData level = GoodLevel();
        tweak(level);
        const auto problems = datapack::CheckLevel(level, endsPack);
        // A second problem would mean that the change broke more than its own rule. As an ASSERT
        // this also stops the test before problems[0] is read from an empty list.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0] + " / " + problems.back());
        EXPECT_NE(problems[0].find(reason), std::string::npos) << problems[0];
    }
}

TEST(LevelChecker, PackLayout) {
    // The numbers sit on both sides of the pack borders. For 355, (355 + 4) / 15 is 23 and (355 -
    // 10) % 15 is 0, so it ends pack 23.
    const std::vector<std::tuple<int, int, bool>> cases = {{1, 0, false},   {10, 0, true},  {11, 1, false},
                                                           {25, 1, true},   {26, 2, false}, {355, 23, true},
                                                           {354, 23, false}};
    for (const auto& [number, pack, ends] : cases) {
        EXPECT_EQ(datapack::PackOfLevel(number), pack) << number;
        EXPECT_EQ(datapack::EndsPack(number), ends) << number;
    }
    EXPECT_EQ(datapack::LevelsForPacks(24), 355);
}

// A whole file of the given length, every level sound, and the ten mission kinds.
std::unique_ptr<Data::Root> GoodRoot(int levels) {
    auto root = std::make_unique<Data::Root>();
    root->pack = std::make_unique<Data::PackData>();
    for (int n = 1; n <= levels; ++n) {
        auto level = std::make_unique<Data::LevelData>(GoodLevel());
        // Row 3 alone has nine blocks and a booster level needs twelve. With row 2 there are
        // eighteen, and row 2 becomes the lowest row that the hammer rule looks at.
        for (int x = 0; x < 9; ++x) At(*level, x, 2) = TileData(0, 2, 0, 0);  // enough for the booster levels
        // The single title below covers ten levels. A root of 25 or more would need further
        // titles, or the reward on level 25 would be refused.
        if (datapack::EndsPack(n)) level->reward = 50;
        root->pack->levels.push_back(std::move(level));
    }
    root->packName = std::make_unique<Data::PackNameData>();
    root->packName->names = {"新手起步"};
    root->starQuest = std::make_unique<Data::StarQuestData>();
    for (int stars : {10, 20}) {
        auto q = std::make_unique<Data::StarQuestInfo>();
        q->spriteName = "ball_" + std::to_string(stars);
        q->ballName = "球";
        q->starCount = stars;
        root->starQuest->quests.push_back(std::move(q));
    }
    root->mission = std::make_unique<Data::MissionData>();
    for (int k = 0; k < Data::kMissionKindCount; ++k) {
        Data::MissionInfo m;
        m.category = "kind" + std::to_string(k);
        m.desc = "打破{0}块";
        m.count = std::vector<int>{5};
        // With every mission starting at level 1, that level must hold blocks of each kind, since
        // a later first appearance would be refused.
        m.startlevel = std::vector<int>{1};
        root->mission->missions.push_back(m);
    }
    // Every mission kind has its blocks on level 1 here (a made-up level: not for the game).
    auto& first = *root->pack->levels[0];
    At(first, 0, 7) = TileData(16, 1, 0, 0);                   // BOOSTER
    At(first, 1, 7) = TileData(5, 1, 0, 0);                    // ROWHIT
    At(first, 0, 4) = TileData(0, 2, 0, 1);                    // turning
    At(first, 2, 4) = TileData(20, 2, 0, 0);                   // ghost
    At(first, 3, 4) = TileData(22, 2, 0, 0);                   // chain
    // Covers columns 4 and 5 of rows 4 and 5, so those cells must stay empty; the next block in
    // row 4 stands in column 6.
    At(first, 4, 4) = TileData(23, 2, 0, 0);                   // TXT with its footprint
    At(first, 6, 4) = TileData(0, 2, 2, 0);                    // patrol
    At(first, 7, 6) = TileData(14, 2, 0, 0);                   // bomb
    At(first, 8, 6) = TileData(18, 2, 0, 0);                   // key
    At(*root->pack->levels[3], 5, 7) = TileData(16, 1, 0, 0);  // the power-ball tutorial's items
    // Comes last, once the lists are complete, because keys and indexes follow from position and
    // sprite name. CheckRoot refuses levels without them.
    datapack::AssignKeys(*root, "B");
    return root;
}

std::vector<std::string> ReasonsOf(const Data::Root& root) {
    std::vector<std::string> out;
    for (const auto& p : datapack::CheckRoot(root)) out.push_back(std::to_string(p.level) + ": " + p.reason);
    return out;
}

// Looks for part of a reason anywhere in the list, which leaves room for other problems caused by
// the same change.
bool Has(const std::vector<std::string>& reasons, const std::string& needle) {
    for (const auto& r : reasons)
        if (r.find(needle) != std::string::npos) return true;
    return false;
}

TEST(LevelChecker, WholeFileRules) {
    // Level 1 of the made-up file brings in many kinds at once; that is its only fault.
    {
        const auto reasons = ReasonsOf(*GoodRoot(10));
        ASSERT_EQ(reasons.size(), 1u) << reasons[0] << " / " << reasons.back();
        EXPECT_TRUE(Has(reasons, "1: brings in several new kinds at once"));
    }
    // Unlike the single-level cases, a change here may break several rules, and level 1 adds its
    // own problem, so only the presence of the reason is tested.
    const std::vector<std::tuple<const char*, std::function<void(Data::Root&)>, const char*>> cases = {
        {"too few levels for the packs", [](Data::Root& r) { r.packName->names.push_back("第二"); },
         "2 packs need 25 levels, not 10"},
        {"a repeated key", [](Data::Root& r) { r.pack->levels[3]->key = r.pack->levels[2]->key; },
         "4: the level repeats the key"},
        {"a wrong index", [](Data::Root& r) { r.pack->levels[5]->index = 9; }, "6: index 9 where 5 belongs"},
        {"a broken level names its number", [](Data::Root& r) { r.pack->levels[6]->ballCount = 0; },
         "7: ballCount 0"},
        {"a level beyond the game's bounds", [](Data::Root& r) { r.pack->levels[2]->ballCount = 5000; },
         "3: ballCount 5000 is outside 0 to 1000"},
        {"star balls out of order", [](Data::Root& r) { r.starQuest->quests[1]->starCount = 5; },
         "star balls must come in rising"},
        {"nine mission kinds", [](Data::Root& r) { r.mission->missions.pop_back(); },
         "9 mission kinds instead of 10"},
        {"a task text without its target", [](Data::Root& r) { r.mission->missions[2].desc = "打破砖块"; },
         "mission kind 2 has no task text"},
        {"the power-ball tutorial without booster items",
         [](Data::Root& r) {
             // Levels 1 and 4 are the two that hold code 16, and both are emptied. The BOOSTER
             // mission kind loses its blocks too, which adds a further reason.
             for (auto& t : *r.pack->levels[0]->tiles)
                 if (t.type == 16) t = TileData(N, 0, 0, 0);
             At(*r.pack->levels[3], 5, 7) = TileData(N, 0, 0, 0);
         },
         "4: needs BOOSTER items"},
        {"the hammer's level with a thin lowest row",
         [](Data::Root& r) {
             // Row 2 keeps four of its nine blocks, one fewer than required, while the thirteen
             // blocks in all still meet the minimum of twelve.
             auto& l = *r.pack->levels[8];
             for (int x = 0; x < 5; ++x) At(l, x, 2) = TileData(N, 0, 0, 0);
         },
         "9: the hammer's level needs at least 5 blocks"},
    };
    for (const auto& [name, tweak, reason] : cases) {
        SCOPED_TRACE(name);
        auto root = GoodRoot(10);
        tweak(*root);
        const auto reasons = ReasonsOf(*root);
        EXPECT_TRUE(Has(reasons, reason)) << (reasons.empty() ? "no problem" : reasons.back());
    }
}

TEST(Packer, ABadLevelFileNamesItsNumberAndNothingIsBuilt) {
    const auto dir = std::filesystem::temp_directory_path() / ("tw-datapack-" + std::to_string(::getpid()));
    const auto levels = std::filesystem::path(datapack::LevelFolder(dir.string()));
    std::filesystem::create_directories(levels);
    auto root = GoodRoot(10);
    for (int n = 1; n <= 10; ++n)
        std::ofstream(levels / (std::to_string(n) + ".txt"))
            << Data::Json::WriteLevel(*root->pack->levels[static_cast<std::size_t>(n - 1)]);
    // Each stream is a temporary closed at the end of its statement, so the files are complete
    // before BuildRoot reads them.
    std::ofstream(dir / "PackNameData.json") << Data::Json::WritePackNames(*root->packName);
    std::ofstream(dir / "StarQuestData.json") << Data::Json::WriteStarQuests(*root->starQuest);
    std::ofstream(dir / "MissionData.json") << Data::Json::WriteMissions(*root->mission);

    auto result = datapack::BuildRoot(dir.string(), "B");
    // The set still breaks the one-new-kind rule on level 1, yet a root comes back: only reading
    // faults withhold it.
    ASSERT_TRUE(result.root);
    EXPECT_EQ(result.root->pack->levels[4]->key, std::optional<std::string>("LevelData.B.5"));
    EXPECT_EQ(result.root->pack->levels[4]->index, 4);

    // One file no longer reads and one is gone. Files 8 to 10 remain, so the list still runs to 10
    // and level 7 is reported as a gap.
    std::ofstream(levels / "5.txt") << R"({"width":9,"tiles":"no"})";
    std::filesystem::remove(levels / "7.txt");
    result = datapack::BuildRoot(dir.string(), "B");
    EXPECT_FALSE(result.root);
    // The rules are not run after a reading fault, so the problem of level 1 is absent and just
    // these two are left.
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].level, 5);
    EXPECT_NE(result.problems[0].reason.find("\"tiles\" is not an array"), std::string::npos);
    EXPECT_EQ(result.problems[1].level, 7);
    EXPECT_EQ(result.problems[1].reason, "the level file is missing");
    std::filesystem::remove_all(dir);
}

// Texts that are no level or no source: each a problem with its file, never an exception (the
// build's packer would end in std::terminate), however the numbers or the nesting run.
TEST(Packer, AnyFaultOfASourceTextIsAProblemOfItsOwn) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tw-datapack-bad-" + std::to_string(::getpid()));
    const auto levels = std::filesystem::path(datapack::LevelFolder(dir.string()));
    std::filesystem::create_directories(levels);
    auto root = GoodRoot(10);
    for (int n = 1; n <= 10; ++n)
        std::ofstream(levels / (std::to_string(n) + ".txt"))
            << Data::Json::WriteLevel(*root->pack->levels[static_cast<std::size_t>(n - 1)]);
    // The numbers 1e999 and -1e400 lie beyond the range of a double. ReadPart must turn the fault
    // into a problem of level 0, whether its reader returns false or throws.
    std::ofstream(dir / "PackNameData.json") << R"({"names":["one",1e999]})";
    std::ofstream(dir / "StarQuestData.json") << Data::Json::WriteStarQuests(*root->starQuest);
    std::ofstream(dir / "MissionData.json") << R"({"missions":[{"count":[-1e400]}]})";
    // The nested text is still under the size limit, so its depth must be the reason given. The
    // text for level 6 exceeds the limit by one byte.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::vector<std::pair<int, std::string>> bad = {
        {2, R"({"height":1e999})"},
        {3, R"({"tiles":[{"type":0,"life":1e309}]})"},
        {4, R"({"tiles":)" + deep + "}"},
        {6, std::string(datapack::kMaxLevelFileBytes + 1, ' ')},
    };
    for (const auto& [n, text] : bad) std::ofstream(levels / (std::to_string(n) + ".txt")) << text;
    datapack::PackResult result;
    ASSERT_NO_THROW(result = datapack::BuildRoot(dir.string(), "B"));
    EXPECT_FALSE(result.root);
    std::vector<int> numbers;
    for (const auto& p : result.problems) {
        if (p.level > 0) {
            EXPECT_NE(p.reason.find("does not read"), std::string::npos) << p.reason;
        }
        numbers.push_back(p.level);
    }
    // Levels come first in number order, then the other files in the order BuildRoot reads them.
    // The zeros are the pack names and the missions, as the ball skins read well.
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 4, 6, 0, 0}));
    EXPECT_NE(result.problems[4].reason.find("PackNameData.json does not read"), std::string::npos);
    EXPECT_NE(result.problems[5].reason.find("MissionData.json does not read"), std::string::npos);
    EXPECT_NE(result.problems[2].reason.find("deeper"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace

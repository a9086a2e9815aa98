// The data container: loading the built-in file once, reloads, data sets and bad files.
#include <climits>
#include <fstream>
#include <functional>
#include <tuple>

#include "TestStore.h"
#include "data/DataBuilder.h"
#include "data/LevelBounds.h"

namespace {

// Builds the bytes of a valid data file. Keys count from 1 and indexes from 0, so level 0 has the
// key LevelData.B.1 by default.
std::string SmallFile(int levels, const std::string& keyPrefix = "LevelData.B.") {
    Data::Root root;
    root.gameData = std::make_unique<Data::GameData>();
    root.gameData->key = "GameData.B";
    root.pack = std::make_unique<Data::PackData>();
    for (int i = 0; i < levels; ++i) {
        auto level = std::make_unique<Data::LevelData>();
        level->key = keyPrefix + std::to_string(i + 1);
        level->index = i;
        level->height = 1;
        // The width is left at its default of 9, so nine tiles fill the one row. Fewer would make
        // the loader refuse the level.
        level->tiles = std::vector<Data::TileData>(9, Data::TileData(0, 1, 0, 0));
        root.pack->levels.push_back(std::move(level));
    }
    // These members are present but empty, so the file holds each of the root's five members.
    root.packName = std::make_unique<Data::PackNameData>();
    root.starQuest = std::make_unique<Data::StarQuestData>();
    root.mission = std::make_unique<Data::MissionData>();
    return Data::DataBuilder::Serialize(root);
}

// The fixture supplies prefs_, dir_, WriteResource and CountInLog. In the tests below, plain Root
// is the container with its static state, while Data::Root is the tree it loads.
class Container : public StoreTest {};

TEST_F(Container, LoadsTheDataSetFileOnceUntilAReload) {
    WriteResource("Data.Root.B.bin", SmallFile(3));
    Root::SetPostfix("B");
    EXPECT_EQ(Root::ResourceName(), "Data.Root.B.bin");
    EXPECT_EQ(Root::GetPostfix(), "B");
    EXPECT_EQ(ResourceFileSystem::subPath, std::optional<std::string>("B"));

    // The file is read at this first call, not when the postfix is set, so it has to be in place
    // by now. The second call must return the same object and log no further load.
    auto first = Root::Data();
    ASSERT_TRUE(first);
    auto second = Root::Data();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(CountInLog("Data.Root.B Binary Loading done - "), 1);
    EXPECT_EQ(first->pack->levels.size(), 3u);
    EXPECT_TRUE(JsonFileSystem::HasVaileFileSystem());  // the default store was installed
    EXPECT_EQ(ContextPool::Count(), 4u);                // the game record and three levels
}

TEST_F(Container, ReloadReplacesTheWholeTreeAndItsRecords) {
    WriteResource("Data.Root.B.bin", SmallFile(2));
    Root::SetPostfix("B");
    // The record is stored before the level first asks for it, since record() keeps what it has
    // read.
    prefs_->StoreText("LevelData.B.1", R"({"isClear":true,"starCount":1})");
    auto before = Root::Data();
    Data::LevelData* oldLevel = before->pack->levels[0].get();
    // The handle can tell when its level is destroyed; the raw pointer cannot and must not be used
    // after the reload.
    engine::Handle<Data::LevelData> oldHandle(oldLevel);
    EXPECT_EQ(oldLevel->record().starCount, 1);

    // The record changes in the store (a cloud restore); the loaded holder does not see it.
    prefs_->StoreText("LevelData.B.1", R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(before->pack->levels[0]->record().starCount, 1);

    Root::Reload();
    EXPECT_FALSE(before);     // the old root is gone
    EXPECT_FALSE(oldHandle);  // and every object in it
    auto after = Root::Data();
    ASSERT_TRUE(after);
    // This has to come before the call of record() below, which loads the record. The new level
    // starts without one and so picks up the 3 that the old holder did not see.
    EXPECT_FALSE(after->pack->levels[0]->HasLoadedRecord());
    EXPECT_EQ(after->pack->levels[0]->record().starCount, 3);
    // One game record and two levels. Holders left over from the old tree would make it 6.
    EXPECT_EQ(ContextPool::Count(), 3u);  // only the new tree's holders
    EXPECT_EQ(CountInLog("Binary Loading done"), 2);
}

TEST_F(Container, ResourceNameFollowsThePostfix) {
    // The first case does not call SetPostfix at all, the second calls it with an empty text. Both
    // give the same file name, but they differ for the listener.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "Data.Root.bin"},
        {"", "Data.Root.bin"},
        {"B", "Data.Root.B.bin"},
        {"A", "Data.Root.A.bin"}};
    std::vector<std::string> prefixes;
    for (const auto& [postfix, name] : cases) {
        Root::ResetForTests();
        Root::SetPostfixListener([&](const std::string& prefix) { prefixes.push_back(prefix); });
        if (postfix) Root::SetPostfix(*postfix);
        EXPECT_EQ(Root::ResourceName(), name);
    }
    // Four cases give three entries: the listener hears nothing without a SetPostfix call, and an
    // empty postfix reaches it as a lone dot.
    EXPECT_EQ(prefixes, (std::vector<std::string>{".", ".B", ".A"}));
    EXPECT_EQ(CountInLog("DataContainer.SetPostfix : B"), 1);
}

TEST_F(Container, AMissingOrCorruptFileIsOneErrorAndNoRoot) {
    // In the corrupt file, 12 05 announces a pack of five bytes and three follow. In the last one,
    // 10 is field 2 as a varint, where the pack has to be length-delimited.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"missing", std::nullopt},
        {"corrupt", std::string("\x12\x05\x0a\x03\x10", 5)},
        {"wrong wire type", std::string("\x10\x01", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Root::ResetForTests();
        // Each round ends by writing a good file, which must not be found by the next. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(dir_ / "resources" / "Data.Root.B.bin");
        if (bytes) WriteResource("Data.Root.B.bin", *bytes);
        Root::SetPostfix("B");
        // Cleared after the postfix is set and before the first load, so the counts below cover
        // the two calls of Data() alone.
        engine::Log::ClearRecent();
        EXPECT_FALSE(Root::Data());
        EXPECT_FALSE(Root::Data());  // no second attempt, no second error
        EXPECT_FALSE(Root::HasData());
        EXPECT_EQ(CountInLog("DataContainer.LoadBinary"), 1) << engine::Log::Recent(10);
        const std::string log = engine::Log::Recent(10);
        EXPECT_LT(log.find("DataContainer.LoadBinary"), log.find("Binary Loading done"));

        // A reload tries again: with a good file the data is there.
        WriteResource("Data.Root.B.bin", SmallFile(1));
        // The failed attempt is remembered until here; without the reload the good file would not
        // be looked at.
        Root::Reload();
        EXPECT_TRUE(Root::Data());
    }
}

TEST_F(Container, AnEmptyFileOrOneWithoutAPackIsOneErrorNamingIt) {
    // An empty file decodes without error to a root with no members, and this root decodes too.
    // The decoder reports neither, so the loader has to name the file itself.
    Data::Root noPack;
    noPack.gameData = std::make_unique<Data::GameData>();
    const std::vector<std::tuple<const char*, std::string, const char*>> cases = {
        {"empty", std::string(), "Data.Root.B.bin is empty"},
        {"no pack", Data::DataBuilder::Serialize(noPack), "Data.Root.B.bin holds no level pack"},
    };
    for (const auto& [name, bytes, line] : cases) {
        SCOPED_TRACE(name);
        Root::ResetForTests();
        WriteResource("Data.Root.B.bin", bytes);
        Root::SetPostfix("B");
        engine::Log::ClearRecent();
        Root::Data();
        EXPECT_EQ(CountInLog(line), 1) << engine::Log::Recent(10);
    }
}

TEST_F(Container, LevelsTheBoardCannotLayOutAreRefused) {
    Data::Root root;
    root.pack = std::make_unique<Data::PackData>();
    // A negative tile count leaves the list absent, which differs from a list of 0 tiles.
    auto add = [&](int width, int tiles) {
        auto level = std::make_unique<Data::LevelData>();
        level->width = width;
        level->height = 1;
        if (tiles >= 0) level->tiles = std::vector<Data::TileData>(static_cast<std::size_t>(tiles));
        root.pack->levels.push_back(std::move(level));
    };
    add(9, 9);   // fine
    add(0, 9);   // zero width
    add(-3, 9);  // negative width
    add(9, 4);   // fewer tiles than one row
    add(9, -1);  // no tiles at all
    // Zero values written, as an authoring tool may: a width of 0 must reach the reader.
    WriteResource("Data.Root.bin", Data::DataBuilder::Serialize(root, {.writeZeros = true}));
    auto data = Root::Data();
    ASSERT_TRUE(data);
    const auto& levels = data->pack->levels;
    ASSERT_EQ(levels.size(), 5u);  // every level keeps its place
    EXPECT_EQ(levels[0]->tiles->size(), 9u);
    // A refused level loses its tiles and gets a width above 0, even where the file gave 0 or -3,
    // so code that divides by the width still works.
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(levels[static_cast<std::size_t>(i)]->tiles.has_value()) << i;
        EXPECT_GT(levels[static_cast<std::size_t>(i)]->width, 0) << i;
    }
    // The log counts levels from 1, so the zero width at index 1 is reported as level 2.
    EXPECT_EQ(CountInLog("refuses level"), 4);
    EXPECT_EQ(CountInLog("refuses level 2: width 0"), 1);
}

TEST_F(Container, LevelsBeyondTheBoundsAreRefusedByName) {
    using Bounds = Data::LevelBounds;
    struct Case {
        const char* what;
        // Applied to the middle one of three valid levels before the file is written.
        std::function<void(Data::LevelData&)> change;
        std::string reason;  // empty: the level is kept
    };
    // The reasons show the ranges: width 1 to 16, visible height 1 to 32, height and ball count 0
    // to 1000, at most 10000 tiles. The upper ends belong to them, so the second case is kept. A
    // visible height of 2147483647 times a width of 9 would not fit an int, so the range has to be
    // tested before any such product.
    const std::vector<Case> cases = {
        {"a sane level", [](Data::LevelData&) {}, ""},
        {"every size at its bound",
         [](Data::LevelData& l) {
             l.width = Bounds::kMaxWidth;
             l.visibleHeight = Bounds::kMaxVisibleHeight;
             l.height = Bounds::kMaxHeight;
             l.ballCount = Bounds::kMaxBallCount;
             l.tiles->resize(Bounds::kMaxTiles);
         },
         ""},
        {"a visible height that overflows the cell count",
         [](Data::LevelData& l) { l.visibleHeight = INT_MAX; },
         "visibleHeight 2147483647 is outside 1 to 32"},
        {"a visible height of gigabytes", [](Data::LevelData& l) { l.visibleHeight = 1 << 28; },
         "visibleHeight 268435456 is outside"},
        {"no visible rows", [](Data::LevelData& l) { l.visibleHeight = -4; }, "visibleHeight -4 is outside"},
        {"a huge width", [](Data::LevelData& l) { l.width = INT_MAX; },
         "width 2147483647 is outside 1 to 16"},
        {"a negative height", [](Data::LevelData& l) { l.height = -1; }, "height -1 is outside 0 to 1000"},
        {"a huge height", [](Data::LevelData& l) { l.height = INT_MAX; }, "height 2147483647 is outside"},
        {"a huge ball count", [](Data::LevelData& l) { l.ballCount = INT_MAX; },
         "ballCount 2147483647 is outside 0 to 1000"},
        {"a negative ball count", [](Data::LevelData& l) { l.ballCount = -5; }, "ballCount -5 is outside"},
        {"too many tiles", [](Data::LevelData& l) { l.tiles->resize(Bounds::kMaxTiles + 1); },
         "10001 tiles, more than 10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Root::ResetForTests();
        Data::Root root;
        root.pack = std::make_unique<Data::PackData>();
        for (int i = 0; i < 3; ++i) {
            auto level = std::make_unique<Data::LevelData>();
            level->key = "LevelData.B." + std::to_string(i + 1);
            level->index = i;
            level->height = 2;
            level->ballCount = 5;
            // Two rows at the default width of 9. The levels on both sides of the changed one must
            // keep all 18 tiles, which shows that a refusal stays with its level.
            level->tiles = std::vector<Data::TileData>(18, Data::TileData(0, 3, 0, 0));
            root.pack->levels.push_back(std::move(level));
        }
        c.change(*root.pack->levels[1]);
        WriteResource("Data.Root.bin", Data::DataBuilder::Serialize(root, {.writeZeros = true}));
        engine::Log::ClearRecent();
        auto data = Root::Data();
        ASSERT_TRUE(data);
        const auto& levels = data->pack->levels;
        ASSERT_EQ(levels.size(), 3u);  // every level keeps its place
        EXPECT_EQ(levels[0]->tiles->size(), 18u);
        EXPECT_EQ(levels[2]->tiles->size(), 18u);
        const Data::LevelData& level = *levels[1];
        // For a level that is kept, the checks end here; those below hold just for a refused one.
        if (c.reason.empty()) {
            EXPECT_EQ(CountInLog("refuses level"), 0);
            EXPECT_TRUE(level.tiles.has_value());
            continue;
        }
        EXPECT_EQ(CountInLog("refuses level"), 1);
        EXPECT_EQ(CountInLog("DataContainer.LoadBinary refuses level 2 (LevelData.B.2): " + c.reason), 1)
            << engine::Log::Recent(5);
        EXPECT_FALSE(level.tiles.has_value());
        // What the board reads of a refused level lies inside the bounds.
        EXPECT_EQ(Bounds::Problem(level), "0 tiles for a width of " + std::to_string(level.width));
        EXPECT_GE(level.ballCount, 0);
        EXPECT_LE(level.ballCount, Bounds::kMaxBallCount);
        // Index and key survive the refusal, so the level can still be identified and its
        // neighbours are not renumbered.
        EXPECT_EQ(level.index, 1);
        EXPECT_EQ(level.key, std::optional<std::string>("LevelData.B.2"));
    }
}

TEST_F(Container, AuthoringFormsRoundTrip) {
    WriteResource("Data.Root.B.bin", SmallFile(2));
    Root::SetPostfix("B");
    auto data = Root::Data();
    ASSERT_TRUE(data);
    // The file goes to the authoring folder with .bytes added to its name, not to the resources
    // folder the container loads from.
    ASSERT_TRUE(Root::SaveBinary(data.Get()));
    const auto saved = dir_ / "Data/Resources/Data.Root.B.bin.bytes";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Loading replaces the container's root, so the handle taken before becomes empty and the
    // lines below ask Root::Data() again.
    ASSERT_TRUE(Root::LoadBinaryFromFile(saved.string()));
    EXPECT_FALSE(data);  // replaced
    EXPECT_EQ(Root::Data()->pack->levels.size(), 2u);
    EXPECT_EQ(Root::Data()->pack->levels[0]->index, 0);

    auto store = std::make_shared<MemoryStore>();
    // The memory store has to be installed before Save, which writes to the current file system.
    // The entry is named Data.Root, without the postfix B that the binary file carries.
    JsonFileSystem::SetFileSystem(store);
    Root::Save(Root::Data().Get());
    ASSERT_EQ(store->files.count("Data.Root"), 1u);
    auto loaded = Root::Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pack->levels.size(), 2u);
    EXPECT_EQ(loaded->pack->levels[1]->key, std::optional<std::string>("LevelData.B.2"));
}

}  // namespace

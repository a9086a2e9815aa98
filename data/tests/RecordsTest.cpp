// Player records: their stored form, loading and saving through the installed record store.
#include <fstream>

#include "TestStore.h"
#include "data/Contracts.h"

namespace {

class Records : public StoreTest {
protected:
    // The base SetUp clears the installed record store, so the one used here has to be installed
    // after it.
    void SetUp() override {
        StoreTest::SetUp();
        JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
    }
    std::string Stored(const std::string& key) { return prefs_->TextValue(key, "<none>"); }
};

TEST_F(Records, SavedAsCompactJsonUnderTheKey) {
    Data::LevelData level;
    level.key = "LevelData.B.7";
    level.record().isClear = true;
    level.record().starCount = 2;
    level.SaveContext();

    Data::GameData game;
    game.key = "GameData.B";
    // The call matters although its result is dropped: it creates the record in memory, and
    // SaveContext writes nothing for a holder whose record was never touched.
    game.record();  // a new player's record
    game.SaveContext();

    Data::GameData paid;
    paid.key = "GameData.C";
    paid.record().currentLevelIndex = 16;
    paid.record().coinAddBlockIndex = {12, 30};
    paid.SaveContext();

    Data::StarQuestInfo ball;
    ball.key = "StarQuestInfo.B.ball_03";
    ball.record().isGet = true;
    ball.SaveContext();

    // Compared character by character, so member order, the lack of spaces and the empty list
    // written as [] are all part of the stored form.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LevelData.B.7", R"({"isClear":true,"starCount":2})"},
        {"GameData.B", R"({"currentLevelIndex":0,"coinAddBlockIndex":[]})"},
        {"GameData.C", R"({"currentLevelIndex":16,"coinAddBlockIndex":[12,30]})"},
        {"StarQuestInfo.B.ball_03", R"({"isGet":true})"},
    };
    for (const auto& [key, json] : expected) EXPECT_EQ(Stored(key), json) << key;
}

TEST_F(Records, StoredTextsReadBackOrGiveAFreshRecord) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        bool loaded;
        int currentLevelIndex;
        std::vector<int> coins;
        bool warns;
    };
    // Two kinds of bad text are told apart. If the text is a JSON object, loading succeeds and
    // only the members that do not fit keep their defaults, with a warning. If it is not JSON, or
    // is null or an array, loading fails and the whole record is fresh. Nothing stored and an
    // empty text also fail, but without a warning.
    const std::vector<Case> cases = {
        {nullptr, false, 0, {}, false},
        {"", false, 0, {}, false},
        {R"({"currentLevelIndex":5,"coinAddBlockIndex":[3,4]})", true, 5, {3, 4}, false},
        {R"({"currentLevelIndex":5})", true, 5, {}, false},  // a missing list reads as empty
        {R"({"coinAddBlockIndex":[1],"extra":true})", true, 0, {1}, false},
        {R"({"currentLevelIndex":"5"})", true, 0, {}, true},  // wrong type: that member keeps its default
        // Beyond 32 bits: the member keeps its default rather than wrap (to -1 here).
        {R"({"currentLevelIndex":18446744073709551615})", true, 0, {}, true},
        {R"({"currentLevelIndex":2147483648})", true, 0, {}, true},
        {R"({"currentLevelIndex":2147483647,"coinAddBlockIndex":[18446744073709551615]})",
         true,
         2147483647,
         {},
         true},
        {"{\"currentLevelIndex\":5", false, 0, {}, true},  // not JSON
        {"null", false, 0, {}, true},
        {"[1,2]", false, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        engine::Log::ClearRecent();
        // Removed first, or the case with nullptr would find a text stored earlier.
        prefs_->RemoveEntry("GameData.B");
        if (c.stored) prefs_->StoreText("GameData.B", c.stored);
        // A new holder for each case, since a holder keeps its record after the first read.
        Data::GameData game;
        game.key = "GameData.B";
        EXPECT_EQ(game.LoadContext(), c.loaded);
        EXPECT_EQ(game.record().currentLevelIndex, c.currentLevelIndex);
        EXPECT_EQ(game.record().coinAddBlockIndex, c.coins);
        // Checked both ways: a case that should be silent fails if the holder logs anything.
        EXPECT_EQ(CountInLog("ContextHolder") > 0, c.warns) << engine::Log::Recent(5);
    }
}

TEST_F(Records, RecordIsReadOnceAndSavedOnlyWhenAsked) {
    prefs_->StoreText("LevelData.B.1", R"({"isClear":true,"starCount":1})");
    Data::LevelData level;
    level.key = "LevelData.B.1";
    level.SaveContext();  // never read: nothing written
    EXPECT_EQ(Stored("LevelData.B.1"), R"({"isClear":true,"starCount":1})");

    EXPECT_EQ(level.record().starCount, 1);
    // Changes the store behind the holder's back; the holder goes on showing 1, and its next save
    // overwrites this 3 with 2.
    prefs_->StoreText("LevelData.B.1", R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(level.record().starCount, 1);  // kept in memory after the first read
    level.record().starCount = 2;
    EXPECT_EQ(Stored("LevelData.B.1"), R"({"isClear":true,"starCount":3})");
    level.SaveContext();
    EXPECT_EQ(Stored("LevelData.B.1"), R"({"isClear":true,"starCount":2})");
}

TEST_F(Records, NoKeyMeansAFreshRecordAndNothingStored) {
    Data::StarQuestInfo defaultBall;  // the collection's default ball has no key
    // Without a key the load still reports success with a fresh record, unlike a key with nothing
    // stored, which reports false.
    EXPECT_TRUE(defaultBall.LoadContext());
    EXPECT_EQ(CountInLog("ContextHolder key is null for Type : Data.StarQuestInfo+Record"), 1);
    defaultBall.record().isGet = true;
    defaultBall.SaveContext();

    Data::StarQuestInfo emptyKey;
    emptyKey.key = "";
    emptyKey.record().isGet = true;
    emptyKey.SaveContext();
    // Goes past the holder to the store itself, so the empty key has to be refused at this level
    // too.
    JsonFileSystem::SaveContext("", "{}");
    EXPECT_FALSE(prefs_->HasEntry(""));
}

TEST_F(Records, AStoreInstalledAtLaunchTakesEveryRecord) {
    auto cloud = std::make_shared<MemoryStore>();
    cloud->records["LevelData.B.2"] = R"({"isClear":true,"starCount":3})";
    JsonFileSystem::SetFileSystem(cloud);
    EXPECT_TRUE(JsonFileSystem::HasVaileFileSystem());

    Data::LevelData level;
    level.key = "LevelData.B.2";
    EXPECT_EQ(level.record().starCount, 3);
    level.record().starCount = 1;
    level.SaveContext();
    EXPECT_EQ(cloud->records["LevelData.B.2"], R"({"isClear":true,"starCount":1})");
    // The record went to the installed store alone; nothing was copied to the preferences.
    EXPECT_FALSE(prefs_->HasEntry("LevelData.B.2"));

    // Loading the data keeps the installed store rather than the default.
    Root::LoadBinary();
    EXPECT_EQ(JsonFileSystem::FileSystem(), cloud);
}

TEST_F(Records, WithoutAStoreEveryOperationIsNeutral) {
    JsonFileSystem::SetFileSystem(nullptr);
    EXPECT_FALSE(JsonFileSystem::HasVaileFileSystem());
    EXPECT_EQ(JsonFileSystem::LoadContext("k"), "");
    EXPECT_FALSE(JsonFileSystem::Read("Data.Root").has_value());
    JsonFileSystem::SaveContext("k", "{}");
    JsonFileSystem::Write("Data.Root", "{}");
    // One line at least for each of the four calls above: LoadContext, Read, SaveContext and
    // Write.
    EXPECT_GE(CountInLog("without a record store"), 4);
}

TEST_F(Records, DefaultStoreReadsTextFilesOfTheDataSetFolder) {
    // Selects the data set folder, so the name "Data.Root" leads to Data/text/B/Data.Root.txt
    // under the data folder.
    ResourceFileSystem::subPath = "B";
    std::filesystem::create_directories(dir_ / "Data/text/B");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store reads it.
    std::ofstream(dir_ / "Data/text/B/Data.Root.txt") << "{\"x\":1}";
    ResourceFileSystem store;
    EXPECT_EQ(store.Read("Data.Root"), std::optional<std::string>("{\"x\":1}"));
    EXPECT_FALSE(store.Read("missing").has_value());
    // Writing replaces the file whole; a folder not yet there is made.
    store.Write("Data.Root", "{}");
    EXPECT_EQ(store.Read("Data.Root"), std::optional<std::string>("{}"));
    store.Write("levels/12", "{\"height\":3}");
    EXPECT_EQ(store.Read("levels/12"), std::optional<std::string>("{\"height\":3}"));
    // No partial file may remain beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Data/text/B/Data.Root.txt.part"));
    EXPECT_EQ(CountInLog("ResourceFileSystem.Write"), 0);
}

TEST_F(Records, TextFilesAreWrittenWholeOrNotAtAll) {
    std::string error;
    const auto file = dir_ / "level.txt";
    ASSERT_TRUE(Data::WriteTextFile(file.string(), "first", error)) << error;
    ASSERT_TRUE(Data::WriteTextFile(file.string(), "second", error)) << error;
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "second");
    // Unlike the store's Write, this function does not make missing folders: it fails with a
    // message, and not even the topmost folder "no" appears.
    EXPECT_FALSE(Data::WriteTextFile((dir_ / "no/such/folder/x.txt").string(), "x", error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

TEST_F(Records, PoolListsLivingHoldersInOrder) {
    ContextPool::Reset();
    auto a = std::make_unique<Data::LevelData>();
    a->key = "a";
    auto b = std::make_unique<Data::GameData>();
    b->key = "b";
    {
        Data::StarQuestInfo temporary;
        // Holders join the pool when constructed and leave it when destroyed, so the temporary
        // counts here and is gone after the brace. The two that remain are listed in order of
        // construction.
        EXPECT_EQ(ContextPool::Count(), 3u);
    }
    const auto list = ContextPool::list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetKey(), std::optional<std::string>("a"));
    EXPECT_EQ(list[1]->GetKey(), std::optional<std::string>("b"));

    prefs_->StoreText("a", R"({"isClear":true,"starCount":3})");
    ContextPool::LoadAllContext();
    EXPECT_EQ(a->record().starCount, 3);
    // Changed after the bulk load; the bulk save then has to write this holder's record under its
    // own key.
    b->record().currentLevelIndex = 4;
    ContextPool::SaveAllContext();
    EXPECT_EQ(Stored("b"), R"({"currentLevelIndex":4,"coinAddBlockIndex":[]})");
}

}  // namespace

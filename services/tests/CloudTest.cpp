// The cloud mirror on both back ends (the local tree and the REST client against a stand-in server):
// the layout of single writes, the upload, the restore and its validation, a sign-in while the game
// runs, and the REST client's outbox.
#include <chrono>
#include <future>
#include <thread>

#include "ServicesFixture.h"
#include "TreeServer.h"

namespace svctest {
namespace {

using Quorvane::FirebaseFileSystem;
using Quorvane::FirebaseSync;
using Quorvane::Wallet;
using Path = std::vector<std::string>;

class CloudTest : public ServicesTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (Rest()) {
            server = std::make_unique<TreeServer>();
            rest = std::make_unique<platform::RestDatabase>(
                platform::RestDatabase::Options{server->Address(), Dir() + "/outbox.sqlite", 1, 5});
            platform::CloudDatabase::SetCurrent(rest.get());
        }
        LaunchGame();
        FirebaseFileSystem::Install();
        sync = engine::SceneObject::Create("FirebaseSync")->Attach<FirebaseSync>();
    }
    void TearDown() override {
        platform::CloudDatabase::SetCurrent(localDb.get());
        rest.reset();
        server.reset();
        ServicesTest::TearDown();
    }
    bool Rest() const { return GetParam() == "rest"; }

    // The cloud's node, once every write has arrived.
    Json Cloud(const Path& path) {
        if (!Rest()) return Json::parse(localDb->ReadNow(path));
        EXPECT_TRUE(rest->WaitUntilSent(5000));
        return server->Get(path);
    }
    void Seed(const Path& path, const Json& value) {
        if (Rest())
            server->Put(path, value);
        else
            localDb->SetValue(path, value.dump());
    }
    // Steps frames until `done` (the database answers on its own thread).
    template <class F>
    void StepUntil(F done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }
    // The launch check; returns its answer.
    std::optional<bool> RunCheck() {
        std::optional<bool> answer;
        int calls = 0;
        sync->InitializeFirebaseSync([&](bool ok) {
            answer = ok;
            ++calls;
        });
        if (firebase->pending) FirebaseReady();
        StepUntil([&] { return answer.has_value(); });
        eng->RunFrames(3);
        EXPECT_EQ(calls, 1);
        return answer;
    }
    void SignedIn(const std::string& id) { prefs->StoreText("FIREBASE_SYNC_ID", id); }

    std::unique_ptr<TreeServer> server;
    std::unique_ptr<platform::RestDatabase> rest;
    FirebaseSync* sync = nullptr;
};

INSTANTIATE_TEST_SUITE_P(BothBackEnds, CloudTest, ::testing::Values("local", "rest"));

TEST_P(CloudTest, SingleWritesFollowTheLayout) {
    SignedIn("uid-1");
    ASSERT_EQ(RunCheck(), true);  // no copy yet: the upload
    auto* store = FirebaseFileSystem::Instance();
    store->SaveContext("Level.1.a", R"({"isClear":true,"starCount":3})");
    Wallet::Gain("coin", 25, "test");
    Wallet::SaveAndCopyToCloud("coin");
    prefs->StoreInt("REWARD_GET_COUNT", 2);
    sync->SaveStoredInt("REWARD_GET_COUNT", 0);

    EXPECT_EQ(Cloud({"data", "uid-1", "DataRoot", "Level:::1:::a"}), R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(Cloud({"data", "uid-1", "Wallet", "coin"}), Wallet::GetItemCount("coin"));
    EXPECT_EQ(Cloud({"data", "uid-1", "Counters", "REWARD_GET_COUNT"}), 2);
    EXPECT_EQ(prefs->TextValue("Level.1.a"), R"({"isClear":true,"starCount":3})");
}

TEST_P(CloudTest, WithoutACopyTheLocalStateIsUploaded) {
    prefs->StoreText("Save.Data", R"({"currentLevelIndex":4})");
    auto* store = FirebaseFileSystem::Instance();
    EXPECT_EQ(store->LoadContext("Save.Data"), R"({"currentLevelIndex":4})");
    EXPECT_EQ(store->LoadContext("Never.Stored"), "");
    prefs->StoreInt("FIRST_REVIVAL", 1);
    SignedIn("uid-2");
    ASSERT_EQ(RunCheck(), true);
    EXPECT_TRUE(LogHas("taskToFindUser.Result.Exists == false"));
    Json node = Cloud({"data", "uid-2"});
    EXPECT_EQ(node["DataRoot"]["Save:::Data"], R"({"currentLevelIndex":4})");
    EXPECT_EQ(node["DataRoot"]["Never:::Stored"], "");
    EXPECT_EQ(node["Wallet"]["coin"], Wallet::GetItemCount("coin"));
    EXPECT_EQ(node["Counters"]["REWARD_GET_COUNT"], 0);
    EXPECT_EQ(node["Counters"]["FIRST_REVIVAL"], 1);
}

TEST_P(CloudTest, ACopyReplacesRecordsCountersAndCoins) {
    struct Case {
        int cloud, local;
    };
    for (Case c : std::vector<Case>{{120, 80}, {80, 120}, {50, 50}}) {
        SCOPED_TRACE(std::to_string(c.cloud) + " vs " + std::to_string(c.local));
        const std::string id = "uid-c" + std::to_string(c.cloud);
        Seed({"data", id, "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":9})");
        Seed({"data", id, "DataRoot", "Odd:::Key"}, R"({"isGet":true})");
        Seed({"data", id, "Counters", "REWARD_GET_COUNT"}, 3);
        Seed({"data", id, "Wallet", "coin"}, c.cloud);
        FirebaseFileSystem::Instance()->LoadContext("Save.Data");
        FirebaseFileSystem::Instance()->LoadContext("Odd.Key");
        prefs->StoreText("Local.Only", R"({"isClear":false})");
        Wallet::Use("coin", Wallet::GetItemCount("coin"), "test");
        Wallet::Gain("coin", c.local, "test");
        SignedIn(id);
        ASSERT_EQ(RunCheck(), true);
        EXPECT_EQ(Wallet::GetItemCount("coin"), c.cloud);
        EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":9})");
        EXPECT_EQ(prefs->TextValue("Odd.Key"), R"({"isGet":true})");
        EXPECT_EQ(prefs->IntValue("REWARD_GET_COUNT"), 3);
        EXPECT_EQ(prefs->TextValue("Local.Only"), R"({"isClear":false})");
    }
}

// A counter that is no integer: the copy is refused as a whole; nothing of it is stored.
TEST_P(CloudTest, AFaultyCopyChangesNothing) {
    Seed({"data", "uid-3", "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":9})");
    Seed({"data", "uid-3", "Counters", "FIRST_REVIVAL"}, "abc");
    Seed({"data", "uid-3", "Wallet", "coin"}, 999);
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    prefs->StoreText("Save.Data", R"({"currentLevelIndex":2})");
    const int coins = Wallet::GetItemCount("coin");
    SignedIn("uid-3");
    ASSERT_EQ(RunCheck(), true);
    EXPECT_TRUE(LogHas("exception: "));
    EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":2})");
    EXPECT_EQ(Wallet::GetItemCount("coin"), coins);
    EXPECT_FALSE(prefs->HasEntry("FIRST_REVIVAL"));
}

// A copy that would write other preference keys (the user level with its cheat and agent bits, the
// editor switch): those entries are left out; the records and counters of the copy still arrive.
TEST_P(CloudTest, AHostileCopyWritesOnlyRecordsAndTheTwoCounters) {
    prefs->StoreInt("Profile.userLv", 1024);
    Seed({"data", "uid-4", "DataRoot", "Profile:::userLv"}, R"({"x":1})");
    Seed({"data", "uid-4", "DataRoot", "EDIT_MODE"}, "{}");
    Seed({"data", "uid-4", "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":5})");
    Seed({"data", "uid-4", "Counters", "Profile:::userLv"}, 201326592);
    Seed({"data", "uid-4", "Counters", "FIRST_REVIVAL"}, 1);
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    SignedIn("uid-4");
    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(prefs->IntValue("Profile.userLv", -1), 1024);
    EXPECT_FALSE(prefs->HasEntry("EDIT_MODE"));
    EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":5})");
    EXPECT_EQ(prefs->IntValue("FIRST_REVIVAL"), 1);
}

TEST_P(CloudTest, ARecordThatIsNoJsonObjectRefusesTheCopy) {
    Seed({"data", "uid-5", "DataRoot", "Save:::Data"}, "[1,2]");
    Seed({"data", "uid-5", "Counters", "FIRST_REVIVAL"}, 1);
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    SignedIn("uid-5");
    ASSERT_EQ(RunCheck(), true);
    EXPECT_FALSE(prefs->HasEntry("Save.Data"));
    EXPECT_FALSE(prefs->HasEntry("FIRST_REVIVAL"));
}

TEST_P(CloudTest, ACopyWithoutCoinsLeavesTheLocalCoins) {
    Seed({"data", "uid-6", "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":1})");
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    Wallet::Gain("coin", 70, "test");
    const int coins = Wallet::GetItemCount("coin");
    SignedIn("uid-6");
    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(Wallet::GetItemCount("coin"), coins);
    EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":1})");
}

TEST_P(CloudTest, WithoutASyncIdNothingIsReadOrWritten) {
    ASSERT_EQ(RunCheck(), false);
    EXPECT_TRUE(LogHas("Invalid Id"));
    engine::Log::ClearRecent();
    sync->SaveWallet("coin");
    EXPECT_EQ(engine::Log::Recent(50), "");
    FirebaseFileSystem::Instance()->SaveContext("Level.1", "{}");
    EXPECT_TRUE(LogHas("SaveDataRoot:: Invalid Id"));
    EXPECT_TRUE(Cloud({"data"}).is_null());
}

// Signing in while the game runs: the account's copy comes in before any write reaches it, and the
// records in memory are read again.
TEST_P(CloudTest, SigningInWhileRunningChecksTheAccountBeforeWriting) {
    ASSERT_EQ(RunCheck(), false);  // launched without an account
    const std::string uid = platform::LocalAccountProvider::UserIdFor({"google.com", "gid", "gacc"});
    Seed({"data", uid, "Wallet", "coin"}, 500);
    Seed({"data", uid, "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":30})");
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    int restored = 0;
    FirebaseSync::SetRestoredListener([&] { ++restored; });

    std::optional<bool> signedIn;
    Quorvane::MultiLogin::FirebaseLoginWithGoogle("gid", "gacc", false, [&](bool ok) {
        signedIn = ok;
        // The first coin change right after the sign-in must not overwrite the account's copy.
        Wallet::Gain("coin", 1, "test");
        Wallet::SaveAndCopyToCloud("coin");
    });
    StepUntil([&] { return signedIn.has_value(); });
    EXPECT_EQ(signedIn, true);
    EXPECT_EQ(prefs->TextValue("FIREBASE_SYNC_ID"), uid);
    StepUntil([&] { return sync->CheckedId() == uid; });
    eng->RunFrames(2);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 500);
    EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":30})");
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(Cloud({"data", uid, "Wallet", "coin"}), 500);
    Wallet::Gain("coin", 5, "test");
    Wallet::SaveAndCopyToCloud("coin");
    EXPECT_EQ(Cloud({"data", uid, "Wallet", "coin"}), 505);
}

// The shipped data set's record keys: the progress record, the first level and the first ball.
struct RecordKeys {
    std::string progress, level, quest;
};
RecordKeys LoadShippedRoot() {
    DataContainer<Data::Root>::SetPostfix("B");
    DataContainer<Data::Root>::Reload();
    auto root = DataContainer<Data::Root>::Data();
    RecordKeys keys;
    if (const Data::Root* r = root.Get()) {
        keys.progress = r->gameData && r->gameData->key ? *r->gameData->key : "";
        keys.level =
            r->pack && !r->pack->levels.empty() && r->pack->levels[0]->key ? *r->pack->levels[0]->key : "";
        keys.quest = r->starQuest && !r->starQuest->quests.empty() && r->starQuest->quests[0]->key
                         ? *r->starQuest->quests[0]->key
                         : "";
    }
    return keys;
}

// A copy older than the device (another device's old upload, a write lost on the way): levels,
// stars, the level reached, a ball got and the counters never go back; the cloud gets the device's.
TEST_P(CloudTest, AnOutdatedCopyTakesNoProgressBack) {
    const RecordKeys k = LoadShippedRoot();
    ASSERT_FALSE(k.progress.empty() || k.level.empty() || k.quest.empty());
    const std::string id = "uid-old";
    Seed({"data", id, "DataRoot", FirebaseSync::ReplaceDot(k.progress)}, R"({"currentLevelIndex":0})");
    Seed({"data", id, "DataRoot", FirebaseSync::ReplaceDot(k.level)}, R"({"isClear":false,"starCount":1})");
    Seed({"data", id, "DataRoot", FirebaseSync::ReplaceDot(k.quest)}, R"({"isGet":false})");
    Seed({"data", id, "Counters", "REWARD_GET_COUNT"}, 1);
    prefs->StoreText(k.progress, R"({"currentLevelIndex":17,"coinAddBlockIndex":[]})");
    prefs->StoreText(k.level, R"({"isClear":true,"starCount":3})");
    prefs->StoreText(k.quest, R"({"isGet":true})");
    prefs->StoreInt("REWARD_GET_COUNT", 4);
    SignedIn(id);
    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(Json::parse(prefs->TextValue(k.progress))["currentLevelIndex"], 17);
    EXPECT_EQ(prefs->TextValue(k.level), R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(prefs->TextValue(k.quest), R"({"isGet":true})");
    EXPECT_EQ(prefs->IntValue("REWARD_GET_COUNT"), 4);
    EXPECT_EQ(Cloud({"data", id, "DataRoot", FirebaseSync::ReplaceDot(k.level)}),
              R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(Cloud({"data", id, "Counters", "REWARD_GET_COUNT"}), 4);

    // Field by field: the cloud's further fields come in, the device's further ones stay.
    const std::string other = "uid-mixed";
    Seed({"data", other, "DataRoot", FirebaseSync::ReplaceDot(k.level)}, R"({"isClear":true,"starCount":1})");
    prefs->StoreText(k.level, R"({"isClear":false,"starCount":2})");
    SignedIn(other);
    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(prefs->TextValue(k.level), R"({"isClear":true,"starCount":2})");
}

// A cloud record that is no record of its kind (wrong member types, another kind's record) is not
// read as a fresh record over the device's: the copy is refused as a whole.
TEST_P(CloudTest, ARecordOfTheWrongTypeRefusesTheCopy) {
    const RecordKeys k = LoadShippedRoot();
    ASSERT_FALSE(k.level.empty());
    const std::vector<std::string> bad = {R"({"isClear":"yes","starCount":3})",
                                          R"({"isClear":true,"starCount":9})", R"({"currentLevelIndex":4})",
                                          R"({"starCount":2.5})"};
    int n = 0;
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        const std::string id = "uid-type" + std::to_string(n++);
        Seed({"data", id, "DataRoot", FirebaseSync::ReplaceDot(k.level)}, text);
        Seed({"data", id, "Wallet", "coin"}, 999);
        prefs->StoreText(k.level, R"({"isClear":true,"starCount":3})");
        const int coins = Wallet::GetItemCount("coin");
        SignedIn(id);
        engine::Log::ClearRecent();
        ASSERT_EQ(RunCheck(), true);
        EXPECT_TRUE(LogHas("exception: "));
        EXPECT_EQ(prefs->TextValue(k.level), R"({"isClear":true,"starCount":3})");
        EXPECT_EQ(Wallet::GetItemCount("coin"), coins);
    }
}

TEST_P(CloudTest, CoinCountsOutsideTheWalletsRangeRefuseTheCopy) {
    struct Case {
        Json cloud;
        bool taken;
    };
    const std::vector<Case> cases = {
        {2147483646, true}, {0, true},    {2147483647, false}, {2147483648LL, false}, {2e50, false},
        {-1, false},        {1.5, false}, {"12x", false},      {"300", true},         {300.0, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cloud.dump());
        const std::string id = "uid-coin" + std::to_string(n++);
        Seed({"data", id, "Wallet", "coin"}, c.cloud);
        Wallet::Use("coin", Wallet::GetItemCount("coin"), "test");
        Wallet::Gain("coin", 75, "test");
        SignedIn(id);
        ASSERT_EQ(RunCheck(), true);
        if (!c.taken) {
            EXPECT_EQ(Wallet::GetItemCount("coin"), 75);
        } else {
            const long long want = c.cloud.is_string() ? std::stoll(c.cloud.get<std::string>())
                                                       : static_cast<long long>(c.cloud.get<double>());
            EXPECT_EQ(Wallet::GetItemCount("coin"), want);
        }
    }
}

// The device changed its coins after it last handed them to the cloud and was killed before the new
// count went out: the copy is older than the device, whose count stays and goes to the cloud.
TEST_P(CloudTest, CoinsChangedSinceTheirLastCopyStay) {
    const std::string id = "uid-w";
    SignedIn(id);
    ASSERT_EQ(RunCheck(), true);  // no copy: the upload notes the count handed over
    Wallet::Use("coin", Wallet::GetItemCount("coin"), "test");
    Wallet::Gain("coin", 100, "test");
    Wallet::SaveAndCopyToCloud("coin");
    EXPECT_EQ(Cloud({"data", id, "Wallet", "coin"}), 100);
    Wallet::Gain("coin", 400, "test");
    Wallet::Save();  // killed here: the new count never reached the cloud

    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 500);
    EXPECT_EQ(Cloud({"data", id, "Wallet", "coin"}), 500);

    // Unchanged since the last copy: the cloud's count (another device's) comes in.
    Seed({"data", id, "Wallet", "coin"}, 350);
    ASSERT_EQ(RunCheck(), true);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 350);
}

// ---------------------------------------------------------------- the REST client's outbox

class OutboxTest : public ServicesTest {
protected:
    platform::RestDatabase::Options Options() { return {server.Address(), Dir() + "/outbox.sqlite", 1, 5}; }
    TreeServer server;
};

TEST_F(OutboxTest, WritesMadeOfflineSurviveTheProcessAndArriveInOrder) {
    server.acceptWrites = false;
    {
        platform::RestDatabase client(Options());
        client.SetValue({"data", "u", "Wallet", "coin"}, "10");
        client.SetValue({"data", "u", "DataRoot", "Save:::Data"}, R"("{\"currentLevelIndex\":3}")");
        client.SetValue({"data", "u", "Wallet", "coin"}, "12");
        client.RetryNow();
        EXPECT_FALSE(client.WaitUntilSent(200));
        EXPECT_EQ(client.PendingWrites(), 3u);
    }  // the process ends with the writes unsent
    EXPECT_TRUE(server.Get({"data"}).is_null());
    server.acceptWrites = true;
    platform::RestDatabase next(Options());
    ASSERT_TRUE(next.WaitUntilSent(5000));
    EXPECT_EQ(server.Get({"data", "u", "Wallet", "coin"}), 12);
    EXPECT_EQ(server.Get({"data", "u", "DataRoot", "Save:::Data"}), R"({"currentLevelIndex":3})");
    EXPECT_EQ(next.PendingWrites(), 0u);
    EXPECT_GE(server.patches, 1);
}

TEST_F(OutboxTest, AReadShowsTheWritesStillWaiting) {
    server.Put({"data", "u", "DataRoot", "Save:::Data"}, "{}");
    server.acceptWrites = false;
    platform::RestDatabase client(Options());
    client.SetValue({"data", "u", "Wallet", "coin"}, "7");
    std::promise<platform::DatabaseRead> done;
    client.ReadOnce({"data", "u"}, [&](platform::DatabaseRead r) { done.set_value(std::move(r)); });
    auto read = done.get_future().get();
    ASSERT_EQ(read.status, platform::DatabaseRead::Status::Completed);
    Json node = Json::parse(read.json);
    EXPECT_EQ(node["Wallet"]["coin"], 7);
    EXPECT_EQ(node["DataRoot"]["Save:::Data"], "{}");
}

TEST_F(OutboxTest, AnUnreachableDatabaseFailsTheCheck) {
    platform::RestDatabase client({"http://127.0.0.1:1", Dir() + "/outbox.sqlite", 1, 1});
    platform::CloudDatabase::SetCurrent(&client);
    LaunchGame();
    auto* sync = engine::SceneObject::Create("FirebaseSync")->Attach<FirebaseSync>();
    prefs->StoreText("FIREBASE_SYNC_ID", "uid-x");
    std::optional<bool> answer;
    sync->InitializeFirebaseSync([&](bool ok) { answer = ok; });
    FirebaseReady();
    for (int i = 0; i < 3000 && !answer; ++i) {
        eng->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(LogHas("taskToFindUser.IsFaulted: "));
    platform::CloudDatabase::SetCurrent(localDb.get());
}

}  // namespace
}  // namespace svctest

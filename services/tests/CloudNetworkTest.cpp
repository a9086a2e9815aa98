// The cloud copy on a bad network and with bad answers: the launch check against a read the server
// answers only after this device's writes arrived, a server that never answers (the check's
// deadline, a quit with the request in flight), answers too large or nested too deep, refused
// writes, the address rule and the database's credential.
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "ServicesFixture.h"
#include "TreeServer.h"
#include "platform/Settings.h"

namespace svctest {
namespace {

using Quorvane::FirebaseFileSystem;
using Quorvane::FirebaseSync;
using Quorvane::Wallet;

std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A port that takes connections (the kernel's backlog) and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class CloudNetworkTest : public ServicesTest {
protected:
    void TearDown() override {
        platform::CloudDatabase::SetCurrent(localDb.get());
        rest.reset();
        platform::Settings::ClearOverrides();
        ServicesTest::TearDown();
    }
    void UseRest(const std::string& address, int timeoutSeconds = 5) {
        rest = std::make_unique<platform::RestDatabase>(
            platform::RestDatabase::Options{address, Dir() + "/outbox.sqlite", 1, timeoutSeconds});
        platform::CloudDatabase::SetCurrent(rest.get());
    }
    // The launch check as the start-up controller runs it; its answer.
    std::optional<bool> RunCheck(FirebaseSync* sync) {
        std::optional<bool> answer;
        sync->InitializeFirebaseSync([&](bool ok) { answer = ok; });
        FirebaseReady();
        for (int i = 0; i < 20000 && !answer; ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return answer;
    }
    FirebaseSync* Sync() { return engine::SceneObject::Create("FirebaseSync")->Attach<FirebaseSync>(); }
    platform::DatabaseRead ReadNode(platform::CloudDatabase& db, const platform::CloudDatabase::Path& path) {
        std::promise<platform::DatabaseRead> done;
        db.ReadOnce(path, [&](platform::DatabaseRead r) { done.set_value(std::move(r)); });
        return done.get_future().get();
    }

    std::unique_ptr<platform::RestDatabase> rest;
};

// The last run was killed with two writes in the outbox. At this launch the server takes the read,
// then the writes arrive, and only then the read's answer (made before them) goes out: the copy
// must still show this device's writes, and the restore must leave the newer local state.
TEST_F(CloudNetworkTest, AReadAnsweredAfterTheWritesArrivedDoesNotTakeThemBack) {
    TreeServer server;
    server.Put({"data", "uid-r", "Wallet", "coin"}, 100);
    server.Put({"data", "uid-r", "DataRoot", "Save:::Data"}, R"({"currentLevelIndex":2})");
    server.acceptWrites = false;
    {
        platform::RestDatabase killed({server.Address(), Dir() + "/outbox.sqlite", 1, 5});
        killed.SetValue({"data", "uid-r", "Wallet", "coin"}, "500");
        killed.SetValue({"data", "uid-r", "DataRoot", "Save:::Data"}, R"("{\"currentLevelIndex\":10}")");
    }
    UseRest(server.Address());
    server.beforeAnswer = [&] {
        server.acceptWrites = true;
        rest->RetryNow();
        // Until the client has seen the writes taken (they have left its outbox).
        for (int i = 0; i < 2500 && rest->PendingWrites() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };

    LaunchGame();
    FirebaseFileSystem::Install();
    prefs->StoreText("Save.Data", R"({"currentLevelIndex":10})");
    FirebaseFileSystem::Instance()->LoadContext("Save.Data");
    Wallet::Use("coin", Wallet::GetItemCount("coin"), "test");
    Wallet::Gain("coin", 500, "test");
    Wallet::Save();
    prefs->StoreText("FIREBASE_SYNC_ID", "uid-r");
    EXPECT_EQ(RunCheck(Sync()), true);

    EXPECT_GT(server.writes, 0);
    EXPECT_EQ(server.gets, 1);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 500);
    EXPECT_EQ(prefs->TextValue("Save.Data"), R"({"currentLevelIndex":10})");
    for (auto& e : Events()) {  // the restore's use of 0 is all it may do to the coins
        if (e.dump().find("firebase_sync") != std::string::npos) {
            EXPECT_EQ(e["params"]["v2"], "0") << e.dump();
        }
    }
    ASSERT_TRUE(rest->WaitUntilSent(5000));
    EXPECT_EQ(server.Get({"data", "uid-r", "Wallet", "coin"}), 500);
}

// A server that never answers: the launch check answers false at its deadline (the first page opens
// on the local data), and the client ends with the read in flight, the read's completion done by
// then, and nothing logged after it ended.
TEST_F(CloudNetworkTest, ASilentServerCostsTheCheckItsDeadlineAndDoesNotHoldTheQuit) {
    SilentServer silent;
    platform::Settings::Override("firebase.check_seconds", "0.3");
    UseRest(silent.Address(), 60);
    LaunchGame();
    FirebaseFileSystem::Install();
    prefs->StoreText("FIREBASE_SYNC_ID", "uid-s");
    Wallet::Gain("coin", 40, "test");
    const int coins = Wallet::GetItemCount("coin");
    EXPECT_EQ(RunCheck(Sync()), false);
    EXPECT_TRUE(LogHas("the cloud gave no answer in time"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), coins);

    std::optional<platform::DatabaseRead> late;
    rest->ReadOnce({"data", "uid-s"}, [&](platform::DatabaseRead r) { late = std::move(r); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::CloudDatabase::SetCurrent(localDb.get());
    rest.reset();  // cuts both reads off
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->status, platform::DatabaseRead::Status::Cancelled);
    const std::string before = engine::Log::Recent(50);
    eng->RunFrames(5);  // the dropped answer of the check reaches the main thread: nothing happens
    EXPECT_EQ(engine::Log::Recent(50), before);
}

TEST_F(CloudNetworkTest, AnswersTooLargeOrTooDeepAreRefusedAndTheLocalDataStays) {
    httplib::Server server;
    std::string body;
    server.Get(R"(/(.*)\.json)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    platform::RestDatabase::Options o{"http://127.0.0.1:" + std::to_string(port), Dir() + "/outbox.sqlite", 1,
                                      5};
    o.maxBytes = 4096;
    platform::RestDatabase client(o);
    struct Case {
        std::string body;
        const char* why;
    };
    const std::vector<Case> cases = {
        {R"({"Wallet":{"coin":"x)" + std::string(5000, 'x') + R"("}})", "larger than 4096 bytes"},
        {Nested(2000), "nested deeper than 64"},
        {"{\"DataRoot\":" + Nested(64) + "}", "nested deeper than 64"},
        {"{\"a\":", "parse"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        body = c.body;
        auto r = ReadNode(client, {"data", "u"});
        EXPECT_EQ(r.status, platform::DatabaseRead::Status::Faulted);
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    }
    // The shaping of an answer on its own, 100,000 deep (the fuzz target's deep input).
    std::string json, why;
    EXPECT_FALSE(platform::RestDatabase::NodeFromAnswer(Nested(100000), {"data"}, {}, json, why));
    server.stop();
    listener.join();
}

// The local tree's file with a leaf nested 100,000 deep and one under a path of 100,000 names (a
// damaged or planted file): a read leaves both out with one line and keeps the player's leaves.
TEST_F(CloudNetworkTest, DeepLeavesOfTheLocalTreeAreLeftOut) {
    const std::string file = Dir() + "/deep.sqlite";
    {
        platform::LocalDatabase db(file);
        db.SetValue({"data", "u", "Wallet", "coin"}, "120");
        db.SetValue({"data", "u", "DataRoot", "deep"}, Nested(100000));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    std::string longPath = "data/u";
    for (int i = 0; i < 100000; ++i) longPath += "/x";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO leaves(path, value) VALUES(?1, '1');", -1, &ins, nullptr);
    sqlite3_bind_text(ins, 1, longPath.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_finalize(ins);
    sqlite3_close(raw);

    platform::LocalDatabase db(file);
    engine::Log::ClearRecent();
    Json node = Json::parse(db.ReadNow({"data", "u"}));
    EXPECT_EQ(node["Wallet"]["coin"], 120);
    EXPECT_FALSE(node.contains("x"));
    EXPECT_FALSE(node["DataRoot"].contains("deep"));
    EXPECT_TRUE(LogHas("2 entries of " + file + " are left out"));
    EXPECT_EQ(Json::parse(db.ReadNow({"data", "u", "Wallet"}))["coin"], 120);
}

// A write the server refuses is logged once, held aside after a few refusals, and the writes after
// it still arrive; the account's credential goes with every request and into no log line.
TEST_F(CloudNetworkTest, ARefusedWriteHoldsUpNothingAndTheCredentialIsSentUnlogged) {
    TreeServer server;
    server.refuseUnder = "Forbidden";
    UseRest(server.Address());
    rest->SetAuthToken("tok/en+1");
    rest->SetValue({"data", "u", "DataRoot", "Forbidden"}, R"("{}")");
    rest->SetValue({"data", "u", "Wallet", "coin"}, "7");
    for (int i = 0; i < 4; ++i) rest->WaitUntilSent(1500);
    ASSERT_TRUE(rest->WaitUntilSent(3000));
    EXPECT_EQ(server.Get({"data", "u", "Wallet", "coin"}), 7);
    EXPECT_EQ(rest->PendingWrites(), 1u);  // held, still shown by reads
    EXPECT_EQ(Json::parse(ReadNode(*rest, {"data", "u"}).json)["DataRoot"]["Forbidden"], "{}");
    const std::string log = engine::Log::Recent(200);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("refused a write"), 1);
    EXPECT_EQ(count("held aside"), 1);
    EXPECT_EQ(log.find("tok/en+1"), std::string::npos);
    for (auto& auth : server.Auth()) EXPECT_EQ(auth, "tok/en+1");

    // A later write to the same place replaces the held one.
    server.refuseUnder = "nothing-matches";
    rest->SetValue({"data", "u", "DataRoot", "Forbidden"}, R"("{\"isGet\":true}")");
    ASSERT_TRUE(rest->WaitUntilSent(5000));
    EXPECT_EQ(rest->PendingWrites(), 0u);
    EXPECT_EQ(server.Get({"data", "u", "DataRoot", "Forbidden"}), R"({"isGet":true})");
}

// A sign-in hands its credential to the database client and keeps it for the next start.
TEST_F(CloudNetworkTest, TheSignInsCredentialGoesWithTheDatabasesRequests) {
    TreeServer server;
    UseRest(server.Address());
    LaunchGame();
    std::optional<bool> signedIn;
    Quorvane::MultiLogin::FirebaseLoginWithGoogle("id-token-7f3a", "access-1", false,
                                                  [&](bool ok) { signedIn = ok; });
    for (int i = 0; i < 5000 && !signedIn; ++i) {
        eng->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(signedIn, true);
    EXPECT_EQ(vault->Get("DATABASE_AUTH_TOKEN", ""), "id-token-7f3a");
    ReadNode(*rest, {"data"});
    ASSERT_FALSE(server.Auth().empty());
    EXPECT_EQ(server.Auth().back(), "id-token-7f3a");
    EXPECT_EQ(engine::Log::Recent(400).find("id-token-7f3a"), std::string::npos);
}

TEST(CloudAddress, HttpsOnlyAndPlainHttpOnlyToTheLoopback) {
    struct Case {
        const char* address;
        bool usable;
    };
    for (Case c : std::vector<Case>{{"https://tarnwhistle.firebaseio.com", true},
                                    {"https://example.com:8443", true},
                                    {"http://127.0.0.1:8080", true},
                                    {"http://127.0.0.1", true},
                                    {"http://example.com", false},
                                    {"http://127.0.0.1.example.com", false},
                                    {"http://user@127.0.0.1:80", false},
                                    {"https://example.com/path", false},
                                    {"ftp://127.0.0.1", false},
                                    {"", false}}) {
        EXPECT_EQ(platform::RestDatabase::UsableAddress(c.address), c.usable) << c.address;
    }
}

}  // namespace
}  // namespace svctest

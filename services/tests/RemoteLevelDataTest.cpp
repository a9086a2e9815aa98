// The remote level data: when a download starts, that only a file with the expected digest
// replaces the local one (the digest compared without regard to case), and the fetch outcomes.
// A cpp-httplib server on 127.0.0.1 plays cloud storage; the remote values come from a file.
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "Quorvane/NativeInterface.h"
#include "Quorvane/RemoteConfigDataModel.h"
#include "Quorvane/TaskManager.h"
#include "ServicesFixture.h"
#include "platform/CloudStorage.h"
#include "platform/RemoteConfig.h"

namespace svctest {
namespace {

using Quorvane::RemoteConfigDataModel;

// The bytes the server sends, which are also the text of a current local file. The space after
// \x03 ends the hex escape; without it the b of "binary" would be read as one more hex digit. At
// 20 bytes it is over the 8-byte limit that a later test sets.
constexpr const char* kFile = "levels v2 \x01\x02\x03 binary";

// Plays the bucket on a thread of its own. The handler runs there while the test thread changes
// the public members, so hits and serve are atomic; body has no lock and must not be changed while
// a request can be running.
class StorageServer {
public:
    StorageServer() {
        // The group catches the object name. httplib decodes the path before matching, so a
        // request for levels%2FlevelData.bin arrives here as levels/levelData.bin.
        server_.Get(R"(/v0/b/tw-bucket/o/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before any check, so a request that ends in 404 or 503 counts as well; the
            // "server refuses" case relies on this and expects 1.
            ++hits;
            if (req.matches[1] != "levels/levelData.bin" || req.get_param_value("alt") != "media")
                return void(res.status = 404);
            if (!serve) return void(res.status = 503);
            res.set_content(body, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence the thread. The port is
        // already bound by then, so Address() is valid, and the loop below holds the constructor
        // until requests can be served.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return, and only then can join() finish. Destroying a thread
    // that is still joinable would end the process.
    ~StorageServer() {
        server_.stop();
        thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> hits{0};
    std::atomic<bool> serve{true};
    std::string body = kFile;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Puts a file-backed remote config and an HTTP storage pointed at the local server into the
// platform seams, then drives the model through whole fetches. A test writes the remote values
// with Remote(), runs Fetch() and reads the events, the request count, the local file and the log.
class RemoteLevelDataTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Dir() exists only after the base SetUp. Remote() writes to this same path.
        config = std::make_unique<platform::DesktopRemoteConfig>(Dir() + "/remote_config.json");
        storage =
            std::make_unique<platform::HttpStorage>(platform::HttpStorage::Options{.base = server.Address()});
        platform::RemoteConfig::SetCurrent(config.get());
        platform::CloudStorage::SetCurrent(storage.get());
        LaunchGame();
        FirebaseReady(true);
        auto& model = RemoteConfigDataModel::Instance();
        // Both listeners are added before Init() and only append. A vector thus shows how often an
        // event fired and with which value; an empty one means it did not fire.
        model.OnFetchComplete.AddListener([this](bool ok) { fetched.push_back(ok); });
        model.OnDownloadComplete.AddListener([this](bool ok) { downloaded.push_back(ok); });
        model.Init();
    }
    // The flushes come first, while the model and both seams are still in place; the seams are
    // cleared before the objects behind them go with the fixture.
    void TearDown() override {
        config->Flush();
        storage->Flush();
        RemoteConfigDataModel::ResetForTests();
        platform::RemoteConfig::SetCurrent(nullptr);
        platform::CloudStorage::SetCurrent(nullptr);
        ServicesTest::TearDown();
    }
    // Replaces the whole file of remote values; the temporary stream closes it at the end of the
    // statement, before a fetch can read it. AndroidURL is the address the test server answers:
    // bucket tw-bucket, object levels/levelData.bin. DataURL carries a token so that a test can
    // check that the log leaves it out.
    void Remote(const std::string& apkVersion, const std::string& checksum) {
        Json j = {{"DataURL", "https://cdn.example.org/levels?token=secret-token"},
                  {"ApkVersion", apkVersion},
                  {"DataVersion", "7"},
                  {"checksum", checksum},
                  {"AndroidURL", "gs://tw-bucket/levels/levelData.bin"}};
        std::ofstream(Dir() + "/remote_config.json") << j.dump();
    }
    // Runs one fetch to its end. The config is flushed before the storage because a download
    // starts only from fetched values, and the frames come last so that the outcome is delivered
    // before the caller looks at it.
    void Fetch() {
        fetched.clear();
        downloaded.clear();
        RemoteConfigDataModel::Instance().FetchDataAsync();
        config->Flush();
        storage->Flush();
        eng->RunFrames(2);
    }
    // A missing file reads as an empty string, so a caller can't tell it from an empty file.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteLocal(const std::string& text) {
        std::ofstream(RemoteConfigDataModel::LocalPath(), std::ios::binary) << text;
    }
    // Uses the model's own digest function, which works on a file, so the text goes through the
    // local path. This overwrites and then removes the local file: write the one a test needs
    // after calling this, not before.
    std::string Digest(const std::string& text) {
        WriteLocal(text);
        auto d = RemoteConfigDataModel::CalculateMD5(RemoteConfigDataModel::LocalPath());
        std::filesystem::remove(RemoteConfigDataModel::LocalPath());
        return d;
    }
    // Counts the entries directly in the test folder with ".download" in their name; each match
    // adds 1 through the bool.
    int LeftoverFiles() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(Dir()))
            n += e.path().filename().string().find(".download") != std::string::npos;
        return n;
    }
    std::string version = Quorvane::NativeInterface::GetBundleVersion();
    // Declared before storage, so it is destroyed after it and outlives the client that sends it
    // requests.
    StorageServer server;
    std::unique_ptr<platform::DesktopRemoteConfig> config;
    std::unique_ptr<platform::HttpStorage> storage;
    std::vector<bool> fetched, downloaded;
};

TEST_F(RemoteLevelDataTest, OnlyAFileWithTheExpectedDigestReplacesTheLocalOne) {
    const std::string good = Digest(kFile), other = Digest("something else");
    std::string upper = good;
    // toupper is undefined for negative values, which a plain char can have, hence the cast to
    // unsigned char.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(good.size(), 32u);
    struct Case {
        std::string name;
        std::optional<std::string> local;  // the local file before the fetch; none: absent
        std::string checksum;
        bool serve;
        int hits;                    // storage requests
        bool replaced;               // the local file now holds the served bytes
        std::vector<bool> download;  // OnDownloadComplete
    };
    // In "served file does not match" the checksum belongs to another text, so the file is
    // requested once and then dropped: the old levels stay and no download event fires, not even
    // one with false. With a checksum that is no digest no request is sent at all.
    const std::vector<Case> cases = {
        {"no local file", std::nullopt, good, true, 1, true, {true}},
        {"upper-case digest", std::nullopt, upper, true, 1, true, {true}},
        {"local file already current", std::string(kFile), good, true, 0, true, {}},
        {"local current, digest in upper case", std::string(kFile), upper, true, 0, true, {}},
        {"stale local file", std::string("old levels"), good, true, 1, true, {true}},
        {"served file does not match", std::string("old levels"), other, true, 1, false, {}},
        {"server refuses", std::string("old levels"), good, false, 1, false, {}},
        {"checksum is no digest", std::string("old levels"), "default local string", true, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a file. Removing an absent one is no error.
        std::filesystem::remove(RemoteConfigDataModel::LocalPath());
        if (c.local) WriteLocal(*c.local);
        Remote(version, c.checksum);
        server.serve = c.serve;
        server.hits = 0;
        Fetch();
        EXPECT_EQ(server.hits, c.hits);
        // The fetch counts as successful in all these cases, even where the download is refused;
        // the two events are separate.
        EXPECT_EQ(fetched, std::vector<bool>{true});
        EXPECT_EQ(downloaded, c.download);
        // For a local file that was already current this holds with no request made, since its
        // bytes equal the served ones.
        if (c.replaced)
            EXPECT_EQ(Read(RemoteConfigDataModel::LocalPath()), kFile);
        else
            EXPECT_EQ(Read(RemoteConfigDataModel::LocalPath()), c.local.value_or(""));
        EXPECT_EQ(LeftoverFiles(), 0);
    }
    // The log is not cleared between the cases, so this looks back over them together: the address
    // must appear, its query must not.
    EXPECT_FALSE(LogHas("secret-token"));
    EXPECT_TRUE(LogHas("DataURL: https://cdn.example.org/levels"));
}

TEST_F(RemoteLevelDataTest, FetchOutcomes) {
    using A = platform::DesktopRemoteConfig::Answer;
    struct Case {
        std::string name;
        // None: no answer is scripted, and the values Remote() wrote decide the outcome.
        std::optional<A> answer;
        std::string apkVersion;
        std::vector<bool> fetch;
        std::string line;
    };
    // The first two cases stop at the version and fire no event, and neither does a pending fetch;
    // the other three report false once. For the throttled one, 1'700'000'000'000 ms are
    // 1'700'000'000 s since the epoch, which gives the UTC time in the expected line.
    const std::vector<Case> cases = {
        {"version of another build", std::nullopt, "0.0.1", {}, "ApkVersion check failed"},
        {"remote side never set", std::nullopt, "default local string", {}, "Version Check failed"},
        {"throttled",
         A{.status = platform::LastFetchStatus::Failure,
           .reason = platform::FetchFailureReason::Throttled,
           .throttledEndTimeMs = 1'700'000'000'000},
         version,
         {false},
         "Fetch throttled until 2023-11-14T22:13:20Z"},
        {"failed",
         A{.status = platform::LastFetchStatus::Failure, .reason = platform::FetchFailureReason::Error},
         version,
         {false},
         "Fetch failed for unknown reason"},
        {"pending",
         A{.status = platform::LastFetchStatus::Pending},
         version,
         {},
         "Latest Fetch call still pending."},
        {"cancelled task",
         A{.status = platform::LastFetchStatus::Failure, .cancelled = true},
         version,
         {false},
         "Fetch canceled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a line logged by an earlier case could satisfy the check.
        engine::Log::ClearRecent();
        // The digest is the right one and Digest() leaves no local file, so a download would be
        // due if the fetch got that far. Zero requests therefore show that it stopped earlier.
        Remote(c.apkVersion, Digest(kFile));
        if (c.answer) config->ScriptFetch(*c.answer);
        server.hits = 0;
        Fetch();
        EXPECT_EQ(fetched, c.fetch);
        EXPECT_TRUE(downloaded.empty());
        EXPECT_EQ(server.hits, 0);
        EXPECT_TRUE(LogHas(c.line));
    }
}

// An answer past the size limit is cut off: the local file stays and nothing is left behind.
TEST_F(RemoteLevelDataTest, AFileLargerThanTheLimitIsRefused) {
    storage->Flush();
    // The assignment destroys the first storage, so it is flushed before, and the seam must be
    // pointed at the new one before anything uses it.
    storage = std::make_unique<platform::HttpStorage>(
        platform::HttpStorage::Options{.base = server.Address(), .maxBytes = 8});
    platform::CloudStorage::SetCurrent(storage.get());
    WriteLocal("old levels");
    Remote(version, Digest(kFile));
    // Digest() in the line above removed the local file, so it has to be written again.
    WriteLocal("old levels");
    Fetch();
    // The request does go out; the limit acts on the answer.
    EXPECT_EQ(server.hits, 1);
    EXPECT_TRUE(downloaded.empty());
    EXPECT_EQ(Read(RemoteConfigDataModel::LocalPath()), "old levels");
    EXPECT_EQ(LeftoverFiles(), 0);
    EXPECT_TRUE(LogHas("download failed: the file is larger than the limit"));
}

// A routine over a task waits while it runs, then goes on; a fault is logged once, with the
// storage error's three figures when it is one; the model's cancellation source starts uncancelled.
TEST_F(RemoteLevelDataTest, AWaitStepHoldsARoutineUntilItsTaskEnds) {
    using Fault = Quorvane::AsyncTask::Fault;
    struct Case {
        const char* what;
        std::optional<Fault> fault;
        std::vector<std::string> lines;  // logged when the task ends
    };
    const Case cases[] = {
        {"completed", std::nullopt, {}},
        {"storage error",
         Fault{true, -13010, 404, false, "Object does not exist at location."},
         {"Error Code: -13010", "HTTP Result Code: 404", "Recoverable: False",
          "Object does not exist at location."}},
        {"another error", Fault{false, 0, 0, true, "the fetch was refused"}, {"the fetch was refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = std::make_shared<Quorvane::AsyncTask>();
        auto wait = std::make_shared<RemoteConfigDataModel::WaitForTaskCompletion>(task);
        bool after = false;
        // The lambda captures nothing on purpose: parameters are copied into the coroutine's
        // frame, while captures would stay in the closure object. The flag is passed by pointer
        // and must outlive the routine.
        auto routine = [](std::shared_ptr<RemoteConfigDataModel::WaitForTaskCompletion> w,
                          bool* done) -> engine::Routine {
            // Gives true once the wait is over, as ResumeWhen needs; KeepWaiting() has the
            // opposite sense.
            auto waiting = [w] { return !w->KeepWaiting(); };
            co_await engine::ResumeWhen(waiting);
            *done = true;
        };
        Quorvane::TaskManager::StartRoutine(routine(wait, &after));
        eng->RunFrames(5);
        EXPECT_FALSE(after);
        EXPECT_TRUE(wait->operationInProgress);
        engine::Log::ClearRecent();
        // The task ends on another thread, as a worker would end it. The join makes sure that this
        // has happened before the next frames run.
        std::thread([&] {
            if (c.fault)
                task->Fail(*c.fault);
            else
                task->Complete();
        }).join();
        eng->RunFrames(2);
        EXPECT_TRUE(after);
        EXPECT_FALSE(wait->operationInProgress);
        const std::string log = engine::Log::Recent(20);
        for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line;
        if (c.lines.empty()) {
            EXPECT_EQ(log.find("Error Code"), std::string::npos);
        }
        // Asking again after the end must not log the fault a second time, so the log has to stay
        // the same.
        EXPECT_FALSE(wait->KeepWaiting());
        EXPECT_EQ(engine::Log::Recent(20), log) << "logged once";
    }
    auto& model = RemoteConfigDataModel::Instance();
    // The token is taken before Cancel() and must still see it, so it shares its state with the
    // source.
    const auto token = model.cancellationTokenSource.GetToken();
    EXPECT_FALSE(token.IsCancellationRequested());
    model.cancellationTokenSource.Cancel();
    EXPECT_TRUE(token.IsCancellationRequested());
}

TEST_F(RemoteLevelDataTest, StorageAddresses) {
    // The base ends in a slash, yet the expected address has just one before v0.
    platform::HttpStorage s({.base = "https://storage.example.org/"});
    // For a gs address the part up to the first slash is the bucket and the rest is one object
    // name, so its slash becomes %2F and its space %20. An https address and the loopback http one
    // pass unchanged. An empty result means refused: other plain http, a space in the bucket, no
    // object name, another scheme or none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"gs://b/levels/a b.bin", "https://storage.example.org/v0/b/b/o/levels%2Fa%20b.bin?alt=media"},
        {"https://dl.example.org/f?token=1", "https://dl.example.org/f?token=1"},
        {"http://127.0.0.1:8080/f", "http://127.0.0.1:8080/f"},
        {"http://example.org/f", ""},
        {"gs://bad bucket/x", ""},
        {"gs://b/", ""},
        {"file:///etc/passwd", ""},
        {"default local string", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(s.DownloadAddress(in), out) << in;
}

}  // namespace
}  // namespace svctest

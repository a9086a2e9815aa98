#pragma once
// The seam to the realtime cloud database: a tree of named nodes whose leaves are texts and
// integers. What the game needs of it: a root, a one-time read of a node, a fire-and-forget write of
// a value, and disk persistence of writes not yet sent.
//
// Two clients with the same tree semantics (a write replaces the node and everything under it and
// turns its ancestors into plain nodes; a node without leaves does not exist):
//   RestDatabase   the vendor's public REST protocol (GET, PUT, PATCH on <address>/<path>.json); a
//                  write goes into a durable outbox first and a sender thread delivers the outbox in
//                  order, retrying while the server cannot be reached; a read shows the writes still
//                  waiting and those delivered while it ran, as the vendor's client does, so an
//                  answer the server gave before a delivery never hides it. https only (plain http
//                  only to 127.0.0.1); answers are bounded in size, nesting and time; a write the
//                  server refuses (4xx) is logged once, backed off and after a few refusals held
//                  aside so the writes after it still go (a held write is tried once per start and
//                  still shows in reads). The signed-in account's credential (SetAuthToken; at a start
//                  the credential store's "DATABASE_AUTH_TOKEN", which sign-in writes) goes as the
//                  "auth" parameter and into no log line.
//   LocalDatabase  an embedded SQLite tree in the data folder (no server; writes apply at once).
// CloudDatabase::Current() picks one from the settings: "firebase.database_url" set -> REST.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

struct DatabaseRead {
    enum class Status { Completed, Faulted, Cancelled };
    Status status = Status::Faulted;
    std::string error;  // the failure's text
    bool hasSnapshot = false;
    bool exists = false;  // the node holds at least one leaf
    std::string json;     // the node as JSON text (children in the stored order); "null" when absent
};

class CloudDatabase {
public:
    using Path = std::vector<std::string>;  // child names from the root
    virtual ~CloudDatabase() = default;

    virtual bool HasRoot() const = 0;
    virtual void SetPersistenceEnabled(bool enabled) = 0;
    // `done` runs exactly once, on a worker thread of the client.
    virtual void ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) = 0;
    // `jsonValue` is a JSON text: a string or an integer. Never blocks on the network. True once the
    // write is stored (applied, or durable in the outbox).
    virtual bool SetValue(const Path& path, const std::string& jsonValue) = 0;
    // The credential requests carry from now on; empty for none. Never logged.
    virtual void SetAuthToken(const std::string& /*token*/) {}

    // The one set at launch (owned by the caller), else the built-in one chosen by the settings.
    static CloudDatabase& Current();
    static void SetCurrent(CloudDatabase* database);
    // Ends the built-in client at quit (its requests cancelled, its threads joined) while logging and
    // the rest of the process still stand; nothing of it is left for static destruction.
    static void ShutDown();
    // "%2F"-style escaping of one child name for an address.
    static std::string EscapeSegment(const std::string& name);
};

class LocalDatabase final : public CloudDatabase {
public:
    LocalDatabase();  // DataDir()/cloud_database.sqlite
    explicit LocalDatabase(std::string file);
    ~LocalDatabase() override;  // waits for running reads

    bool HasRoot() const override { return usable_; }
    void SetPersistenceEnabled(bool) override {}  // always on disk
    void ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) override;
    bool SetValue(const Path& path, const std::string& jsonValue) override;
    // The node as JSON text, on the calling thread ("null" when absent). Leaves too deep or not
    // JSON are left out with one log line for the read.
    std::string ReadNow(const Path& path);

private:
    struct Db;
    std::unique_ptr<Db> db_;
    std::string file_;
    bool usable_ = false;
    std::mutex threadsMutex_;
    std::vector<std::thread> reads_;
};

class RestDatabase final : public CloudDatabase {
public:
    struct Options {
        Options() = default;
        Options(std::string addressText, std::string outbox, int retry = 5, int timeout = 10)
            : address(std::move(addressText)),
              outboxFile(std::move(outbox)),
              retrySeconds(retry),
              timeoutSeconds(timeout) {}
        std::string address;     // "https://<project>.firebaseio.com" or "http://127.0.0.1:<port>"
        std::string outboxFile;  // SQLite file of the writes not yet sent
        int retrySeconds = 5;    // wait after a failed delivery; doubles while refusals go on
        int timeoutSeconds = 10;
        int connectSeconds = 2;
        std::size_t maxBytes = std::size_t{64} << 20;  // an answer's body
        int refusalsBeforeHold = 3;
        std::string authToken;
    };
    // A write as the outbox keeps it (the path joined with "/", each name escaped).
    struct Write {
        std::string path;
        std::string value;
        std::int64_t order = 0;  // the outbox's sequence
    };
    RestDatabase();  // address from the settings, outbox DataDir()/cloud_outbox.sqlite
    explicit RestDatabase(Options options);
    ~RestDatabase() override;  // stops the sender; what is unsent stays in the outbox

    bool HasRoot() const override { return !options_.address.empty(); }
    void SetPersistenceEnabled(bool enabled) override;
    void ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) override;
    bool SetValue(const Path& path, const std::string& jsonValue) override;
    void SetAuthToken(const std::string& token) override;

    // The node at `path` from a server's answer with `writes` (oldest first) laid over it: false with
    // `why` when the answer is no JSON within the bounds.
    static bool NodeFromAnswer(std::string_view body, const Path& path, const std::vector<Write>& writes,
                               std::string& json, std::string& why);
    // True for an address the client may use: https, or plain http to 127.0.0.1.
    static bool UsableAddress(const std::string& address);

    std::size_t PendingWrites() const;
    // Blocks until the outbox is empty or the time is up (tests, an orderly quit).
    bool WaitUntilSent(int timeoutMs);
    // Wakes the sender at once instead of after the retry wait.
    void RetryNow();

private:
    struct Outbox;
    struct Requests;
    enum class Delivery { Done, Failed, Refused };
    void SenderLoop();
    Delivery DeliverPending();
    std::string Target(const std::string& joinedPath) const;
    std::vector<Write> WritesForRead(std::uint64_t since) const;

    Options options_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<Requests> requests_;
    mutable std::mutex mutex_;  // outbox_, the auth token, the delivered log, the flags
    std::condition_variable wake_;
    std::condition_variable sent_;
    bool stopping_ = false;
    bool kick_ = false;
    bool firstRound_ = true;  // held writes get one more try per start
    int activeReads_ = 0;
    std::uint64_t deliveredSerial_ = 0;
    std::vector<std::pair<std::uint64_t, Write>> deliveredDuringReads_;  // (serial, write)
    std::thread sender_;
    std::mutex threadsMutex_;
    std::vector<std::thread> reads_;
};

}  // namespace platform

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
//                  waiting, as the vendor's client does.
//   LocalDatabase  an embedded SQLite tree in the data folder (no server; writes apply at once).
// CloudDatabase::Current() picks one from the settings: "firebase.database_url" set -> REST.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // `jsonValue` is a JSON text: a string or an integer. Never blocks on the network.
    virtual void SetValue(const Path& path, const std::string& jsonValue) = 0;

    // The one set at launch (owned by the caller), else the built-in one chosen by the settings.
    static CloudDatabase& Current();
    static void SetCurrent(CloudDatabase* database);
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
    void SetValue(const Path& path, const std::string& jsonValue) override;
    // The node as JSON text, on the calling thread ("null" when absent).
    std::string ReadNow(const Path& path);

private:
    struct Db;
    std::unique_ptr<Db> db_;
    bool usable_ = false;
    std::mutex threadsMutex_;
    std::vector<std::thread> reads_;
};

class RestDatabase final : public CloudDatabase {
public:
    struct Options {
        std::string address;     // "https://<project>.firebaseio.com" or "http://127.0.0.1:<port>"
        std::string outboxFile;  // SQLite file of the writes not yet sent
        int retrySeconds = 5;    // wait after a failed delivery
        int timeoutSeconds = 10;
    };
    RestDatabase();  // address from the settings, outbox DataDir()/cloud_outbox.sqlite
    explicit RestDatabase(Options options);
    ~RestDatabase() override;  // stops the sender; what is unsent stays in the outbox

    bool HasRoot() const override { return !options_.address.empty(); }
    void SetPersistenceEnabled(bool enabled) override;
    void ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) override;
    void SetValue(const Path& path, const std::string& jsonValue) override;

    std::size_t PendingWrites() const;
    // Blocks until the outbox is empty or the time is up (tests, an orderly quit).
    bool WaitUntilSent(int timeoutMs);
    // Wakes the sender at once instead of after the retry wait.
    void RetryNow();

private:
    struct Outbox;
    void SenderLoop();
    bool DeliverPending();
    std::string Url(const Path& path) const;

    Options options_;
    std::unique_ptr<Outbox> outbox_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable sent_;
    bool stopping_ = false;
    bool kick_ = false;
    std::thread sender_;
    std::mutex threadsMutex_;
    std::vector<std::thread> reads_;
};

}  // namespace platform

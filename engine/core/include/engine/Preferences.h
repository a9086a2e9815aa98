#pragma once
// Key-value preference store of integers, floats and texts.
// Durable: SQLite in the data folder, one transaction per Save. Thread-safe: any thread may read,
// write and save. Changes live in memory until Save; a crash loses at most the unsaved ones.
//
// Writes that belong together (a reward and its mark, a purchase and its charge) are grouped by a
// Preferences::Batch: a kill at any moment leaves the store before the batch or after it.
//
// The last good store: after a good open, a copy of the store is written beside it ("<path>.lastgood",
// on a worker thread, so the first frame does not wait for it). A damaged, empty or foreign file is
// moved aside and the store starts from that copy, with one warning line.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace engine {

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // Opens (or creates) the store at `path`. An entry that cannot be read (an unknown kind, an
    // integer outside 32 bits) is left out with one warning and the rest is kept. A file that SQLite
    // cannot read is damaged: it is moved aside ("<path>.corrupt-<time>") and the store starts from
    // the last good copy (one warning line), or fresh when there is none (one error line). An empty
    // file and another program's SQLite file are named as such and handled the same way; a missing
    // file is a first run. If the file cannot be used at all, the store works in memory only and
    // Save returns false.
    explicit Preferences(std::string path);
    ~Preferences();  // waits for the copy being written, then saves
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A key holds one value of one type; reading it as another type gives the default.
    int IntValue(const std::string& key, int defaultValue = 0) const;
    float FloatValue(const std::string& key, float defaultValue = 0.0f) const;
    std::string TextValue(const std::string& key, const std::string& defaultValue = "") const;
    void StoreInt(const std::string& key, int value);
    void StoreFloat(const std::string& key, float value);
    void StoreText(const std::string& key, const std::string& value);
    bool HasEntry(const std::string& key) const;  // of any type
    void RemoveEntry(const std::string& key);
    void RemoveAllEntries();
    // Writes every change since the last save in one transaction. False (and a log line) on failure.
    // Inside a batch of this thread it only asks for the batch's commit and returns true.
    bool Save();

    // Groups the writes of one thread into one commit:
    //   { Preferences::Batch batch(prefs); prefs->StoreInt(mark, 1); wallet gain; Wallet::Save(); }
    // While a batch is open, the opening thread's writes are held for it (its reads see them at once)
    // and its Save calls commit nothing; the end of the outermost batch commits them, together with
    // whatever else waits, in one transaction, whether or not Save was called. A batch opened inside
    // another one of the same thread joins it. A batch left by an exception rolls back: the values
    // written inside it read as they did when it opened, nothing of it is committed and its
    // after-commit actions are dropped (an enclosing batch that goes on keeps its own writes). Left in
    // any other way (an early return included) it commits. Other threads' writes are not part of it;
    // a key should not be written by two threads while one of them holds it in a batch.
    // A null store makes a batch that does nothing. The store must outlive its batches.
    class Batch {
    public:
        explicit Batch(Preferences* prefs);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Preferences* prefs_;
        int uncaught_;
    };
    // Runs `action` once what was written before it is committed: at the end of this thread's open
    // batch, or at once when no batch is open and nothing waits (else after the next good Save).
    // For copies kept elsewhere (the cloud), which must never get ahead of this device's store.
    void AfterCommit(std::function<void()> action);

    // Test hook: called on the saving thread after every commit of any store, with the store's path.
    // A kill test ends the process from it to stop between two commits. Empty to remove.
    static void SetCommitHook(std::function<void(const std::string& path)> hook);

    // The last good copy of the store at `path`.
    static std::string LastGoodPath(const std::string& path) { return path + ".lastgood"; }
    // Waits until the copy started by the open is written (tests; the destructor does it too).
    void WaitForLastGoodCopy();

    const std::string& Path() const { return path_; }

    // The process-wide store the game uses; set once at launch (tests set their own).
    // The caller owns it; a store that is destroyed while current clears the setting.
    static Preferences* Current();
    static void SetCurrent(Preferences* prefs);

    // True when Save can reach the file (false: memory only).
    bool IsPersistent() const;

private:
    struct Db;
    // One open level of a thread's batch: how to undo what was written inside it.
    struct BatchLevel {
        std::map<std::string, std::optional<Value>> before;    // first value of each key written
        std::optional<std::map<std::string, Value>> snapshot;  // all values, once cleared inside
        std::map<std::string, std::optional<Value>> heldBefore;
        bool clearBefore = false;
        std::size_t afterBefore = 0;
    };
    struct BatchState {
        std::vector<BatchLevel> levels;
        std::map<std::string, std::optional<Value>> held;  // the batch's writes; nullopt = deleted
        bool clearAll = false;
        std::vector<std::function<void()>> after;
    };
    void Open();
    void StartLastGoodCopy();  // under dbMutex_
    void WriteLastGoodCopy();  // on the worker
    template <typename T>
    T Get(const std::string& key, const T& defaultValue) const;
    void Set(const std::string& key, std::optional<Value> value);
    BatchState* OwnBatch();  // under mutex_
    void NoteBefore(BatchState& batch, const std::string& key);
    void OpenBatch();
    void CloseBatch(bool rollBack);
    bool SaveNow();
    void RunAfterActions(std::vector<std::function<void()>>& actions);

    std::string path_;
    mutable std::mutex mutex_;  // values_, dirty_, clearAll_
    std::map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> dirty_;  // changes since the last save; nullopt = deleted
    bool clearAll_ = false;  // RemoveAllEntries since the last save (applied before dirty_)
    std::map<std::thread::id, BatchState> batches_;     // under mutex_
    std::vector<std::function<void()>> afterNextSave_;  // under mutex_: waiting for a good commit
    mutable std::mutex dbMutex_;  // db_; also keeps saves in order. Taken before mutex_.
    std::unique_ptr<Db> db_;
    std::thread lastGoodCopy_;
};

}  // namespace engine

#pragma once
// Key-value preference store of integers, floats and texts.
// Durable: SQLite in the data folder, one transaction per Save. Thread-safe: any thread may read,
// write and save. Changes live in memory until Save; a crash loses at most the unsaved ones.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // Opens (or creates) the store at `path`. An entry that cannot be read (an unknown kind, an
    // integer outside 32 bits) is left out with one warning and the rest is kept. A file that SQLite
    // cannot read is damaged: it is moved aside ("<path>.corrupt-<time>") and a fresh store started.
    // If the file cannot be used at all, the store works in memory only and Save returns false.
    explicit Preferences(std::string path);
    ~Preferences();  // saves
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
    bool Save();

    const std::string& Path() const { return path_; }

    // The process-wide store the game uses; set once at launch (tests set their own).
    // The caller owns it; a store that is destroyed while current clears the setting.
    static Preferences* Current();
    static void SetCurrent(Preferences* prefs);

    // True when Save can reach the file (false: memory only).
    bool IsPersistent() const;

private:
    struct Db;
    void Open();
    template <typename T>
    T Get(const std::string& key, const T& defaultValue) const;
    void Set(const std::string& key, Value value);

    std::string path_;
    mutable std::mutex mutex_;  // values_, dirty_, clearAll_
    std::map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> dirty_;  // changes since the last save; nullopt = deleted
    bool clearAll_ = false;       // RemoveAllEntries since the last save (applied before dirty_)
    mutable std::mutex dbMutex_;  // db_; also keeps saves in order. Taken before mutex_.
    std::unique_ptr<Db> db_;
};

}  // namespace engine

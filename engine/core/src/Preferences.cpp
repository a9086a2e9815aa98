#include "engine/Preferences.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/DateStamp.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::atomic<Preferences*> currentPrefs{nullptr};

// How each value is tagged in the table's `kind` column.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr int kSchemaVersion = 1;

// Why opening failed: a damaged file is moved aside; any other failure leaves the file alone
// (it may be fine and merely locked or unreadable right now).
enum class OpenFailure { None, Damaged, Unavailable };

OpenFailure Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK: return OpenFailure::None;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // our schema statements failing: the file is not one of ours
        case SQLITE_MISMATCH:
        case SQLITE_CONSTRAINT: return OpenFailure::Damaged;
        default: return OpenFailure::Unavailable;
    }
}

std::string Stamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    return FormatStamp(WallClock::ToUtc(t), StampForm::Compact);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames the store and its journal files out of the way. Returns the new name, empty on failure.
std::string MoveAside(const std::string& path) {
    std::string aside = path + ".corrupt-" + Stamp();
    for (int n = 2; Exists(aside); ++n) aside = path + ".corrupt-" + Stamp() + "-" + std::to_string(n);
    // A journal left beside a fresh file would be replayed into it, so the journals go first:
    // a kill half-way leaves the damaged file in place, to be found and moved again.
    std::error_code ec;
    for (const char* suffix : {"-wal", "-journal"}) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            Log::Error("preferences: cannot move " + path + suffix + " aside: " + ec.message());
            return {};
        }
    }
    fs::remove(path + "-shm", ec);
    fs::rename(path, aside, ec);
    if (ec) {
        Log::Error("preferences: cannot move damaged store " + path + " aside: " + ec.message());
        return {};
    }
    return aside;
}

}  // namespace

// The open connection and the statements a save uses. Only touched under dbMutex_.
struct Preferences::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;

    ~Db() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        if (db) sqlite3_close_v2(db);
    }

    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Opens and checks the file, filling `values`. On failure `why` says what went wrong.
    OpenFailure Open(const std::string& path, std::map<std::string, Value>& values, std::string& why) {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            why = Error();
            return OpenFailure::Unavailable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);

        // Everything is checked before the first write, so a damaged file is moved aside untouched.
        // Reading the schema is the first real look at the file: garbage fails here.
        rc = Exec("SELECT count(*) FROM sqlite_master");
        if (rc != SQLITE_OK) {
            why = Error();
            return Classify(rc);
        }
        if (!Check(why)) return OpenFailure::Damaged;
        if (!CheckSchema(why)) return OpenFailure::Damaged;

        // WAL: a commit is one append, a kill mid-write leaves the last commit intact.
        // synchronous=FULL so a finished Save also survives a power cut, not just a kill.
        rc = Exec("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=FULL");
        if (rc != SQLITE_OK) {
            why = Error();
            return Classify(rc);
        }

        rc = Exec(
            "CREATE TABLE IF NOT EXISTS prefs ("
            " key TEXT PRIMARY KEY NOT NULL,"
            " kind INTEGER NOT NULL,"
            " value)");
        if (rc == SQLITE_OK) rc = Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        if (rc != SQLITE_OK) {
            why = Error();
            return Classify(rc);
        }
        if (OpenFailure f = Load(values, why, path); f != OpenFailure::None) return f;

        rc =
            sqlite3_prepare_v2(db,
                               "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
                               " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                               -1, &upsert, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &erase, nullptr);
        if (rc != SQLITE_OK) {
            why = Error();
            return Classify(rc);
        }
        return OpenFailure::None;
    }

    bool Check(std::string& why) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        bool ok = false;
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            std::string result = text ? reinterpret_cast<const char*>(text) : "?";
            ok = result == "ok";
            // One log line: the first findings, on one line.
            std::replace(result.begin(), result.end(), '\n', ' ');
            if (!ok) why = "integrity check: " + result.substr(0, 200);
        } else {
            why = "integrity check failed: " + Error();
        }
        sqlite3_finalize(stmt);
        return ok;
    }

    // A file of someone else's making may hold a "prefs" table of another shape.
    bool CheckSchema(std::string& why) {
        sqlite3_stmt* stmt = nullptr;
        bool exists = false;
        int rc =
            sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'prefs'", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) exists = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        if (!exists) return true;
        rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK) return true;
        why = "unexpected table layout: " + Error();
        return false;
    }

    // Reads every row. A row that cannot be read as one of our values (an unknown kind, an integer
    // outside 32 bits, a value of the wrong storage class) is left out with a warning, and stays in
    // the file untouched until the game writes that key again; the rest of the store is kept.
    // Only SQLite failing to read the table counts as a damaged file.
    OpenFailure Load(std::map<std::string, Value>& values, std::string& why, const std::string& path) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
        std::size_t unreadable = 0;
        std::string firstUnreadable;
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
            const unsigned char* keyText = sqlite3_column_text(stmt, 0);
            std::string key(
                reinterpret_cast<const char*>(keyText ? keyText : reinterpret_cast<const unsigned char*>("")),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            std::string problem;
            if (std::optional<Value> value = ReadValue(stmt, problem)) {
                values[key] = std::move(*value);
                continue;
            }
            if (++unreadable == 1) firstUnreadable = problem + " under key " + Quoted(key);
        }
        OpenFailure failure = OpenFailure::None;
        if (rc != SQLITE_DONE) {
            why = Error();
            failure = Classify(rc == SQLITE_OK ? SQLITE_ERROR : rc);
            if (failure == OpenFailure::None) failure = OpenFailure::Damaged;
        }
        sqlite3_finalize(stmt);
        if (failure != OpenFailure::None) {
            values.clear();
            return failure;
        }
        if (unreadable > 0)
            Log::Warning("preferences: " + std::to_string(unreadable) + " entr" +
                         (unreadable == 1 ? "y" : "ies") + " of " + path + " cannot be read and " +
                         (unreadable == 1 ? "is" : "are") + " left out (the first: " + firstUnreadable +
                         "); every other value is kept");
        return OpenFailure::None;
    }

    // The value of the current row, or none with `problem` saying why it cannot be read.
    static std::optional<Value> ReadValue(sqlite3_stmt* stmt, std::string& problem) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
            problem = "a value kind that is not a number";
            return std::nullopt;
        }
        const sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
        const int type = sqlite3_column_type(stmt, 2);
        switch (kind) {
            case kInt: {
                if (type != SQLITE_INTEGER) {
                    problem = "an integer that is not stored as one";
                    return std::nullopt;
                }
                const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                    problem = "an integer out of range (" + std::to_string(v) + ")";
                    return std::nullopt;
                }
                return Value(static_cast<int>(v));
            }
            case kFloat:
                // SQLite stores NaN as NULL.
                if (type == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
                if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
                    problem = "a float that is not stored as a number";
                    return std::nullopt;
                }
                return Value(static_cast<float>(sqlite3_column_double(stmt, 2)));
            case kString: {
                if (type == SQLITE_NULL) return Value(std::string());
                const unsigned char* text = sqlite3_column_text(stmt, 2);
                const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2));
                return Value(text ? std::string(reinterpret_cast<const char*>(text), size) : std::string());
            }
            default: problem = "an unknown value kind (" + std::to_string(kind) + ")"; return std::nullopt;
        }
    }

    // A key for a log line: quoted, cut short, control characters shown as '?'.
    static std::string Quoted(const std::string& key) {
        constexpr std::size_t kLongest = 64;
        std::string shown = key.substr(0, kLongest);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        return "\"" + shown + (key.size() > kLongest ? "...\"" : "\"");
    }

    bool Write(bool clearAll, const std::map<std::string, std::optional<Value>>& changes, std::string& why) {
        int rc = Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && clearAll) rc = Exec("DELETE FROM prefs");
        for (auto it = changes.begin(); rc == SQLITE_OK && it != changes.end(); ++it) {
            const auto& [key, value] = *it;
            sqlite3_stmt* stmt = value ? upsert : erase;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            rc = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (rc == SQLITE_OK && value) rc = Bind(stmt, *value);
            if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            sqlite3_reset(stmt);
        }
        if (rc == SQLITE_OK) rc = Exec("COMMIT");
        if (rc == SQLITE_OK) return true;
        why = Error();
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        return false;
    }

    static int Bind(sqlite3_stmt* stmt, const Value& value) {
        if (const int* i = std::get_if<int>(&value)) {
            int rc = sqlite3_bind_int(stmt, 2, kInt);
            return rc == SQLITE_OK ? sqlite3_bind_int64(stmt, 3, *i) : rc;
        }
        if (const float* f = std::get_if<float>(&value)) {
            int rc = sqlite3_bind_int(stmt, 2, kFloat);
            return rc == SQLITE_OK ? sqlite3_bind_double(stmt, 3, static_cast<double>(*f)) : rc;
        }
        const std::string& s = std::get<std::string>(value);
        int rc = sqlite3_bind_int(stmt, 2, kString);
        return rc == SQLITE_OK
                   ? sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT)
                   : rc;
    }
};

Preferences::Preferences(std::string path) : path_(std::move(path)) { Open(); }

Preferences::~Preferences() {
    Save();
    Preferences* self = this;
    currentPrefs.compare_exchange_strong(self, nullptr);
}

void Preferences::Open() {
    std::lock_guard dbLock(dbMutex_);
    std::lock_guard lock(mutex_);
    fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) Paths::EnsureDir(parent.string());

    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = std::make_unique<Db>();
        std::string why;
        OpenFailure failure = db->Open(path_, values_, why);
        if (failure == OpenFailure::None) {
            db_ = std::move(db);
            return;
        }
        db.reset();  // closed before the file is moved
        if (failure == OpenFailure::Damaged && attempt == 0) {
            std::string aside = MoveAside(path_);
            if (aside.empty()) break;
            Log::Error("preferences: store " + path_ + " is damaged (" + why + "); moved aside to " + aside +
                       ", starting with empty preferences");
            continue;
        }
        Log::Error("preferences: cannot open store " + path_ + " (" + why +
                   "); keeping preferences in memory only");
        break;
    }
    values_.clear();
}

bool Preferences::IsPersistent() const {
    std::lock_guard lock(dbMutex_);
    return db_ != nullptr;
}

template <typename T>
T Preferences::Get(const std::string& key, const T& defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
}

void Preferences::Set(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    dirty_[key] = std::move(value);
}

int Preferences::IntValue(const std::string& key, int defaultValue) const {
    return Get<int>(key, defaultValue);
}
float Preferences::FloatValue(const std::string& key, float defaultValue) const {
    return Get<float>(key, defaultValue);
}
std::string Preferences::TextValue(const std::string& key, const std::string& defaultValue) const {
    return Get<std::string>(key, defaultValue);
}

void Preferences::StoreInt(const std::string& key, int value) { Set(key, value); }
void Preferences::StoreFloat(const std::string& key, float value) { Set(key, value); }
void Preferences::StoreText(const std::string& key, const std::string& value) { Set(key, value); }

bool Preferences::HasEntry(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

void Preferences::RemoveEntry(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0 && !dirty_.count(key)) return;
    dirty_[key] = std::nullopt;
}

void Preferences::RemoveAllEntries() {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
}

bool Preferences::Save() {
    // dbMutex_ for the whole save keeps saves in order; mutex_ only while taking the changes,
    // so readers and writers on other threads do not wait for the disk.
    std::lock_guard dbLock(dbMutex_);
    bool clearAll = false;
    std::map<std::string, std::optional<Value>> changes;
    {
        std::lock_guard lock(mutex_);
        clearAll = clearAll_;
        changes.swap(dirty_);
        clearAll_ = false;
    }
    std::string why = "the store could not be opened";
    if (db_ && !clearAll && changes.empty()) return true;
    if (db_ && db_->Write(clearAll, changes, why)) return true;

    Log::Error("preferences: save to " + path_ + " failed (" + why + "); changes kept for the next save");
    std::lock_guard lock(mutex_);
    if (clearAll_) return false;  // a RemoveAllEntries since then supersedes the failed changes
    for (auto& [key, value] : changes) dirty_.try_emplace(key, std::move(value));  // newer changes win
    clearAll_ = clearAll;
    return false;
}

Preferences* Preferences::Current() { return currentPrefs.load(); }
void Preferences::SetCurrent(Preferences* prefs) { currentPrefs.store(prefs); }

}  // namespace engine

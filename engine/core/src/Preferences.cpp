#include "engine/Preferences.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fstream>
#include <iterator>

#include "engine/DateStamp.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

std::atomic<Preferences*> currentPrefs{nullptr};

std::mutex commitHookMutex;
std::function<void(const std::string&)> commitHook;

void RunCommitHook(const std::string& path) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(commitHookMutex);
        hook = commitHook;
    }
    if (hook) hook(path);
}

// How each value is tagged in the table's `kind` column.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr int kSchemaVersion = 1;

// Why opening failed: a damaged, empty or foreign file is moved aside; any other failure leaves
// the file alone (it may be fine and merely locked or unreadable right now).
enum class OpenFailure { None, Damaged, Empty, Foreign, Unavailable };

bool MovedAside(OpenFailure f) {
    return f == OpenFailure::Damaged || f == OpenFailure::Empty || f == OpenFailure::Foreign;
}

// How a log line names a file that cannot be used.
std::string Describe(OpenFailure f, const std::string& why) {
    switch (f) {
        case OpenFailure::Empty: return "is empty (" + why + ")";
        case OpenFailure::Foreign: return "is another program's SQLite file (" + why + ")";
        default: return "is damaged (" + why + ")";
    }
}

// The last good copy put in place of the store; false when there is none to use.
bool PutCopyInPlace(const std::string& copy, const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec) || fs::file_size(copy, ec) == 0 || ec) return false;
    std::ifstream in(copy, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    std::string error;
    if (bytes.empty() || !WriteFileAtomically(path, bytes, error)) {
        if (!error.empty()) Log::Warning("preferences: cannot put the last good copy in place: " + error);
        return false;
    }
    return true;
}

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
    OpenFailure Open(const std::string& path, bool hadBytes, std::map<std::string, Value>& values,
                     std::string& why) {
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
        if (OpenFailure f = CheckSchema(hadBytes, why); f != OpenFailure::None) return f;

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

    // A file of someone else's making may hold a "prefs" table of another shape, or only tables of
    // its own. A file with no table at all is a new one, unless it held bytes before the open
    // (`hadBytes`): then what was in it is gone, and the file is named as empty.
    OpenFailure CheckSchema(bool hadBytes, std::string& why) {
        sqlite3_stmt* stmt = nullptr;
        bool exists = false;
        int rc =
            sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'prefs'", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) exists = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        if (!exists) {
            std::size_t tables = 0;
            std::string first;
            rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master", -1, &stmt, nullptr);
            for (rc = rc == SQLITE_OK ? sqlite3_step(stmt) : rc; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
                const unsigned char* name = sqlite3_column_text(stmt, 0);
                if (tables++ == 0) first = Quoted(name ? reinterpret_cast<const char*>(name) : "");
            }
            sqlite3_finalize(stmt);
            if (tables == 0) {
                if (!hadBytes) return OpenFailure::None;
                why = "an SQLite file with no tables";
                return OpenFailure::Empty;
            }
            why = std::to_string(tables) + " entr" + (tables == 1 ? "y" : "ies") + " of its own, the first " +
                  first + ", and no preference table";
            return OpenFailure::Foreign;
        }
        rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK) return OpenFailure::None;
        why = "unexpected table layout: " + Error();
        return OpenFailure::Damaged;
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
    WaitForLastGoodCopy();
    Save();
    Preferences* self = this;
    currentPrefs.compare_exchange_strong(self, nullptr);
}

void Preferences::Open() {
    std::lock_guard dbLock(dbMutex_);
    std::lock_guard lock(mutex_);
    fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) Paths::EnsureDir(parent.string());
    const std::string copy = LastGoodPath(path_);

    // At most three files are tried: the store, the last good copy put in its place, a fresh one.
    bool fromCopy = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string why;
        std::error_code ec;
        OpenFailure failure = OpenFailure::None;
        auto db = std::make_unique<Db>();
        // A file of no bytes opens as a new store: it is named here, before SQLite writes to it.
        const bool regular = fs::is_regular_file(path_, ec);
        const std::uintmax_t size = regular ? fs::file_size(path_, ec) : 0;
        if (regular && !ec && size == 0) {
            why = "a file of 0 bytes";
            failure = OpenFailure::Empty;
        } else {
            failure = db->Open(path_, regular && size > 0, values_, why);
        }
        if (failure == OpenFailure::None) {
            db_ = std::move(db);
            StartLastGoodCopy();
            return;
        }
        db.reset();  // closed before the file is moved
        values_.clear();
        if (MovedAside(failure) && attempt < 2) {
            std::string aside = MoveAside(path_);
            if (aside.empty()) break;
            const std::string what =
                "preferences: " + std::string(fromCopy ? "the last good copy of " : "store ") + path_ + " " +
                Describe(failure, why) + "; moved aside to " + aside;
            if (!fromCopy && PutCopyInPlace(copy, path_)) {
                Log::Warning(what + ", starting from the last good copy " + copy);
                fromCopy = true;
                continue;
            }
            Log::Error(what + ", starting with empty preferences");
            fromCopy = true;  // no copy (or a bad one): the next file is a fresh one
            continue;
        }
        Log::Error("preferences: cannot open store " + path_ + " (" + why +
                   "); keeping preferences in memory only");
        break;
    }
    values_.clear();
}

void Preferences::StartLastGoodCopy() {
    // Under dbMutex_ (from Open). The copy is read through the open connection under dbMutex_, so it
    // is always a committed state; only the file write happens outside the lock.
    try {
        lastGoodCopy_ = std::thread([this] { WriteLastGoodCopy(); });
    } catch (const std::system_error& e) {
        Log::Warning("preferences: no last good copy of " + path_ + " this time: " + e.what());
    }
}

void Preferences::WriteLastGoodCopy() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "prefs-copy");
#endif
    std::string bytes;
    {
        std::lock_guard dbLock(dbMutex_);
        if (!db_) return;
        sqlite3* memory = nullptr;
        if (sqlite3_open(":memory:", &memory) == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(memory, "main", db_->db, "main");
            int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(memory);
            if (backup) sqlite3_backup_finish(backup);
            sqlite3_int64 size = 0;
            unsigned char* image = rc == SQLITE_DONE ? sqlite3_serialize(memory, "main", &size, 0) : nullptr;
            if (image && size > 0)
                bytes.assign(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
            sqlite3_free(image);
            if (!image) Log::Warning("preferences: cannot copy " + path_ + ": " + sqlite3_errmsg(memory));
        }
        sqlite3_close(memory);
    }
    std::string error;
    if (!bytes.empty() && !WriteFileAtomically(LastGoodPath(path_), bytes, error))
        Log::Warning("preferences: cannot keep a last good copy of " + path_ + ": " + error);
}

void Preferences::WaitForLastGoodCopy() {
    if (lastGoodCopy_.joinable()) lastGoodCopy_.join();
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

void Preferences::Set(const std::string& key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    if (BatchState* batch = OwnBatch()) {
        NoteBefore(*batch, key);
        if (value)
            values_[key] = *value;
        else
            values_.erase(key);
        batch->held[key] = std::move(value);
        return;
    }
    if (value) {
        values_[key] = *value;
        dirty_[key] = std::move(value);
        return;
    }
    if (values_.erase(key) == 0 && !dirty_.count(key)) return;
    dirty_[key] = std::nullopt;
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

void Preferences::StoreInt(const std::string& key, int value) { Set(key, Value(value)); }
void Preferences::StoreFloat(const std::string& key, float value) { Set(key, Value(value)); }
void Preferences::StoreText(const std::string& key, const std::string& value) { Set(key, Value(value)); }

bool Preferences::HasEntry(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

void Preferences::RemoveEntry(const std::string& key) { Set(key, std::nullopt); }

void Preferences::RemoveAllEntries() {
    std::lock_guard lock(mutex_);
    if (BatchState* batch = OwnBatch()) {
        BatchLevel& level = batch->levels.back();
        if (!level.snapshot) level.snapshot = values_;
        values_.clear();
        batch->held.clear();
        batch->clearAll = true;
        return;
    }
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
}

bool Preferences::Save() {
    {
        std::lock_guard lock(mutex_);
        if (OwnBatch()) return true;  // the batch's end commits
    }
    return SaveNow();
}

bool Preferences::SaveNow() {
    std::vector<std::function<void()>> actions;
    bool saved = false;
    {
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
            actions.swap(afterNextSave_);  // what waits for exactly these changes
        }
        std::string why = "the store could not be opened";
        if (db_ && !clearAll && changes.empty()) {
            saved = true;
        } else if (db_ && db_->Write(clearAll, changes, why)) {
            saved = true;
            RunCommitHook(path_);
        } else {
            Log::Error("preferences: save to " + path_ + " failed (" + why +
                       "); changes kept for the next save");
            std::lock_guard lock(mutex_);
            if (!clearAll_) {  // a RemoveAllEntries since then supersedes the failed changes
                for (auto& [key, value] : changes) dirty_.try_emplace(key, std::move(value));  // newer win
                clearAll_ = clearAll;
            }
            // A store in memory only commits nothing ever: nothing is gained by holding them back.
            if (db_) {
                actions.insert(actions.end(), std::make_move_iterator(afterNextSave_.begin()),
                               std::make_move_iterator(afterNextSave_.end()));
                afterNextSave_ = std::move(actions);
                actions.clear();
            }
        }
    }
    RunAfterActions(actions);  // outside the locks: an action may write and save again
    return saved;
}

void Preferences::RunAfterActions(std::vector<std::function<void()>>& actions) {
    for (auto& action : actions)
        if (action) action();
    actions.clear();
}

// ---------------------------------------------------------------- batches

Preferences::BatchState* Preferences::OwnBatch() {
    auto it = batches_.find(std::this_thread::get_id());
    return it == batches_.end() ? nullptr : &it->second;
}

void Preferences::NoteBefore(BatchState& batch, const std::string& key) {
    BatchLevel& level = batch.levels.back();
    if (level.snapshot || level.before.count(key)) return;  // the first value is known already
    auto it = values_.find(key);
    level.before.emplace(key, it == values_.end() ? std::nullopt : std::optional<Value>(it->second));
}

void Preferences::OpenBatch() {
    std::lock_guard lock(mutex_);
    BatchState& batch = batches_[std::this_thread::get_id()];
    BatchLevel level;
    level.heldBefore = batch.held;
    level.clearBefore = batch.clearAll;
    level.afterBefore = batch.after.size();
    batch.levels.push_back(std::move(level));
}

void Preferences::CloseBatch(bool rollBack) {
    {
        std::lock_guard lock(mutex_);
        auto it = batches_.find(std::this_thread::get_id());
        if (it == batches_.end() || it->second.levels.empty()) return;
        BatchState& batch = it->second;
        BatchLevel level = std::move(batch.levels.back());
        batch.levels.pop_back();
        if (rollBack) {
            if (level.snapshot) values_ = std::move(*level.snapshot);
            for (auto& [key, value] : level.before) {
                if (value)
                    values_[key] = std::move(*value);
                else
                    values_.erase(key);
            }
            batch.held = std::move(level.heldBefore);
            batch.clearAll = level.clearBefore;
            batch.after.resize(level.afterBefore);
        } else if (!batch.levels.empty()) {
            // Joined: the enclosing level now answers for these writes too.
            BatchLevel& outer = batch.levels.back();
            if (!outer.snapshot) {
                for (auto& [key, value] : level.before) outer.before.try_emplace(key, std::move(value));
                if (level.snapshot) outer.snapshot = std::move(level.snapshot);
            }
        }
        if (!batch.levels.empty()) return;
        if (!rollBack) {
            if (batch.clearAll) {
                dirty_.clear();
                clearAll_ = true;
            }
            for (auto& [key, value] : batch.held) dirty_[key] = std::move(value);
            for (auto& action : batch.after) afterNextSave_.push_back(std::move(action));
        }
        const bool commit = !rollBack;
        batches_.erase(it);
        if (!commit) return;
    }
    SaveNow();
}

void Preferences::AfterCommit(std::function<void()> action) {
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        if (BatchState* batch = OwnBatch()) {
            batch->after.push_back(std::move(action));
            return;
        }
        waiting = clearAll_ || !dirty_.empty() || !afterNextSave_.empty();
        if (waiting) afterNextSave_.push_back(std::move(action));
    }
    if (waiting) {
        SaveNow();
        return;
    }
    if (action) action();
}

void Preferences::SetCommitHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(commitHookMutex);
    commitHook = std::move(hook);
}

Preferences::Batch::Batch(Preferences* prefs) : prefs_(prefs), uncaught_(std::uncaught_exceptions()) {
    if (prefs_) prefs_->OpenBatch();
}

Preferences::Batch::~Batch() {
    if (prefs_) prefs_->CloseBatch(std::uncaught_exceptions() > uncaught_);
}

Preferences* Preferences::Current() { return currentPrefs.load(); }
void Preferences::SetCurrent(Preferences* prefs) { currentPrefs.store(prefs); }

}  // namespace engine

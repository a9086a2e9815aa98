#include "platform/CloudDatabase.h"

#include <httplib.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/Settings.h"
#include "platform/UrlText.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

std::string Join(const CloudDatabase::Path& path) {
    std::string s;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) s += '/';
        s += CloudDatabase::EscapeSegment(path[i]);
    }
    return s;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& joined) {
    std::vector<std::string> segs;
    if (joined.empty()) return segs;
    std::size_t start = 0;
    for (;;) {
        auto slash = joined.find('/', start);
        segs.push_back(Unescape(joined.substr(start, slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segs;
}

// True when `inner` lies under `outer` (both joined forms); the root holds everything.
bool Under(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return !inner.empty();
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

// Writes `value` at `rel` inside `node`, turning leaves on the way into plain nodes.
void SetAt(Json& node, const std::vector<std::string>& rel, const Json& value) {
    Json* at = &node;
    for (auto& seg : rel) {
        if (!at->is_object()) *at = Json::object();
        at = &(*at)[seg];
    }
    *at = value;
}

// A node without leaves does not exist: drop empty objects (a null leaf removes the node).
void Prune(Json& node) {
    if (!node.is_object()) return;
    for (auto it = node.begin(); it != node.end();) {
        Prune(it.value());
        if (it.value().is_null() || (it.value().is_object() && it.value().empty()))
            it = node.erase(it);
        else
            ++it;
    }
}

std::string ReadText(const Json& node) {
    if (node.is_null() || (node.is_object() && node.empty())) return "null";
    return node.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---------------------------------------------------------------- SQLite helpers

struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    void Text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
    int Step() { return sqlite3_step(s); }
    std::string Col(int i) {
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
    }
    std::int64_t ColInt(int i) { return sqlite3_column_int64(s, i); }
};

sqlite3* OpenDb(const std::string& file, const char* schema, const char* what) {
    std::error_code ec;
    auto parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        engine::Log::Error(std::string(what) + ": cannot open " + file);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    char* err = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &err) != SQLITE_OK) {
        engine::Log::Error(std::string(what) + ": " + (err ? err : "schema failed"));
        sqlite3_free(err);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::string CloudDatabase::EscapeSegment(const std::string& name) { return PercentEscape(name, ":"); }

// ---------------------------------------------------------------- local tree

// One row per leaf: its joined path and its JSON value.
struct LocalDatabase::Db {
    sqlite3* db = nullptr;
    std::mutex mutex;
    ~Db() { sqlite3_close(db); }
};

LocalDatabase::LocalDatabase()
    : LocalDatabase((std::filesystem::path(engine::Paths::DataDir()) / "cloud_database.sqlite").string()) {}

LocalDatabase::LocalDatabase(std::string file) : db_(std::make_unique<Db>()) {
    db_->db = OpenDb(file, "CREATE TABLE IF NOT EXISTS leaves(path TEXT PRIMARY KEY, value TEXT NOT NULL);",
                     "LocalDatabase");
    usable_ = db_->db != nullptr;
}

LocalDatabase::~LocalDatabase() {
    std::lock_guard lock(threadsMutex_);
    for (auto& t : reads_)
        if (t.joinable()) t.join();
}

void LocalDatabase::SetValue(const Path& path, const std::string& jsonValue) {
    if (!usable_ || path.empty()) return;
    const std::string p = Join(path);
    std::lock_guard lock(db_->mutex);
    sqlite3* db = db_->db;
    Exec(db, "BEGIN IMMEDIATE;");
    {
        // The node and everything under it ('0' follows '/').
        Statement del(db, "DELETE FROM leaves WHERE path = ?1 OR (path >= ?2 AND path < ?3);");
        del.Text(1, p);
        del.Text(2, p + "/");
        del.Text(3, p + "0");
        del.Step();
    }
    for (std::size_t n = 1; n < path.size(); ++n) {  // a leaf on the way becomes a plain node
        Statement del(db, "DELETE FROM leaves WHERE path = ?1;");
        del.Text(1, Join(Path(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n))));
        del.Step();
    }
    if (jsonValue != "null") {
        Statement ins(db, "INSERT INTO leaves(path, value) VALUES(?1, ?2);");
        ins.Text(1, p);
        ins.Text(2, jsonValue);
        ins.Step();
    }
    if (!Exec(db, "COMMIT;")) {
        Exec(db, "ROLLBACK;");
        engine::Log::Error("LocalDatabase: a write could not be stored");
    }
}

std::string LocalDatabase::ReadNow(const Path& path) {
    if (!usable_) return "null";
    const std::string p = Join(path);
    Json node;
    std::lock_guard lock(db_->mutex);
    Statement q(db_->db, p.empty()
                             ? "SELECT path, value FROM leaves ORDER BY path;"
                             : "SELECT path, value FROM leaves WHERE path = ?1 OR (path >= ?2 AND path < ?3) "
                               "ORDER BY path;");
    if (!p.empty()) {
        q.Text(1, p);
        q.Text(2, p + "/");
        q.Text(3, p + "0");
    }
    while (q.Step() == SQLITE_ROW) {
        std::string rowPath = q.Col(0);
        Json value = Json::parse(q.Col(1), nullptr, false);
        if (value.is_discarded()) continue;
        std::vector<std::string> all = Split(rowPath);
        std::vector<std::string> rel(all.begin() + static_cast<std::ptrdiff_t>(path.size()), all.end());
        SetAt(node, rel, value);
    }
    return ReadText(node);
}

void LocalDatabase::ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) {
    std::lock_guard lock(threadsMutex_);
    reads_.emplace_back([this, path, done = std::move(done)] {
        DatabaseRead r;
        if (!usable_) {
            r.error = "the local database cannot be opened";
        } else {
            r.status = DatabaseRead::Status::Completed;
            r.hasSnapshot = true;
            r.json = ReadNow(path);
            r.exists = r.json != "null";
        }
        if (done) done(std::move(r));
    });
}

// ---------------------------------------------------------------- REST client

struct RestDatabase::Outbox {
    sqlite3* db = nullptr;
    ~Outbox() { sqlite3_close(db); }
    struct Row {
        std::int64_t id;
        std::string path;  // joined
        std::string value;
    };
    std::vector<Row> All() {
        std::vector<Row> rows;
        if (!db) return rows;
        Statement q(db, "SELECT id, path, value FROM outbox ORDER BY id;");
        while (q.Step() == SQLITE_ROW) rows.push_back({q.ColInt(0), q.Col(1), q.Col(2)});
        return rows;
    }
};

namespace {
RestDatabase::Options OptionsFromSettings() {
    RestDatabase::Options o;
    o.address = Settings::Get("firebase.database_url", "");
    o.outboxFile = (std::filesystem::path(engine::Paths::DataDir()) / "cloud_outbox.sqlite").string();
    return o;
}
}  // namespace

RestDatabase::RestDatabase() : RestDatabase(OptionsFromSettings()) {}

RestDatabase::RestDatabase(Options options)
    : options_(std::move(options)), outbox_(std::make_unique<Outbox>()) {
    while (!options_.address.empty() && options_.address.back() == '/') options_.address.pop_back();
    outbox_->db =
        OpenDb(options_.outboxFile,
               "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, "
               "value TEXT NOT NULL);",
               "RestDatabase outbox");
    if (outbox_->db) Exec(outbox_->db, "PRAGMA synchronous=FULL;");
    sender_ = std::thread([this] { SenderLoop(); });
}

RestDatabase::~RestDatabase() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (sender_.joinable()) sender_.join();
    std::lock_guard lock(threadsMutex_);
    for (auto& t : reads_)
        if (t.joinable()) t.join();
}

void RestDatabase::SetPersistenceEnabled(bool) {
    // The outbox is on disk from the first write: nothing made offline is lost on a kill.
}

std::string RestDatabase::Url(const Path& path) const { return "/" + Join(path) + ".json"; }

void RestDatabase::SetValue(const Path& path, const std::string& jsonValue) {
    if (path.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (!outbox_->db) return;
        Statement ins(outbox_->db, "INSERT INTO outbox(path, value) VALUES(?1, ?2);");
        ins.Text(1, Join(path));
        ins.Text(2, jsonValue);
        if (ins.Step() != SQLITE_DONE) engine::Log::Error("RestDatabase: a write could not enter the outbox");
        kick_ = true;
    }
    wake_.notify_all();
}

std::size_t RestDatabase::PendingWrites() const {
    std::lock_guard lock(mutex_);
    return outbox_->All().size();
}

void RestDatabase::RetryNow() {
    {
        std::lock_guard lock(mutex_);
        kick_ = true;
    }
    wake_.notify_all();
}

bool RestDatabase::WaitUntilSent(int timeoutMs) {
    RetryNow();
    std::unique_lock lock(mutex_);
    return sent_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return outbox_->All().empty(); });
}

void RestDatabase::SenderLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        const bool pending = !outbox_->All().empty();
        if (!pending) {
            sent_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || kick_; });
            kick_ = false;
            continue;
        }
        kick_ = false;
        lock.unlock();
        const bool ok = DeliverPending();
        lock.lock();
        if (ok) continue;
        wake_.wait_for(lock, std::chrono::seconds(options_.retrySeconds),
                       [this] { return stopping_ || kick_; });
        kick_ = false;
    }
}

// Sends what the outbox holds. Writes to different places go as one PATCH of the root (the REST
// protocol's multi-place update); when one place lies under another the writes go one PUT at a time,
// in order. Rows leave the outbox only once the server has taken them.
bool RestDatabase::DeliverPending() {
    std::vector<Outbox::Row> rows;
    {
        std::lock_guard lock(mutex_);
        rows = outbox_->All();
    }
    if (rows.empty() || options_.address.empty()) return rows.empty();

    httplib::Client client(options_.address);
    client.set_connection_timeout(options_.timeoutSeconds, 0);
    client.set_read_timeout(options_.timeoutSeconds, 0);
    client.set_write_timeout(options_.timeoutSeconds, 0);

    std::map<std::string, std::string> latest;  // path -> the last value written there
    for (auto& r : rows) latest[r.path] = r.value;
    bool nested = false;
    for (auto& [p, v] : latest)
        for (auto& seg : Split(p))
            if (seg.find('/') != std::string::npos) nested = true;  // not expressible as a PATCH key
    for (auto it = latest.begin(); it != latest.end() && !nested; ++it) {
        auto next = std::next(it);
        if (next != latest.end() && Under(next->first, it->first)) nested = true;
    }
    auto remove = [this](std::int64_t upTo) {
        std::lock_guard lock(mutex_);
        Statement del(outbox_->db, "DELETE FROM outbox WHERE id <= ?1;");
        del.Int(1, upTo);
        del.Step();
    };
    auto good = [](const httplib::Result& res) { return res && res->status >= 200 && res->status < 300; };

    if (!nested) {
        Json body = Json::object();
        for (auto& [p, v] : latest) {
            Json value = Json::parse(v, nullptr, false);
            if (value.is_discarded()) value = nullptr;
            std::string key;
            for (auto& seg : Split(p)) key += (key.empty() ? "" : "/") + seg;
            body[key] = value;
        }
        auto res = client.Patch("/.json", body.dump(), "application/json");
        if (!good(res)) return false;
        remove(rows.back().id);
        return true;
    }
    for (auto& r : rows) {
        auto res = client.Put("/" + r.path + ".json", r.value, "application/json");
        if (!good(res)) return false;
        remove(r.id);
    }
    return true;
}

void RestDatabase::ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) {
    std::lock_guard lock(threadsMutex_);
    reads_.emplace_back([this, path, done = std::move(done)] {
        DatabaseRead r;
        httplib::Client client(options_.address);
        client.set_connection_timeout(options_.timeoutSeconds, 0);
        client.set_read_timeout(options_.timeoutSeconds, 0);
        auto res = client.Get(Url(path));
        if (!res) {
            r.error = "the database cannot be reached: " + httplib::to_string(res.error());
        } else if (res->status != 200) {
            r.error = "the database answered " + std::to_string(res->status);
        } else {
            Json node = Json::parse(res->body, nullptr, false);
            if (node.is_discarded()) {
                r.error = "the database's answer is not JSON";
            } else {
                // Writes still waiting in the outbox show in the read, newest last.
                const std::string p = Join(path);
                std::vector<Outbox::Row> rows;
                {
                    std::lock_guard l(mutex_);
                    rows = outbox_->All();
                }
                for (auto& row : rows) {
                    Json value = Json::parse(row.value, nullptr, false);
                    if (value.is_discarded()) continue;
                    if (row.path == p) {
                        node = value;
                    } else if (Under(row.path, p)) {
                        std::vector<std::string> all = Split(row.path);
                        SetAt(node,
                              std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(path.size()),
                                                       all.end()),
                              value);
                    } else if (Under(p, row.path)) {
                        node = nullptr;  // a leaf now stands where an ancestor of this node was
                    }
                }
                Prune(node);
                r.status = DatabaseRead::Status::Completed;
                r.hasSnapshot = true;
                r.json = ReadText(node);
                r.exists = r.json != "null";
            }
        }
        if (done) done(std::move(r));
    });
}

// ---------------------------------------------------------------- the process-wide client

namespace {
std::mutex dbMutex;
CloudDatabase* currentDb = nullptr;
std::unique_ptr<CloudDatabase> builtInDb;
}  // namespace

CloudDatabase& CloudDatabase::Current() {
    std::lock_guard lock(dbMutex);
    if (currentDb) return *currentDb;
    if (!builtInDb) {
        if (Settings::Get("firebase.database_url", "").empty())
            builtInDb = std::make_unique<LocalDatabase>();
        else
            builtInDb = std::make_unique<RestDatabase>();
    }
    return *builtInDb;
}

void CloudDatabase::SetCurrent(CloudDatabase* database) {
    std::lock_guard lock(dbMutex);
    currentDb = database;
}

}  // namespace platform

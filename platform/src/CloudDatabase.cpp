/*
 * Stores and reads JSON values by path, in a local SQLite file or on a REST server behind an
 * outbox on disk. In the server client, SetValue only adds a row and wakes the sender thread,
 * which removes rows once the server has taken them. ReadOnce fetches on a thread of its own and
 * lays unsent and just-sent rows over the answer, so that a reader sees earlier writes. The
 * outbox, flags and read counters share mutex_, which is released during requests. ShutDown ends
 * the built-in client, after which Current() gives one that stores nothing.
 */
#include "platform/CloudDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/Accounts.h"
#include "platform/BoundedJson.h"
#include "platform/Network.h"
#include "platform/Settings.h"
#include "platform/UrlText.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Names in one path. With the values' own nesting bound this keeps every tree the clients build
// shallow enough to walk, dump and prune recursively.
constexpr std::size_t kMaxPathNames = 32;
constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// 16 MiB (16777216 bytes) and 64 levels for one stored value.
JsonBounds ValueBounds() { return JsonBounds{std::size_t{16} << 20, 64}; }

// Builds the form in which paths are stored and compared. Names are escaped first, so a slash in
// the result is always a separator: {"a b", "c/d"} becomes "a%20b/c%2Fd". The root is the empty
// text.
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
        // Only a full escape of two hex digits is decoded: "%2F" becomes a slash, while "%2" or
        // "%zz" is kept as it stands.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The reverse of Join. It cuts at slashes before decoding, so "a/b%2Fc" gives the two names "a"
// and "b/c". The empty text gives no names, which is the root.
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
    // The separator is tested too, because a common beginning is not enough: "a/b" lies under "a",
    // "ab" does not. A path is not under itself.
    if (outer.empty()) return !inner.empty();
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

// Writes `value` at `rel` inside `node`, turning leaves on the way into plain nodes (no recursion).
void SetAt(Json& node, const std::vector<std::string>& rel, const Json& value) {
    Json* at = &node;
    for (auto& seg : rel) {
        // Replaces whatever is not an object, including the null of a fresh node, since a name
        // cannot be added to it otherwise. With an empty `rel` the loop does not run and the whole
        // node is replaced.
        if (!at->is_object()) *at = Json::object();
        at = &(*at)[seg];
    }
    *at = value;
}

// A node without leaves does not exist: drop empty objects (a null leaf removes the node). Every tree
// pruned here was read within the nesting bound and grown by paths of at most kMaxPathNames names.
void Prune(Json& node) {
    if (!node.is_object()) return;
    for (auto it = node.begin(); it != node.end();) {
        // Children come first, so a parent emptied by this step is dropped in the same pass:
        // {"a":{"b":null}} ends as {}. Arrays are left untouched.
        Prune(it.value());
        if (it.value().is_null() || (it.value().is_object() && it.value().empty()))
            it = node.erase(it);
        else
            ++it;
    }
}

// A missing node and an empty object both read as "null", the text that callers test to learn
// whether a node exists. Bytes that are not UTF-8 are replaced instead of making dump throw.
std::string ReadText(const Json& node) {
    if (node.is_null() || (node.is_object() && node.empty())) return "null";
    return node.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---------------------------------------------------------------- SQLite helpers

struct Statement {
    // Owns one prepared statement and finalises it at the end of its scope. When preparing fails
    // the pointer stays null, SQLite answers Step with an error code, and loops waiting for a row
    // do not run.
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    void Text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries such as p
        // + "/", which are gone before Step runs. Parameters count from 1, the columns below from
        // 0.
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
    int Step() { return sqlite3_step(s); }
    std::string Col(int i) {
        // The text is fetched before its length, since the fetch may convert the value and so
        // change the byte count. A NULL column reads as an empty text.
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
    }
    std::int64_t ColInt(int i) { return sqlite3_column_int64(s, i); }
};

// The names of the tables in the file other than `own` (another program's file, or a damaged one).
std::vector<std::string> OtherTables(sqlite3* db, const char* own) {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_master WHERE type='table' AND name<>?1 AND name NOT LIKE 'sqlite_%'",
            -1, &st, nullptr) != SQLITE_OK)
        return names;
    sqlite3_bind_text(st, 1, own, -1, SQLITE_STATIC);
    // Stops at eight names, enough for a warning. SQLite's own tables, such as the sequence table
    // that AUTOINCREMENT creates, are already left out by the query.
    while (sqlite3_step(st) == SQLITE_ROW && names.size() < 8)
        if (const unsigned char* n = sqlite3_column_text(st, 0))
            names.emplace_back(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    return names;
}

// Opens or creates the file and makes sure that the table exists. The caller owns the returned
// handle and closes it; null means that the failure has been logged and nothing is left open.
sqlite3* OpenDb(const std::string& file, const char* schema, const char* what, const char* table) {
    std::error_code ec;
    auto parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        engine::Log::Error(std::string(what) + ": cannot open " + file);
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return nullptr;
    }
    // A lock held by another connection is waited for up to two seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db, 2000);
    if (const auto others = OtherTables(db, table); !others.empty()) {
        std::string list;
        for (const std::string& n : others) list += (list.empty() ? "" : ", ") + n;
        engine::Log::Warning(std::string(what) + ": " + file + " holds tables that are not ours (" + list +
                             "); only the table \"" + table + "\" is used");
    }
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
    // Closing a null handle does nothing, so a database that did not open needs no special case.
    ~Db() { sqlite3_close(db); }
};

LocalDatabase::LocalDatabase()
    : LocalDatabase((std::filesystem::path(engine::Paths::DataDir()) / "cloud_database.sqlite").string()) {}

LocalDatabase::LocalDatabase(std::string file) : db_(std::make_unique<Db>()), file_(file) {
    db_->db = OpenDb(file, "CREATE TABLE IF NOT EXISTS leaves(path TEXT PRIMARY KEY, value TEXT NOT NULL);",
                     "LocalDatabase", "leaves");
    usable_ = db_->db != nullptr;
}

LocalDatabase::~LocalDatabase() {
    // Reads use `this`, so their threads have to end before the members go.
    std::lock_guard lock(threadsMutex_);
    for (auto& t : reads_)
        if (t.joinable()) t.join();
}

bool LocalDatabase::SetValue(const Path& path, const std::string& jsonValue) {
    // The root itself cannot be written, only places below it.
    if (!usable_ || path.empty() || path.size() > kMaxPathNames) return false;
    const std::string p = Join(path);
    std::lock_guard lock(db_->mutex);
    sqlite3* db = db_->db;
    // The deletes and the insert form one transaction, so a reader of the file sees the old node
    // or the new one, not a gap between them.
    Exec(db, "BEGIN IMMEDIATE;");
    {
        // The node and everything under it ('0' follows '/').
        Statement del(db, "DELETE FROM leaves WHERE path = ?1 OR (path >= ?2 AND path < ?3);");
        // For "a" this covers "a" itself and the range from "a/" up to but not including "a0".
        // Neighbours such as "ab" or "a-b" fall outside it.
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
    // Writing null is a deletion: the old rows are gone and none takes their place.
    if (jsonValue != "null") {
        Statement ins(db, "INSERT INTO leaves(path, value) VALUES(?1, ?2);");
        ins.Text(1, p);
        ins.Text(2, jsonValue);
        ins.Step();
    }
    if (!Exec(db, "COMMIT;")) {
        Exec(db, "ROLLBACK;");
        engine::Log::Error("LocalDatabase: a write could not be stored");
        return false;
    }
    return true;
}

// Rebuilds the node from its rows. The order by path puts a place before those below it, so an
// upper row cannot overwrite a lower one. Rows that break a bound or do not parse are skipped and
// counted, and the rest is still returned.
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
    int skipped = 0;
    std::string firstWhy;
    auto skip = [&](std::string why) {
        if (skipped++ == 0) firstWhy = std::move(why);
    };
    while (q.Step() == SQLITE_ROW) {
        const std::string rowPath = q.Col(0);
        // Slashes are one fewer than names: 32 names have 31 slashes and pass, 32 slashes mean 33
        // names and are refused.
        if (static_cast<std::size_t>(std::count(rowPath.begin(), rowPath.end(), '/')) >= kMaxPathNames) {
            skip("a path of more than " + std::to_string(kMaxPathNames) + " names");
            continue;
        }
        Json value;
        std::string why;
        if (!ReadJson(q.Col(1), value, why, ValueBounds())) {
            skip("a value " + why);
            continue;
        }
        std::vector<std::string> all = Split(rowPath);
        if (all.size() < path.size()) continue;
        // The names below the place asked for. Reading "a" with a row "a/b/c" leaves {"b", "c"};
        // the row of "a" itself leaves none and becomes the node.
        std::vector<std::string> rel(all.begin() + static_cast<std::ptrdiff_t>(path.size()), all.end());
        SetAt(node, rel, value);
    }
    if (skipped > 0)
        engine::Log::Warning("LocalDatabase: " + std::to_string(skipped) + " entries of " + file_ +
                             " are left out of a read (" + firstWhy + ")");
    return ReadText(node);
}

// Reads on a new thread and calls `done` there. A SetValue that returned before this call is part
// of the result, since it commits before returning. An unusable file gives an error without a
// snapshot, which differs from a node that does not exist.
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
        int refusals;
    };
    // Rows come as copies in the order they were written, so the sender can work on them without
    // the lock. Like the other calls here, it is made with the client's mutex_ held once the
    // sender runs.
    std::vector<Row> All() {
        std::vector<Row> rows;
        if (!db) return rows;
        Statement q(db, "SELECT id, path, value, refusals FROM outbox ORDER BY id;");
        while (q.Step() == SQLITE_ROW)
            rows.push_back({q.ColInt(0), q.Col(1), q.Col(2), static_cast<int>(q.ColInt(3))});
        return rows;
    }
    void Remove(std::int64_t id) {
        Statement del(db, "DELETE FROM outbox WHERE id = ?1;");
        del.Int(1, id);
        del.Step();
    }
    // Counts one refusal on disk, so the count goes on after a restart.
    void Refused(std::int64_t id) {
        Statement up(db, "UPDATE outbox SET refusals = refusals + 1 WHERE id = ?1;");
        up.Int(1, id);
        up.Step();
    }
};

// The clients of the requests in flight, so that a quit can cut them off.
struct RestDatabase::Requests {
    std::mutex mutex;
    std::set<HttpStop*> active;
    // Atomic because requests look at it between pieces of data without taking the mutex.
    std::atomic<bool> stopped{false};
    bool Add(HttpStop* client) {
        std::lock_guard lock(mutex);
        // Add and StopAll share the mutex, so a request either is in the set when the stop comes
        // or is turned away here. None can slip in between and run on.
        if (stopped) return false;
        active.insert(client);
        return true;
    }
    void Remove(HttpStop* client) {
        // Waits while StopAll is calling Stop(), so the HttpStop, a local of the request, cannot
        // vanish under it.
        std::lock_guard lock(mutex);
        active.erase(client);
    }
    void StopAll() {
        std::lock_guard lock(mutex);
        stopped = true;
        for (auto* c : active) c->Stop();
    }
};

namespace {

RestDatabase::Options OptionsFromSettings() {
    RestDatabase::Options o;
    o.address = Settings::Get("firebase.database_url", "");
    o.outboxFile = (std::filesystem::path(engine::Paths::DataDir()) / "cloud_outbox.sqlite").string();
    o.authToken = CredentialStore::Current().Get("DATABASE_AUTH_TOKEN", "");
    return o;
}

// Answers that may change without the write changing. 503 or 429 leads to a later retry, while 401
// counts as a refusal of that write.
bool Transient(int status) { return status >= 500 || status == 408 || status == 429; }

struct Answer {
    bool reached = false;  // a status line arrived
    int status = 0;
    std::string body;
    std::string error;  // why nothing usable arrived (never holds the address)
};

}  // namespace

bool RestDatabase::UsableAddress(const std::string& address) {
    auto rest = [&](const char* scheme) -> std::optional<std::string> {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (address.compare(0, n, scheme) != 0) return std::nullopt;
        return address.substr(n);
    };
    auto hostPortOnly = [](const std::string& hp) {
        return !hp.empty() && hp.find_first_of("/?#@ ") == std::string::npos;
    };
    if (auto hp = rest("https://")) return hostPortOnly(*hp);
    if (auto hp = rest("http://")) {
        if (!hostPortOnly(*hp)) return false;
        return hp->substr(0, hp->rfind(':') == std::string::npos ? hp->size() : hp->rfind(':')) ==
               "127.0.0.1";
    }
    return false;
}

RestDatabase::RestDatabase() : RestDatabase(OptionsFromSettings()) {}

RestDatabase::RestDatabase(Options options)
    : options_(std::move(options)),
      outbox_(std::make_unique<Outbox>()),
      requests_(std::make_unique<Requests>()) {
    while (!options_.address.empty() && options_.address.back() == '/') options_.address.pop_back();
    // Trailing slashes are already gone, otherwise they would count as a path here. With the
    // address cleared, writes still enter the outbox and wait there.
    if (!options_.address.empty() && !UsableAddress(options_.address)) {
        engine::Log::Error(
            "RestDatabase: the database address is refused (https only, plain http only to 127.0.0.1); "
            "the cloud copy is off");
        options_.address.clear();
    }
    outbox_->db =
        OpenDb(options_.outboxFile,
               "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT "
               "NULL, value TEXT NOT NULL, refusals INTEGER NOT NULL DEFAULT 0);",
               "RestDatabase outbox", "outbox");
    if (outbox_->db) {
        // Each commit reaches the disk before SetValue returns, so an accepted write also outlives
        // a power cut.
        Exec(outbox_->db, "PRAGMA synchronous=FULL;");
        // An outbox from before refusals were counted gains the column (an error when it is there).
        Exec(outbox_->db, "ALTER TABLE outbox ADD COLUMN refusals INTEGER NOT NULL DEFAULT 0;");
    }
    // Started last, because the thread uses the outbox and the request set at once.
    sender_ = std::thread([this] { SenderLoop(); });
}

RestDatabase::~RestDatabase() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the sender cannot test the flag, miss the wake-up and then sleep.
        stopping_ = true;
    }
    // Cuts off running requests before the joins; otherwise the joins could last as long as a
    // network timeout. Writes not yet taken stay in the outbox file.
    requests_->StopAll();
    wake_.notify_all();
    sent_.notify_all();
    if (sender_.joinable()) sender_.join();
    std::lock_guard lock(threadsMutex_);
    for (auto& t : reads_)
        if (t.joinable()) t.join();
}

void RestDatabase::SetPersistenceEnabled(bool) {
    // The outbox is on disk from the first write: nothing made offline is lost on a kill.
}

void RestDatabase::SetAuthToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    options_.authToken = token;
}

// "users/7" becomes "/users/7.json" and the root becomes "/.json", with the token added when there
// is one. It takes mutex_ itself, so callers must not hold it. It is built anew for each request,
// so a changed token applies from the next one.
std::string RestDatabase::Target(const std::string& joinedPath) const {
    std::string target = "/" + joinedPath + ".json";
    std::lock_guard lock(mutex_);
    if (!options_.authToken.empty()) target += "?auth=" + PercentEscape(options_.authToken);
    return target;
}

namespace {

// One request with the answer's body bounded in size and its whole transfer in time.
Answer Exchange(const RestDatabase::Options& o, std::atomic<bool>& stopped,
                const std::function<bool(HttpStop*)>& track, const std::function<void(HttpStop*)>& untrack,
                const std::string& method, const std::string& target, const std::string& body) {
    Answer a;
    HttpRequest req;
    req.schemeHost = o.address;
    req.connectSeconds = o.connectSeconds;
    req.readSeconds = req.writeSeconds = o.timeoutSeconds;
    if (o.address.rfind("https://", 0) == 0) {
        std::error_code ec;
        // Without this bundle both fields stay empty and the choice of certificates is left to the
        // network layer.
        if (std::filesystem::is_regular_file(kSystemCaBundle, ec)) {
            req.caFile = kSystemCaBundle;
            req.caDir = "/etc/ssl/certs";
        }
    }
    HttpStop client;
    // Registered before anything is sent and removed after the exchange, so `client` is in the set
    // only while it is alive.
    if (!track(&client)) {
        a.error = "the client is stopping";
        return a;
    }
    // The read timeout starts again with each piece of data, so a slow trickle could go on without
    // end. This deadline covers the whole body and is tested whenever data arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    bool tooLarge = false, tooSlow = false;
    req.method = method;
    req.path = target;
    if (method != "GET") {
        req.body = body;
        req.contentType = "application/json";
    }
    req.onStatus = [&](int status) {
        a.status = status;
        return !stopped;
    };
    req.onData = [&](const char* data, std::size_t length) {
        if (stopped) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            tooSlow = true;
            return false;
        }
        // Tested before appending, so the body never grows past maxBytes.
        if (a.body.size() + length > o.maxBytes) {
            tooLarge = true;
            return false;
        }
        a.body.append(data, length);
        return true;
    };
    const HttpResponse res = HttpExchange(req, &client);
    untrack(&client);
    // A transfer ended by a callback also looks unanswered, so the reasons set here are tested
    // before the general ones. Only the last branch sets `reached`; a status alone does not make
    // the answer usable.
    if (tooLarge) {
        a.error = "the answer is larger than " + std::to_string(o.maxBytes) + " bytes";
    } else if (tooSlow) {
        a.error = "the answer took longer than " + std::to_string(o.timeoutSeconds) + " s";
    } else if (stopped) {
        a.error = "the request was cut off at quit";
    } else if (res.unusableAddress) {
        a.error = "the database address cannot be used";
    } else if (!res.answered) {
        a.error = "the database cannot be reached: " + res.error;
    } else {
        a.reached = true;
        a.status = res.status;
    }
    return a;
}

}  // namespace

// True means that the write is stored in the outbox, not that the server has it. The call does not
// wait for the network.
bool RestDatabase::SetValue(const Path& path, const std::string& jsonValue) {
    if (path.empty() || path.size() > kMaxPathNames) return false;
    {
        std::lock_guard lock(mutex_);
        if (!outbox_->db) return false;
        Statement ins(outbox_->db, "INSERT INTO outbox(path, value) VALUES(?1, ?2);");
        ins.Text(1, Join(path));
        ins.Text(2, jsonValue);
        if (ins.Step() != SQLITE_DONE) {
            engine::Log::Error("RestDatabase: a write could not enter the outbox");
            return false;
        }
        // Also ends a retry wait that is under way, so a new write brings the older ones out with
        // it.
        kick_ = true;
    }
    wake_.notify_all();
    return true;
}

std::size_t RestDatabase::PendingWrites() const {
    std::lock_guard lock(mutex_);
    // Counts held rows too, unlike WaitUntilSent, which leaves them out after the first round.
    return outbox_->All().size();
}

void RestDatabase::RetryNow() {
    {
        std::lock_guard lock(mutex_);
        kick_ = true;
    }
    wake_.notify_all();
}

namespace {
// Rows the sender still tries: held ones (refused again and again) only in the first round of a start.
bool Eligible(const RestDatabase::Options& o, int refusals, bool firstRound) {
    // With refusalsBeforeHold at 5, a row refused four times is still tried and one refused five
    // times is held.
    return firstRound || refusals < o.refusalsBeforeHold;
}
}  // namespace

bool RestDatabase::WaitUntilSent(int timeoutMs) {
    RetryNow();
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held. The sender signals when it finds no eligible row left;
    // false means that the time ran out first.
    return sent_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        for (auto& r : outbox_->All())
            if (Eligible(options_, r.refusals, firstRound_)) return false;
        return true;
    });
}

// Holds mutex_ except while delivering or waiting. Each turn first looks for eligible rows, sleeps
// when there are none, and otherwise delivers and backs off unless all went well.
void RestDatabase::SenderLoop() {
    std::unique_lock lock(mutex_);
    int failures = 0;
    for (;;) {
        if (stopping_) return;
        bool pending = false;
        for (auto& r : outbox_->All())
            if (Eligible(options_, r.refusals, firstRound_)) pending = true;
        if (!pending) {
            sent_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || kick_; });
            kick_ = false;
            continue;
        }
        // Cleared before the lock is released, so a write or RetryNow arriving during the delivery
        // sets it again and shortens the wait that follows a failure.
        kick_ = false;
        lock.unlock();
        const Delivery outcome = DeliverPending();
        lock.lock();
        if (outcome == Delivery::Done) {
            failures = 0;
            continue;
        }
        // Waits double while deliveries keep failing, up to five minutes.
        failures = std::min(failures + 1, 16);
        // With retrySeconds at 5 the waits are 5, 10, 20, 40, 80, 160 and then 300 seconds. The
        // cap on `failures` keeps the shift at 15 or less. Refusals lengthen the wait as well as
        // lost connections.
        const long long wait =
            std::min<long long>(static_cast<long long>(options_.retrySeconds) << (failures - 1), 300);
        wake_.wait_for(lock, std::chrono::seconds(wait), [this] { return stopping_ || kick_; });
        kick_ = false;
    }
}

// Sends what the outbox holds. Writes to different places go as one PATCH of the root (the REST
// protocol's multi-place update); when one place lies under another, or the server refuses the
// batch, the writes go one PUT at a time, in order, so that one refused write holds up no other.
// Rows leave the outbox only once the server has taken them (or a later write replaced them).
RestDatabase::Delivery RestDatabase::DeliverPending() {
    std::vector<Outbox::Row> rows;
    bool firstRound = false;
    {
        std::lock_guard lock(mutex_);
        rows = outbox_->All();
        // Copied before it is cleared: held rows are eligible in this round and no longer in later
        // ones.
        firstRound = firstRound_;
        firstRound_ = false;
        // A held write that a later one replaces (the same place or one above it) is not needed.
        std::vector<Outbox::Row> kept;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            bool replaced = false;
            // Only held rows are dropped, and an overlap in either direction counts. Were a held
            // "a" sent at a later start, after a newer "a/b" had been delivered, it would
            // overwrite the newer value.
            if (rows[i].refusals >= options_.refusalsBeforeHold)
                for (std::size_t j = i + 1; j < rows.size() && !replaced; ++j)
                    replaced = rows[j].path == rows[i].path || Under(rows[i].path, rows[j].path) ||
                               Under(rows[j].path, rows[i].path);
            if (replaced)
                outbox_->Remove(rows[i].id);
            else
                kept.push_back(rows[i]);
        }
        rows.clear();
        for (auto& r : kept)
            if (Eligible(options_, r.refusals, firstRound)) rows.push_back(r);
    }
    if (rows.empty()) return Delivery::Done;
    if (options_.address.empty()) return Delivery::Failed;

    auto track = [this](HttpStop* c) { return requests_->Add(c); };
    auto untrack = [this](HttpStop* c) { requests_->Remove(c); };
    auto send = [&](const std::string& method, const std::string& joined, const std::string& body) {
        return Exchange(options_, requests_->stopped, track, untrack, method, Target(joined), body);
    };
    // Rows the server took leave the outbox; a read running meanwhile still lays them over its answer.
    auto delivered = [this](const std::vector<Outbox::Row>& done) {
        // Removing a row and noting it for running reads happen under one lock, so a read finds
        // each write in the outbox or in the list, not in both or neither. The serial lets a read
        // tell which deliveries came after its start.
        std::lock_guard lock(mutex_);
        for (auto& r : done) {
            outbox_->Remove(r.id);
            if (activeReads_ > 0)
                deliveredDuringReads_.push_back({++deliveredSerial_, {r.path, r.value, r.id}});
        }
    };

    std::map<std::string, std::string> latest;  // path -> the last value written there
    // Rows come in writing order, so the last write to a path wins.
    for (auto& r : rows) latest[r.path] = r.value;
    bool nested = false;
    for (auto& [p, v] : latest)
        for (auto& seg : Split(p))
            if (seg.find('/') != std::string::npos) nested = true;  // not expressible as a PATCH key
    for (auto it = latest.begin(); it != latest.end() && !nested; ++it) {
        auto next = std::next(it);
        if (next != latest.end() && Under(next->first, it->first)) nested = true;
    }

    // A single row goes straight to PUT.
    if (!nested && rows.size() > 1) {
        Json body = Json::object();
        for (auto& [p, v] : latest) {
            Json value;
            std::string why;
            if (!ReadJson(v, value, why, ValueBounds())) value = nullptr;
            std::string key;
            // The batch's keys are JSON texts and not part of an address, so they carry the
            // decoded names: "users/a%20b" becomes "users/a b".
            for (auto& seg : Split(p)) key += (key.empty() ? "" : "/") + seg;
            body[key] = value;
        }
        Answer a = send("PATCH", "", body.dump(-1, ' ', false, Json::error_handler_t::replace));
        if (a.reached && a.status >= 200 && a.status < 300) {
            // All rows are passed, including older ones to the same path whose values were not
            // sent; the newer value has replaced them.
            delivered(rows);
            return Delivery::Done;
        }
        if (!a.reached || Transient(a.status)) return Delivery::Failed;
        // Refused as a whole: one at a time finds the write the server will not take.
    }
    bool refused = false;
    for (auto& r : rows) {
        if (requests_->stopped) return Delivery::Failed;
        Answer a = send("PUT", r.path, r.value);
        if (a.reached && a.status >= 200 && a.status < 300) {
            delivered({r});
            continue;
        }
        // Stopping here keeps the order: this row and those after it stay for the next round, and
        // those already taken have left the outbox.
        if (!a.reached || Transient(a.status)) return Delivery::Failed;
        refused = true;
        std::lock_guard lock(mutex_);
        outbox_->Refused(r.id);
        const int count = r.refusals + 1;
        // Equality keeps the log short: one message at the first refusal and one when the row
        // becomes held, none for later tries.
        if (count == 1)
            engine::Log::Warning("RestDatabase: the database refused a write (HTTP " +
                                 std::to_string(a.status) + "); it is tried again later");
        if (count == options_.refusalsBeforeHold)
            engine::Log::Warning(
                "RestDatabase: a write the database keeps refusing is held aside (tried again at the next "
                "start); the writes after it go on");
    }
    return refused ? Delivery::Refused : Delivery::Done;
}

// Called with mutex_ held. Gathers the deliveries made since the read began and what is still
// unsent. For a read that started at serial 4, deliveries 5 and 6 are included and 4 is not.
std::vector<RestDatabase::Write> RestDatabase::WritesForRead(std::uint64_t since) const {
    std::vector<Write> writes;
    for (auto& [serial, w] : deliveredDuringReads_)
        if (serial > since) writes.push_back(w);
    for (auto& r : outbox_->All()) writes.push_back({r.path, r.value, r.id});
    // A delivered row can be newer than an unsent one: with row 3 held and row 5 delivered, the
    // list starts as 5, 3. Sorting by row id lets the newer write be laid on last.
    std::stable_sort(writes.begin(), writes.end(),
                     [](const Write& a, const Write& b) { return a.order < b.order; });
    return writes;
}

// Parses the server's answer and lays the writes over it, oldest first. False, with `why` set,
// means that the answer itself was refused; a write that cannot be read is just passed over.
bool RestDatabase::NodeFromAnswer(std::string_view body, const Path& path, const std::vector<Write>& writes,
                                  std::string& json, std::string& why) {
    Json node;
    if (!ReadJson(body, node, why, JsonBounds{std::size_t{64} << 20, 64})) return false;
    const std::string p = Join(path);
    for (auto& w : writes) {
        if (static_cast<std::size_t>(std::count(w.path.begin(), w.path.end(), '/')) >= kMaxPathNames)
            continue;
        Json value;
        std::string bad;
        if (!ReadJson(w.value, value, bad, ValueBounds())) continue;
        if (w.path == p) {
            node = std::move(value);
        } else if (Under(w.path, p)) {
            std::vector<std::string> all = Split(w.path);
            if (all.size() < path.size()) continue;
            SetAt(node,
                  std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(path.size()), all.end()),
                  value);
        } else if (Under(p, w.path)) {
            // A write above this node: what it holds at this node's place replaces the node.
            const std::vector<std::string> above = Split(w.path);
            // Walks down from the write's place to the node's. For node "a/b" and a write of
            // {"b":{"c":1}} at "a", the node becomes {"c":1}; without a "b" in it the node no
            // longer exists. The contains test matters because reading a missing name from a const
            // object is undefined.
            const Json* at = &value;
            for (std::size_t i = above.size(); i < path.size() && at; ++i)
                at = at->is_object() && at->contains(path[i]) ? &(*at)[path[i]] : nullptr;
            node = at ? *at : Json();
        }
    }
    // Writes of null have put null leaves into the tree; they are removed here together with
    // parents they leave empty.
    Prune(node);
    json = ReadText(node);
    return true;
}

void RestDatabase::ReadOnce(const Path& path, std::function<void(DatabaseRead)> done) {
    std::lock_guard lock(threadsMutex_);
    reads_.emplace_back([this, path, done = std::move(done)] {
        DatabaseRead r;
        std::uint64_t since = 0;
        {
            std::lock_guard l(mutex_);
            // Counted before the request goes out, so a write delivered while it runs is noted.
            // The server may have answered from its state before that write.
            ++activeReads_;
            since = deliveredSerial_;
        }
        std::vector<Write> writes;
        Answer a;
        if (path.size() > kMaxPathNames || options_.address.empty()) {
            a.error = "the database has no usable address";
        } else {
            a = Exchange(
                options_, requests_->stopped, [this](HttpStop* c) { return requests_->Add(c); },
                [this](HttpStop* c) { requests_->Remove(c); }, "GET", Target(Join(path)), "");
        }
        {
            // Runs after the answer is in. The writes are gathered under the same lock that ends
            // this read, and the last read to finish clears the list, which therefore grows only
            // while reads run.
            std::lock_guard l(mutex_);
            writes = WritesForRead(since);
            if (--activeReads_ == 0) deliveredDuringReads_.clear();
        }
        if (requests_->stopped) {
            r.status = DatabaseRead::Status::Cancelled;
            r.error = "the client stopped";
        } else if (!a.reached) {
            // An unreachable server gives an error without a snapshot, even when the outbox holds
            // a value for this path.
            r.error = a.error;
        } else if (a.status != 200) {
            r.error = "the database answered " + std::to_string(a.status);
        } else {
            std::string why;
            if (!NodeFromAnswer(a.body, path, writes, r.json, why)) {
                r.error = "the database's answer is refused: " + why;
            } else {
                r.status = DatabaseRead::Status::Completed;
                r.hasSnapshot = true;
                r.exists = r.json != "null";
            }
        }
        // Called on the read's thread without mutex_, so the callback may write through this
        // client.
        if (done) done(std::move(r));
    });
}

// ---------------------------------------------------------------- the process-wide client

namespace {
std::mutex dbMutex;
CloudDatabase* currentDb = nullptr;
std::unique_ptr<CloudDatabase> builtInDb;

// What the game talks to after the built-in client ended at quit: no root, nothing stored.
class EndedDatabase final : public CloudDatabase {
public:
    bool HasRoot() const override { return false; }
    void SetPersistenceEnabled(bool) override {}
    void ReadOnce(const Path&, std::function<void(DatabaseRead)> done) override {
        DatabaseRead r;
        r.status = DatabaseRead::Status::Cancelled;
        r.error = "the database client has ended";
        if (done) done(std::move(r));
    }
    bool SetValue(const Path&, const std::string&) override { return false; }
};
// Guarded by dbMutex and not reset in this file, so the built-in client is not made again after
// ShutDown.
bool builtInEnded = false;
}  // namespace

CloudDatabase& CloudDatabase::Current() {
    std::lock_guard lock(dbMutex);
    // A replacement wins even after ShutDown.
    if (currentDb) return *currentDb;
    if (builtInEnded) {
        static EndedDatabase ended;
        return ended;
    }
    if (!builtInDb) {
        // The choice is made once, at the first call; a later change of the setting does not
        // switch the client.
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

// Ends the built-in client and waits for its threads. References to it taken from Current()
// earlier must not be used afterwards. A replacement set by SetCurrent is left alone.
void CloudDatabase::ShutDown() {
    std::unique_ptr<CloudDatabase> ending;
    {
        std::lock_guard lock(dbMutex);
        builtInEnded = true;
        ending = std::move(builtInDb);
    }
    ending.reset();  // outside the lock: a completion may still ask for Current()
}

}  // namespace platform

/*
 * Drives an SQLite-backed key-value store through its public calls and mostly judges it by opening
 * a second store on the same path, so that the values checked come from the file and not from
 * memory. Later tests go behind the store's back: they kill a forked writer, overwrite or edit the
 * file between two opens, or count commits through a process-wide hook. The fixture gives each
 * test its own directory and an empty recent log, which several tests then search for messages.
 * Tests that loop over cases wipe that directory themselves before each case.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/Preferences.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    // mkdtemp fills in the X's of the pattern in place, so the name is taken from the string only
    // after the call. The database file itself does not exist yet; the first store opened on path_
    // has to create it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tw-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "preferences.sqlite").string();
        Log::ClearRecent();
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Lists the files the store has set aside, known by ".corrupt-" in their names. Tests use the
    // count both ways: one after a damage, none after a kill or a single bad row. It looks only in
    // dir_ itself, not in subfolders.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }

    fs::path dir_;
    std::string path_;
};

// What a key should read back as, through every typed getter.
struct Expect {
    const char* key;
    bool has;
    int asInt;
    float asFloat;
    std::string asString;
};

// The defaults passed here double as markers. A getter of the wrong type must hand back the
// caller's default, not a conversion: "int" holding 42 reads as 42, -1.5 and "default". HasEntry
// is checked apart from the getters, since a default alone can't tell a missing key from one of
// another type.
void CheckAll(const Preferences& p, const std::vector<Expect>& table) {
    for (const auto& e : table) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(p.HasEntry(e.key), e.has);
        EXPECT_EQ(p.IntValue(e.key, -1), e.asInt);
        EXPECT_EQ(p.FloatValue(e.key, -1.5f), e.asFloat);
        EXPECT_EQ(p.TextValue(e.key, "default"), e.asString);
    }
}

TEST_F(PreferencesTest, TypedValuesKeepTheirTypeAndSurviveReopen) {
    // "zero" and "empty text" hold values that are easily mistaken for nothing stored, so they
    // must still report an entry. "deleted" must look just like "never set".
    const std::vector<Expect> table = {
        {"int", true, 42, -1.5f, "default"},        {"float", true, -1, 2.25f, "default"},
        {"text", true, -1, -1.5f, "말랑 tarn"},     {"empty text", true, -1, -1.5f, ""},
        {"retyped", true, -1, -1.5f, "now text"},  // was an int, then set as text
        {"zero", true, 0, -1.5f, "default"},        {"deleted", false, -1, -1.5f, "default"},
        {"never set", false, -1, -1.5f, "default"},
    };
    {
        Preferences p(path_);
        ASSERT_TRUE(p.IsPersistent());
        p.StoreInt("int", 42);
        p.StoreFloat("float", 2.25f);
        p.StoreText("text", "말랑 tarn");
        p.StoreText("empty text", "");
        p.StoreInt("retyped", 7);
        p.StoreText("retyped", "now text");
        p.StoreInt("zero", 0);
        p.StoreInt("deleted", 5);
        // Saving before the removal puts "deleted" into the file, so the second save has to delete
        // a stored row and not merely forget a waiting write.
        ASSERT_TRUE(p.Save());
        p.RemoveEntry("deleted");
        // Runs before the second save: reads must already reflect changes that are not yet in the
        // file.
        CheckAll(p, table);
        ASSERT_TRUE(p.Save());
    }
    Preferences reopened(path_);
    CheckAll(reopened, table);
}

TEST_F(PreferencesTest, ExtremeValuesRoundTrip) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The explicit length keeps the zero byte in the middle; built from the pointer alone, the
    // string would end after "a". The last byte, 0xff, is not valid UTF-8 either.
    const std::string binary("a\0b\xff", 4);
    {
        Preferences p(path_);
        p.StoreInt("min", std::numeric_limits<int>::min());
        p.StoreInt("max", std::numeric_limits<int>::max());
        p.StoreFloat("inf", -std::numeric_limits<float>::infinity());
        p.StoreFloat("nan", nan);
        // The smallest subnormal float turns to 0 if anything on the way flushes or rounds it. The
        // next value, a third, has no finite decimal form, so it shows any loss from a trip
        // through short text.
        p.StoreFloat("tiny", std::numeric_limits<float>::denorm_min());
        p.StoreFloat("third", 1.0f / 3.0f);
        p.StoreText("binary", binary);
        p.StoreText("", "empty key");
        // If keys were pasted into the SQL text, the quote would end the literal and the rest
        // would run as a statement. It has to come back as an ordinary key.
        p.StoreText("quote'; DROP TABLE prefs; --", "x");
        ASSERT_TRUE(p.Save());
    }
    Preferences p(path_);
    EXPECT_EQ(p.IntValue("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(p.IntValue("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(p.FloatValue("inf"), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so equality can't be used here. The default of 1.0 makes a
    // missing entry fail the check.
    EXPECT_TRUE(std::isnan(p.FloatValue("nan", 1.0f)));
    EXPECT_EQ(p.FloatValue("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(p.FloatValue("third"), 1.0f / 3.0f);
    EXPECT_EQ(p.TextValue("binary"), binary);
    EXPECT_EQ(p.TextValue(""), "empty key");
    EXPECT_EQ(p.TextValue("quote'; DROP TABLE prefs; --"), "x");
}

TEST_F(PreferencesTest, DeleteAllClearsWhatCameBeforeIt) {
    {
        Preferences p(path_);
        p.StoreInt("a", 1);
        p.StoreInt("b", 2);
        ASSERT_TRUE(p.Save());
        p.StoreInt("c", 3);  // unsaved, then wiped with the rest
        p.RemoveAllEntries();
        EXPECT_FALSE(p.HasEntry("a"));
        EXPECT_FALSE(p.HasEntry("c"));
        // Written after the wipe and before the save, so the store has to keep the order of the
        // two: clearing at save time everything that is waiting would lose this value.
        p.StoreInt("after", 4);
        ASSERT_TRUE(p.Save());
    }
    Preferences p(path_);
    EXPECT_FALSE(p.HasEntry("a"));
    EXPECT_FALSE(p.HasEntry("b"));
    EXPECT_FALSE(p.HasEntry("c"));
    EXPECT_EQ(p.IntValue("after"), 4);
}

TEST_F(PreferencesTest, WorkerThreadsSetAndSaveTogether) {
    // Every thread writes only keys that carry its own number, such as "t3-17", so the expected
    // result does not depend on how the threads interleave.
    constexpr int kThreads = 8, kKeys = 150;
    {
        Preferences p(path_);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&p, t] {
                for (int i = 0; i < kKeys; ++i) {
                    std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                    p.StoreInt(key, i);
                    p.StoreText(key + "s", key);
                    // A thread must read back its own write at once, even while other threads are
                    // saving.
                    EXPECT_EQ(p.IntValue(key), i);
                    if (i % 10 == 0) p.RemoveEntry(key + "s");
                    // Saves fall at i = 0, 25, 50, 75, 100 and 125, so the 8 threads make 48 calls
                    // that can overlap with each other and with writes.
                    if (i % 25 == 0) {
                        EXPECT_TRUE(p.Save());
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        // The last save inside a thread is at i = 125; this one covers whatever was written after
        // it.
        ASSERT_TRUE(p.Save());
    }
    Preferences p(path_);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeys; ++i) {
            std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
            ASSERT_EQ(p.IntValue(key, -1), i) << key;
            // The text twin of a key was removed at i = 0, 10, 20 and so on, so it must be missing
            // for just those.
            ASSERT_EQ(p.HasEntry(key + "s"), i % 10 != 0) << key;
        }
    }
}

// --- Durability: a writer killed at random moments -------------------------------------------

// The writes of save number `i`. Applied to the store by the child and to a plain map by the
// parent, which then knows exactly what the store must hold after save k.
template <typename Store>
void ApplySave(Store& s, int i) {
    // The save number is stored with the data, so a reopened store tells which save it holds and
    // the parent can rebuild the rest from it.
    s.StoreInt("iter", i);
    s.StoreFloat("half", static_cast<float>(i) * 0.5f);
    // Large enough that a save spans many pages, so kills land inside the write.
    s.StoreText("big", std::string(20000 + i % 97, static_cast<char>('a' + i % 26)));
    // Twenty keys are reused in turn, so a save mixes new rows with overwritten ones. Every
    // seventh save also removes one: save 21 removes "k4", written by save 4, and save 24 writes
    // it again. Removing a key that isn't there, as save 7 does with "k10", must do no harm.
    s.StoreInt("k" + std::to_string(i % 20), i);
    if (i % 7 == 0) s.RemoveEntry("k" + std::to_string((i + 3) % 20));
}

// A plain map with the same four method names as the store, so ApplySave compiles for both. Using
// the store's own Value type keeps the type of each entry as well as its content: a later write
// replaces both.
struct Model {
    std::map<std::string, Preferences::Value> values;
    void StoreInt(const std::string& k, int v) { values[k] = v; }
    void StoreFloat(const std::string& k, float v) { values[k] = v; }
    void StoreText(const std::string& k, const std::string& v) { values[k] = v; }
    void RemoveEntry(const std::string& k) { values.erase(k); }
};

// Each save builds on the ones before it, so the model is replayed from save 1 up to k. All 23
// keys are compared, missing ones included. A save that reached the file only in part would show
// as keys that disagree with "iter".
void CheckMatchesSave(const Preferences& p, int k) {
    Model m;
    for (int i = 1; i <= k; ++i) ApplySave(m, i);
    std::vector<std::string> keys = {"iter", "half", "big"};
    for (int j = 0; j < 20; ++j) keys.push_back("k" + std::to_string(j));
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        auto it = m.values.find(key);
        ASSERT_EQ(p.HasEntry(key), it != m.values.end());
        if (it == m.values.end()) continue;
        if (auto* i = std::get_if<int>(&it->second)) {
            EXPECT_EQ(p.IntValue(key, -1), *i);
        }
        if (auto* f = std::get_if<float>(&it->second)) {
            EXPECT_EQ(p.FloatValue(key, -1), *f);
        }
        if (auto* s = std::get_if<std::string>(&it->second)) {
            EXPECT_EQ(p.TextValue(key), *s);
        }
    }
}

TEST_F(PreferencesTest, KilledWriterLeavesEverySavedValue) {
    // The seed differs from run to run and goes into the failure trace, so a failing choice of
    // kill points can be tried again, though process timing still varies.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    int lastConfirmed = 0;  // highest save a child reported as finished
    int lastSeen = 0;       // what the store held after the previous kill

    // All rounds share one file: each child picks up the store the previous kill left behind, so
    // recovery is followed by more writing.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must leave only through _exit or the kill. Returning from here would run the
        // rest of the test program a second time. Codes 3 and 4 tell a failed save from a failed
        // report.
        if (child == 0) {
            close(fds[0]);
            Log::SetConsoleLevel(LogLevel::Exception);
            Preferences p(path_);
            for (int i = p.IntValue("iter") + 1;; ++i) {
                ApplySave(p, i);
                if (!p.Save()) _exit(3);
                // The number is sent only after Save has returned, so whatever the parent reads is
                // a promise that this save is in the file.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        // The parent has to drop its own copy of the write end. While it stays open, the pipe
        // never reports its end, and the reads below would block for good once the child is dead.
        close(fds[1]);
        // Let the child finish a few saves, then kill it somewhere in the middle of the next ones.
        const int wanted = std::uniform_int_distribution<int>(1, 15)(rng);
        int got = 0, value = 0;
        // Also stops when the child exits early, because read then returns 0. The checks on status
        // and got below turn that into a failure.
        while (got < wanted && read(fds[0], &value, sizeof value) == sizeof value) {
            lastConfirmed = value;
            ++got;
        }
        // A pause of 0 to 3 ms moves the kill to a random point of a later save, or between two of
        // them.
        usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the parent opens the same file. What is
        // still in the pipe stays readable and is drained next, since it holds reports sent before
        // the kill.
        waitpid(child, &status, 0);
        while (read(fds[0], &value, sizeof value) == sizeof value) lastConfirmed = value;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
        ASSERT_GT(got, 0) << "writer reported no save";

        Preferences p(path_);
        ASSERT_TRUE(p.IsPersistent());
        const int k = p.IntValue("iter");
        // Every reported save is there; at most one more finished before the report went out.
        EXPECT_GE(k, lastConfirmed);
        // The child reports one save before it begins the next, so if 12 was the last report, the
        // file may hold 12 or 13 but not 14.
        EXPECT_LE(k, lastConfirmed + 1);
        EXPECT_GT(k, lastSeen);
        CheckMatchesSave(p, k);
        // Carries on from what the file holds, which may be one save more than was reported.
        lastSeen = lastConfirmed = k;
    }
    EXPECT_TRUE(AsideFiles().empty()) << "a killed writer made the store look damaged";
}

// --- Damaged and unusable files ------------------------------------------------------------

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The unnamed stream replaces the old content and is closed at the end of the statement, so
    // the bytes are there for the next open.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Binary mode keeps the bytes exact. A file that can't be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PreferencesTest, DamagedFileIsMovedAsideAndAFreshStoreOpens) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> damage;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             // A fixed seed produces the same junk in every run.
             std::mt19937 rng(7);
             std::string junk(8192, '\0');
             for (auto& c : junk) c = static_cast<char>(rng());
             WriteBytes(path, junk);
         }},
        {"short text", [](const std::string& path) { WriteBytes(path, "this is not a database\n"); }},
        {"foreign database",
         [](const std::string& path) {
             // A valid database whose table has the expected name but other columns, so finding a
             // table called prefs is not enough to accept a file.
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"scribbled pages",
         [](const std::string& path) {
             {
                 // The inner scope closes the store before its file is read and overwritten; a
                 // store still open could write to it again.
                 Preferences p(path);
                 for (int i = 0; i < 400; ++i) p.StoreText("key" + std::to_string(i), std::string(100, 'v'));
                 p.Save();
             }
             // No last good copy to start from: this case is about the fresh start.
             fs::remove(Preferences::LastGoodPath(path));
             std::string bytes = ReadBytes(path);
             ASSERT_GT(bytes.size(), 4096u * 4);
             // Overwrites bytes 8192 to 12287 only. The start of the file stays intact, so it
             // still looks like SQLite and the damage lies deeper in.
             for (std::size_t i = 4096 * 2; i < 4096 * 3; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
             WriteBytes(path, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.damage(path_);
        // Taken before the store sees the file, to prove further down that the bytes were moved
        // aside unchanged.
        const std::string damagedBytes = ReadBytes(path_);
        Log::ClearRecent();
        {
            Preferences p(path_);
            EXPECT_TRUE(p.IsPersistent());
            // Only the scribbled file ever held this key. Its absence shows that the store started
            // empty and did not carry over the readable part.
            EXPECT_FALSE(p.HasEntry("key1"));
            p.StoreInt("fresh", 1);
            EXPECT_TRUE(p.Save());
        }
        std::string log = Log::Recent();
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        EXPECT_NE(log.find(path_), std::string::npos) << log;
        auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(log.find(aside[0].string()), std::string::npos) << log;
        // Compared inside EXPECT_TRUE so that a failure prints the message and not two binary
        // files.
        EXPECT_TRUE(ReadBytes(aside[0]) == damagedBytes)
            << "the damaged file was changed before it was moved";
        Preferences reopened(path_);
        EXPECT_EQ(reopened.IntValue("fresh"), 1);
        EXPECT_EQ(AsideFiles().size(), 1u);  // the fresh store is not judged damaged
    }
}

TEST_F(PreferencesTest, AnUnreadableEntryIsLeftOutAndEveryOtherValueKept) {
    struct Case {
        const char* what;
        const char* row;  // the values of (key, kind, value) written into the table by hand
        const char* problem;
    };
    // Kind 0 is an integer and kind 1 a float. The kind 4294967296 is 2^32: cut to 32 bits it
    // becomes 0, and the row would pass for the integer 1. The two out-of-range integers lie one
    // step beyond the limits of int on either side.
    const Case cases[] = {
        {"an unknown kind", "'bad', 7, 1", "unknown value kind (7)"},
        {"a kind wider than 32 bits", "'bad', 4294967296, 1", "unknown value kind (4294967296)"},
        {"a kind that is text", "'bad', 'int', 1", "value kind that is not a number"},
        {"an integer out of range", "'bad', 0, 2147483648", "integer out of range (2147483648)"},
        {"a negative integer out of range", "'bad', 0, -2147483649", "integer out of range"},
        {"an integer stored as text", "'bad', 0, 'five'", "integer that is not stored as one"},
        {"a float stored as a blob", "'bad', 1, x'00ff'", "float that is not stored as a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            // This store creates the table and is closed before the raw connection adds a row to
            // it. Its four values stand for the data that one bad row must not take along.
            Preferences p(path_);
            p.StoreText("UUID", "player-1_GUID");
            p.StoreText("wallet_inventory", "[\"coin\", 250]");
            p.StoreInt("count", 3);
            p.StoreFloat("volume", 0.5f);
            ASSERT_TRUE(p.Save());
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // The row is pasted in as SQL on purpose, so that a case can choose the storage type: a
        // number, quoted text or a blob.
        const std::string sql = std::string("INSERT INTO prefs(key, kind, value) VALUES(") + c.row + ")";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        Log::ClearRecent();
        {
            Preferences p(path_);
            EXPECT_TRUE(p.IsPersistent());
            EXPECT_EQ(p.TextValue("UUID"), "player-1_GUID");
            EXPECT_EQ(p.TextValue("wallet_inventory"), "[\"coin\", 250]");
            EXPECT_EQ(p.IntValue("count"), 3);
            EXPECT_EQ(p.FloatValue("volume"), 0.5f);
            EXPECT_FALSE(p.HasEntry("bad"));
            const std::string log = Log::Recent();
            EXPECT_NE(log.find("[warning] preferences: 1 entry of " + path_ + " cannot be read"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(c.problem), std::string::npos) << log;
            EXPECT_NE(log.find("\"bad\""), std::string::npos) << log;
            // One bad row is worth a warning that names the key and the problem, not an error, and
            // the file stays in place instead of being moved aside.
            EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
            EXPECT_TRUE(AsideFiles().empty());
            // The game may write the key again; the new value replaces the unreadable one.
            p.StoreInt("bad", 9);
            // No Save follows. Closing the store has to write both values, as the reopened one
            // checks.
            p.StoreInt("count", 4);
        }
        Log::ClearRecent();
        Preferences reopened(path_);
        EXPECT_EQ(reopened.IntValue("bad"), 9);
        EXPECT_EQ(reopened.IntValue("count"), 4);
        EXPECT_EQ(reopened.TextValue("UUID"), "player-1_GUID");
        // Silence on this open shows that the new value took the place of the bad row in the file.
        EXPECT_EQ(Log::Recent().find("cannot be read"), std::string::npos);
    }
}

TEST_F(PreferencesTest, UnreachableFileKeepsValuesInMemoryAndReportsFailedSaves) {
    WriteBytes((dir_ / "file").string(), "a file where a folder should be");
    // The path runs through a plain file, so it can be neither opened nor created. Unlike a folder
    // without write permission, this also holds when the tests run as root.
    const std::string path = (dir_ / "file" / "preferences.sqlite").string();
    Preferences p(path);
    EXPECT_FALSE(p.IsPersistent());
    p.StoreInt("kept", 3);
    EXPECT_EQ(p.IntValue("kept"), 3);
    // Drops whatever the failed open logged, so the error found below has to come from Save.
    Log::ClearRecent();
    EXPECT_FALSE(p.Save());
    EXPECT_NE(Log::Recent().find("[error]"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir_ / "file"), "a file where a folder should be");
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PreferencesTest, DestroyedCurrentStoreIsCleared) {
    // Held by pointer so the test can destroy the store at a chosen moment and then ask for the
    // current one.
    auto p = std::make_unique<Preferences>(path_);
    Preferences::SetCurrent(p.get());
    EXPECT_EQ(Preferences::Current(), p.get());
    p->StoreInt("saved by destructor", 9);
    // The destructor has two duties here: commit the waiting write, and clear the current pointer
    // so that it doesn't dangle.
    p.reset();
    EXPECT_EQ(Preferences::Current(), nullptr);
    Preferences reopened(path_);
    EXPECT_EQ(reopened.IntValue("saved by destructor"), 9);
}

// --- Batches: writes that belong together are one commit --------------------------------------

// Counts the commits of every store while it lives.
struct CommitCounter {
    // A plain int is enough: the one test that commits from another thread joins it before reading
    // the count.
    int commits = 0;
    CommitCounter() {
        Preferences::SetCommitHook([this](const std::string&) { ++commits; });
    }
    // The hook holds a pointer to this object and would outlive it, so it is emptied here.
    ~CommitCounter() { Preferences::SetCommitHook({}); }
};

TEST_F(PreferencesTest, ABatchIsOneCommitAndNestedBatchesJoinIt) {
    Preferences p(path_);
    p.StoreInt("coins", 100);
    ASSERT_TRUE(p.Save());
    // Created after the first save, so the commit of 100 coins is not counted.
    CommitCounter counter;
    {
        Preferences::Batch outer(&p);
        p.StoreInt("coins", 150);
        EXPECT_TRUE(p.Save());  // asks only
        {
            Preferences::Batch inner(&p);
            p.StoreInt("mark", 1);
            p.RemoveEntry("owed");
            EXPECT_TRUE(p.Save());
        }
        // Neither the two Save calls nor the end of the inner batch may commit; only the end of
        // the outermost batch does.
        EXPECT_EQ(counter.commits, 0) << "a batch committed before its end";
        EXPECT_EQ(p.IntValue("coins"), 150);  // its writes read back at once
        EXPECT_EQ(p.IntValue("mark"), 1);
        // Another thread's save commits what it wrote itself, not the batch's writes.
        std::thread other([&p] {
            p.StoreInt("other thread", 7);
            p.Save();
        });
        other.join();
        EXPECT_EQ(counter.commits, 1);
        // A separate read-only connection sees just what is committed. It must find 100 while p
        // itself already answers 150.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'coins'", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 100) << "the batch's coins reached the file early";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // Commit 1 came from the other thread and commit 2 from the end of the outer batch, which
    // carries "coins" and "mark" together.
    EXPECT_EQ(counter.commits, 2);
    {
        Preferences::Batch unsaved(&p);  // left without a Save: commits all the same
        p.StoreInt("late", 3);
    }
    EXPECT_EQ(counter.commits, 3);
    Preferences::Batch nothing(nullptr);  // no store: harmless
    p.WaitForLastGoodCopy();
    Preferences reopened(path_);
    EXPECT_EQ(reopened.IntValue("coins"), 150);
    EXPECT_EQ(reopened.IntValue("mark"), 1);
    EXPECT_EQ(reopened.IntValue("other thread"), 7);
    EXPECT_EQ(reopened.IntValue("late"), 3);
}

TEST_F(PreferencesTest, ABatchLeftByAnExceptionRollsBackOnlyItself) {
    struct Case {
        const char* what;
        bool throwInner;  // else the outer one throws
    };
    // Both cases run the same body and the inner batch always throws. With throwInner the
    // exception stops at the inner catch and the outer batch ends normally; otherwise it is thrown
    // on and leaves the outer batch too.
    for (const Case& c :
         {Case{"inner batch throws, outer goes on", true}, Case{"outer batch throws", false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Declared outside the store's scope because the actions write to it and may run as late
        // as the store's closing.
        std::vector<std::string> order;
        {
            Preferences p(path_);
            p.StoreInt("coins", 10);
            p.StoreInt("removed inside", 1);
            p.Save();
            try {
                Preferences::Batch outer(&p);
                p.StoreInt("outer", 1);
                p.AfterCommit([&order] { order.push_back("outer action"); });
                try {
                    Preferences::Batch inner(&p);
                    // The inner batch overwrites, adds, removes, clears everything and writes
                    // again after the clear, so its rollback has to undo each kind of change,
                    // including the outer batch's "outer" entry that the clear wiped.
                    p.StoreInt("coins", 99);
                    p.StoreText("new inside", "x");
                    p.RemoveEntry("removed inside");
                    p.AfterCommit([&order] { order.push_back("inner action"); });
                    p.RemoveAllEntries();
                    p.StoreInt("after clear", 5);
                    throw std::runtime_error("payment failed");
                } catch (const std::runtime_error&) {
                    if (!c.throwInner) throw;
                }
                // The inner batch's writes are gone, the outer one's stay.
                EXPECT_EQ(p.IntValue("coins"), 10);
                EXPECT_EQ(p.IntValue("removed inside"), 1);
                EXPECT_FALSE(p.HasEntry("new inside"));
                EXPECT_FALSE(p.HasEntry("after clear"));
                EXPECT_EQ(p.IntValue("outer"), 1);
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(p.IntValue("coins"), 10);
            EXPECT_EQ(p.HasEntry("outer"), c.throwInner);
        }
        Preferences reopened(path_);
        EXPECT_EQ(reopened.IntValue("coins"), 10);
        EXPECT_EQ(reopened.IntValue("removed inside"), 1);
        EXPECT_FALSE(reopened.HasEntry("new inside"));
        EXPECT_FALSE(reopened.HasEntry("after clear"));
        EXPECT_EQ(reopened.HasEntry("outer"), c.throwInner);
        // The inner action is dropped together with its writes in both cases. The outer one runs
        // only if the outer batch was committed.
        EXPECT_EQ(order,
                  c.throwInner ? std::vector<std::string>{"outer action"} : std::vector<std::string>{});
    }
}

TEST_F(PreferencesTest, AfterCommitActionsRunOnlyOnceTheirWritesAreCommitted) {
    std::vector<std::string> order;
    Preferences::SetCommitHook([&order](const std::string&) { order.push_back("commit"); });
    {
        Preferences p(path_);
        p.AfterCommit([&order] { order.push_back("nothing waits: at once"); });
        p.StoreInt("coins", 5);
        p.AfterCommit([&order] { order.push_back("after the waiting write"); });
        {
            Preferences::Batch batch(&p);
            p.StoreInt("coins", 6);
            p.AfterCommit([&order] { order.push_back("after the batch"); });
            // Recorded as the last statement of the scope, so the batch's own commit must come
            // after it in the list.
            order.push_back("batch ends");
        }
    }
    // The hook refers to the local list, so it has to be emptied before the test returns.
    Preferences::SetCommitHook({});
    // The first "commit" stands before "batch ends": the 5 coins that were waiting are committed
    // on their own and not merged into the batch. Each action directly follows the commit that
    // carries its writes.
    EXPECT_EQ(order, (std::vector<std::string>{"nothing waits: at once", "commit", "after the waiting write",
                                               "batch ends", "commit", "after the batch"}));

    // A failed save holds the action back until a save succeeds; a store in memory only runs it.
    WriteBytes((dir_ / "file").string(), "a file where a folder should be");
    Preferences memoryOnly((dir_ / "file" / "p.sqlite").string());
    int ran = 0;
    {
        Preferences::Batch batch(&memoryOnly);
        memoryOnly.StoreInt("coins", 1);
        memoryOnly.AfterCommit([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 1);
}

// A child pays rewards, each as one batch (the coins and the mark of that reward), and is stopped
// right after a chosen commit; the store it leaves must pay every marked reward exactly once.
TEST_F(PreferencesTest, AKillAfterAnyCommitLeavesEveryRewardPaidOnce) {
    constexpr int kRewards = 4;
    constexpr int kCoins = 10;
    // Commit 1 stores the zero balance and commits 2 to 5 pay one reward each. A killAfter of 0
    // matches no commit, because the count is raised before it is compared, so that child runs to
    // its end.
    for (int killAfter = 0; killAfter <= kRewards + 1; ++killAfter) {
        SCOPED_TRACE("killed after commit " + std::to_string(killAfter));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::SetConsoleLevel(LogLevel::Exception);
            int commits = 0;
            // Stopped as a phone stops a game: a kill, with the store's threads wherever they are.
            Preferences::SetCommitHook([&commits, killAfter](const std::string&) {
                if (++commits == killAfter) raise(SIGKILL);
            });
            {
                Preferences p(path_);
                p.StoreInt("coins", 0);
                p.Save();  // commit 1
                for (int r = 0; r < kRewards; ++r) {
                    Preferences::Batch batch(&p);
                    p.StoreInt("reward " + std::to_string(r), 1);
                    // Asks for a save between the mark and the coins. If it committed here, a kill
                    // would leave a reward marked but not paid.
                    p.Save();
                    p.StoreInt("coins", p.IntValue("coins") + kCoins);
                    p.Save();
                }
            }
            _exit(2);  // ran past every kill point, the store closed
        }
        int status = 0;
        waitpid(child, &status, 0);
        const bool ranOut = killAfter == 0;
        if (ranOut) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            ASSERT_EQ(WEXITSTATUS(status), 2);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
        }
        Preferences p(path_);
        int marked = 0;
        for (int r = 0; r < kRewards; ++r) marked += p.IntValue("reward " + std::to_string(r));
        // Killed after commit 3, for example, the store holds two marks and 20 coins. A mark
        // without coins, or coins without a mark, breaks the equation.
        EXPECT_EQ(p.IntValue("coins"), marked * kCoins);
        EXPECT_EQ(marked, ranOut ? kRewards : std::max(0, killAfter - 1));
    }
}

// --- The last good copy -------------------------------------------------------------------

TEST_F(PreferencesTest, ADamagedStoreStartsFromTheLastGoodCopy) {
    struct Case {
        const char* what;
        const char* named;  // how the log line names the file
        std::function<void(const std::string& path)> damage;
    };
    // Each case damages a closed store that has a copy beside it. The truncated file is cut to
    // half its size plus 100 bytes, so it doesn't end on a page boundary.
    const Case cases[] = {
        {"truncated", "damaged",
         [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2 + 100); }},
        {"garbage", "damaged",
         [](const std::string& path) {
             std::mt19937 rng(11);
             std::string junk(16384, '\0');
             for (auto& c : junk) c = static_cast<char>(rng());
             WriteBytes(path, junk);
         }},
        {"flipped bits", "damaged",
         [](const std::string& path) {
             std::string bytes = ReadBytes(path);
             std::mt19937 rng(40);
             // 40 bits of the page headers and cell pointers of the table's pages.
             for (int i = 0; i < 40; ++i) {
                 // Skips block 0, so the file header survives. A file of 65536 bytes has 16
                 // blocks, and the index then runs from 1 to 15.
                 const std::size_t page = 1 + rng() % (bytes.size() / 4096 - 1);
                 bytes[page * 4096 + rng() % 16] ^= static_cast<char>(1 << (rng() % 8));
             }
             WriteBytes(path, bytes);
         }},
        {"a wrong table", "damaged",
         [](const std::string& path) {
             fs::remove(path);
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs(a, b)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"an empty file", "empty", [](const std::string& path) { WriteBytes(path, ""); }},
        {"an SQLite file with no tables", "empty",
         [](const std::string& path) {
             fs::remove(path);
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             // SQLite writes nothing to a new file until something changes. Setting this number
             // forces a real header out, which makes the case differ from the zero-byte file
             // above.
             sqlite3_exec(db, "PRAGMA user_version=3", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"another program's file", "another program's SQLite file",
         [](const std::string& path) {
             fs::remove(path);
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE moz_places(url); CREATE TABLE moz_icons(id)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            Preferences p(path_);
            for (int i = 0; i < 400; ++i) p.StoreText("key" + std::to_string(i), std::string(100, 'v'));
            p.StoreInt("level", 17);
            p.StoreInt("coins", 50);
        }
        {
            Preferences p(path_);  // a good open: the copy holds level 17
            // Waits until the copy is finished before the level changes, so the copy surely holds
            // 17 and the 18 exists only in the store about to be damaged.
            p.WaitForLastGoodCopy();
            p.StoreInt("level", 18);
        }
        c.damage(path_);
        Log::ClearRecent();
        {
            Preferences p(path_);
            EXPECT_TRUE(p.IsPersistent());
            // Reading 17 and not 18 proves that the values came from the copy and weren't salvaged
            // from the damaged file.
            EXPECT_EQ(p.IntValue("level"), 17);
            EXPECT_EQ(p.IntValue("coins"), 50);
            EXPECT_EQ(p.TextValue("key399"), std::string(100, 'v'));
            p.StoreInt("coins", 60);
        }
        const std::string log = Log::Recent();
        EXPECT_NE(log.find(std::string(c.named)), std::string::npos) << log;
        EXPECT_NE(log.find("starting from the last good copy"), std::string::npos) << log;
        EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
        // The whole recovery must be told in a single log line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(AsideFiles().size(), 1u);
        Preferences reopened(path_);
        EXPECT_EQ(reopened.IntValue("coins"), 60);
        // The restored store must pass as good on its next open, so no second file is set aside.
        EXPECT_EQ(AsideFiles().size(), 1u);
    }
}

TEST_F(PreferencesTest, ADamagedCopyGivesAFreshStoreAndAMissingStoreIsAFirstRun) {
    {
        Preferences p(path_);
        p.StoreInt("level", 5);
    }
    {
        // The store is opened a second time because the copy is made from a file that opened well.
        Preferences p(path_);
        p.WaitForLastGoodCopy();
    }
    ASSERT_TRUE(fs::exists(Preferences::LastGoodPath(path_)));
    {
        // A removed store is a new start (the player cleared the data), not a damage.
        fs::remove(path_);
        Log::ClearRecent();
        Preferences p(path_);
        EXPECT_FALSE(p.HasEntry("level"));
        // A copy still lies beside the missing store, yet it must be neither used nor mentioned.
        EXPECT_EQ(Log::Recent(), "");
        p.StoreInt("level", 6);
        p.WaitForLastGoodCopy();
    }
    WriteBytes(path_, "not a database, and neither is the copy");
    WriteBytes(Preferences::LastGoodPath(path_), "not a database either, of some length at least");
    Log::ClearRecent();
    Preferences p(path_);
    EXPECT_TRUE(p.IsPersistent());
    EXPECT_FALSE(p.HasEntry("level"));
    const std::string log = Log::Recent();
    EXPECT_NE(log.find("the last good copy of " + path_ + " is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("starting with empty preferences"), std::string::npos) << log;
    // The store and its copy were both unusable, and both are kept aside rather than deleted.
    EXPECT_EQ(AsideFiles().size(), 2u);
}
}  // namespace
}  // namespace engine

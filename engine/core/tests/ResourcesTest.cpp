/*
 * Checks resource loading by name against a small folder tree made on disk, and checks how the
 * data and resource directories are chosen. Both fixtures create a temporary directory and remove
 * it afterwards. The code under test is reached through static calls, so directory overrides, the
 * recent log and the environment outlive a single test. The fixtures therefore clear the
 * overrides, and the path tests put back the variables they saved. Messages are checked by
 * clearing the recent log, making the calls and searching the text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the six X characters in place, so the pattern has to be a writable string. On
// failure the result is an empty path, which each SetUp turns into a fatal failure.
fs::path MakeTempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// Parent folders come first because an ofstream does not create them. The stream is a temporary
// that closes at the end of its statement, so the file is complete on return.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A resource folder "res" with a secret file beside it that no name may reach.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakeTempDir("tw-res");
        ASSERT_FALSE(base_.empty());
        root_ = base_ / "res";
        // The letter h is not a hex digit, so the last escape ends at BF. A text starting with a
        // to f would be swallowed into the escape.
        WriteFile(root_ / "Texts/Hello.txt", "\xEF\xBB\xBFhello, 世界");
        WriteFile(root_ / "adconfig.android", R"({"order": []})");
        // The length is given because the first byte is zero; built from the literal alone, the
        // string would be empty.
        WriteFile(root_ / "Data.Root.B.bin", std::string("\x00\x01\xFF\x7F", 4));
        WriteFile(root_ / "notes..old.txt", "dots inside a name are fine");
        WriteFile(base_ / "secret.txt", "must not be read");
        Paths::SetResourceDir(root_.string());
        // Drops whatever was logged during setup, so a test that expects an empty log sees its own
        // messages only.
        Log::ClearRecent();
    }
    void TearDown() override {
        // The override is static state and would otherwise point later tests at a deleted folder.
        Paths::SetResourceDir("");
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    fs::path base_, root_;
};

TEST_F(ResourcesTest, LoadsTextAndBytesByName) {
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case texts[] = {
        {"Texts/Hello", "hello, 世界"},  // extension found, BOM dropped
        {"Texts/Hello.txt", "hello, 世界"},
        {"adconfig.android", R"({"order": []})"},  // as named
        {"notes..old", "dots inside a name are fine"},
        {"./Texts/Hello", "hello, 世界"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        auto text = Resources::LoadText(c.name);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.expected);
    }
    // No file has exactly this name, and its last dot is not the start of a real extension: the
    // lookup still has to reach Data.Root.B.bin.
    auto bytes = Resources::LoadBytes("Data.Root.B");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0x7F}));
    // No .bytes file exists, so the search has to go on to the second extension.
    EXPECT_EQ(Resources::Find("Data.Root.B", {".bytes", ".bin"}), (root_ / "Data.Root.B.bin").string());
    EXPECT_EQ(Log::Recent(), "");
}

TEST_F(ResourcesTest, MissingGivesNoneAndAWarning) {
    // "Texts" exists but is a directory, which must count as missing just like an absent file.
    for (const char* name : {"Missing", "Texts", "Texts/Missing", "Sounds/Click"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so a warning about the previous name cannot satisfy the checks
        // below.
        Log::ClearRecent();
        EXPECT_FALSE(Resources::LoadText(name).has_value());
        EXPECT_FALSE(Resources::LoadBytes(name).has_value());
        std::string log = Log::Recent();
        EXPECT_NE(log.find("[warning]"), std::string::npos) << log;
        EXPECT_NE(log.find(name), std::string::npos) << log;
    }
}

TEST_F(ResourcesTest, RefusesNamesThatLeaveTheFolder) {
    // Given without its extension, since the loader adds one: if the name were let through,
    // secret.txt would be found.
    const std::string absoluteSecret = (base_ / "secret").string();
    // The names are std::string so that the last one can hold a zero byte; its length of 3 keeps
    // the part after the zero.
    for (const std::string& name : {std::string("../secret"), std::string("Texts/../../secret"),
                                    std::string(".."), std::string("..\\secret"), absoluteSecret,
                                    std::string("/etc/hostname"), std::string(""), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        Log::ClearRecent();
        EXPECT_FALSE(Resources::LoadText(name).has_value());
        EXPECT_FALSE(Resources::LoadBytes(name).has_value());
        EXPECT_FALSE(Resources::Find(name, {"", ".txt"}).has_value());
        EXPECT_NE(Log::Recent().find("refused"), std::string::npos) << Log::Recent();
    }
}

// Environment variables set for one test and put back afterwards.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakeTempDir("tw-paths");
        ASSERT_FALSE(base_.empty());
        // Saved before a test changes them. An unset variable is stored as nullopt, which keeps it
        // apart from one set to an empty string, and values are copied because a later setenv may
        // invalidate the pointer from getenv.
        for (const char* name : kVars) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        Paths::SetDataDir("");
        Paths::SetResourceDir("");
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    static void SetVar(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // A variable that a test changes must be listed here, or TearDown will not restore it.
    static constexpr const char* kVars[] = {"TARNWHISTLE_DATA_DIR", "XDG_DATA_HOME", "HOME",
                                            "TARNWHISTLE_RESOURCES"};
    fs::path base_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(PathsTest, DataDirPrecedenceAndCreation) {
    const std::string b = base_.string();
    struct Case {
        std::string set, dataEnv, xdg, home;  // empty = not given
        std::string expected;
    };
    // Going down the first four rows, the strongest remaining source is removed each time, so each
    // row shows which one comes next.
    const Case cases[] = {
        {b + "/set", b + "/env", b + "/xdg", b + "/home", b + "/set"},
        {"", b + "/env", b + "/xdg", b + "/home", b + "/env"},
        {"", "", b + "/xdg", b + "/home", b + "/xdg/tarnwhistle"},
        {"", "", "", b + "/home", b + "/home/.local/share/tarnwhistle"},
        {"", "", "relative/xdg", b + "/home", b + "/home/.local/share/tarnwhistle"},  // XDG: ignore relative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // An empty field removes the variable instead of setting it to an empty string.
        SetVar("TARNWHISTLE_DATA_DIR", c.dataEnv.empty() ? nullptr : c.dataEnv.c_str());
        SetVar("XDG_DATA_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
        SetVar("HOME", c.home.c_str());
        Paths::SetDataDir(c.set);
        EXPECT_EQ(Paths::DataDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_EQ(Paths::LogFile(), c.expected + "/tarnwhistle.log");
    }
}

TEST_F(PathsTest, ResourceDirPrecedence) {
    // The surrounding environment may define this variable, which would hide the default checked
    // next.
    SetVar("TARNWHISTLE_RESOURCES", nullptr);
    Paths::SetResourceDir("");
    // This test runs from the build tree: the default is that tree's assembled resources.
    EXPECT_TRUE(fs::equivalent(Paths::ResourceDir(), TW_DEFAULT_RESOURCE_DIR)) << Paths::ResourceDir();
    SetVar("TARNWHISTLE_RESOURCES", "/from/env");
    EXPECT_EQ(Paths::ResourceDir(), "/from/env");
    Paths::SetResourceDir("/from/option");
    EXPECT_EQ(Paths::ResourceDir(), "/from/option");
}

TEST_F(PathsTest, ResourceDirBesideTheExecutable) {
    const fs::path b = base_;
    auto dir = [](const fs::path& p) { fs::create_directories(p); };
    dir(b / "prefix/bin");
    dir(b / "prefix/share/tarnwhistle");
    dir(b / "tree/app");
    dir(b / "tree/tools/levelgen");
    dir(b / "tree/share/tarnwhistle");
    // This file is what sets "tree" apart from "loose": it marks the top of a build tree, and the
    // upward search depends on it.
    std::ofstream(b / "tree/CMakeCache.txt") << "";
    dir(b / "loose/deep/bin");
    dir(b / "loose/share/tarnwhistle");  // not a build tree: never walked up to
    struct Case {
        fs::path exeDir, expected;
    };
    // From tree/tools/levelgen the search climbs two levels to the marked folder. From
    // loose/deep/bin no marker is found, so the answer is ../share/tarnwhistle, here
    // loose/deep/share/tarnwhistle, although that folder does not exist.
    const Case cases[] = {
        {b / "prefix/bin", b / "prefix/share/tarnwhistle"},          // installed
        {b / "tree/app", b / "tree/share/tarnwhistle"},              // the game in the build tree
        {b / "tree/tools/levelgen", b / "tree/share/tarnwhistle"},   // a tool deeper in it
        {b / "loose/deep/bin", b / "loose/deep/share/tarnwhistle"},  // missing: the installed place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeDir.string());
        EXPECT_EQ(fs::path(Paths::ResourceDirBeside(c.exeDir.string())), c.expected.lexically_normal());
    }
}

}  // namespace
}  // namespace engine

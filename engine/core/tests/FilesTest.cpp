/*
 * Checks WriteFileAtomically against a real folder: what the target holds afterwards, what is left
 * beside it and what the error text says. Each test works in its own temporary tree, where root
 * takes the writes and the level above shows whether anything leaked out.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Files.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The folder is removed first in case
        // an ended process with the same id left one behind.
        dir_ = fs::temp_directory_path() / ("tw_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "root");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Files, ReplacesWholeAndLeavesNoTemporary) {
    std::string error;
    const auto file = dir_ / "root/level.txt";
    ASSERT_TRUE(engine::WriteFileAtomically(file.string(), "first", error)) << error;
    ASSERT_TRUE(engine::WriteFileAtomically(file.string(), "second", error)) << error;
    EXPECT_EQ(Slurp(file), "second");
    // Counts the folder's entries: only level.txt may remain after two writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "root"), fs::directory_iterator()), 1);
}

TEST_F(Files, PlantedLinksAreNeverFollowed) {
    // Whatever name a temporary might have had, a link planted there must not be written through.
    const auto outside = dir_ / "outside.txt";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // write under test.
    std::ofstream(outside) << "keep";
    for (const char* name : {"level.txt.part", "level.txt.tmp", ".level.txt.tmp"})
        fs::create_symlink(outside, dir_ / "root" / name);
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically((dir_ / "root/level.txt").string(), "new", error)) << error;
    EXPECT_EQ(Slurp(outside), "keep");
    EXPECT_EQ(Slurp(dir_ / "root/level.txt"), "new");
}

TEST_F(Files, FailuresSayWhyAndKeepTheOldState) {
    struct Case {
        fs::path target;
        const char* why;
    };
    // A folder now holds the target's name, so it cannot be replaced by a file.
    fs::create_directories(dir_ / "root/7.txt");
    const std::vector<Case> cases = {
        {dir_ / "no/such/folder/x.txt", "does not exist"},
        {dir_ / "root/7.txt", "is a folder"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::WriteFileAtomically(c.target.string(), "x", error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // "Success" is the system's text for error code 0; finding it would mean the message was
        // built without a real cause.
        EXPECT_EQ(error.find("Success"), std::string::npos) << error;
    }
    // A refused write must neither remove the folder in its way nor create missing parent folders.
    EXPECT_TRUE(fs::is_directory(dir_ / "root/7.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

}  // namespace

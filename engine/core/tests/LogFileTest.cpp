// The log file is capped: at its limit it becomes "<name>.1" and a fresh file starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tw-log-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "tarnwhistle.log").string();
        Log::SetConsoleLevel(LogLevel::Exception);  // keeps the test output readable
    }
    void TearDown() override {
        Log::SetFile("");
        Log::SetFileLimit(0);
        Log::SetConsoleLevel(LogLevel::Info);
        fs::remove_all(dir_);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(LogFileTest, AFullFileMovesAsideAndANewOneStarts) {
    Log::SetFileLimit(2000);
    Log::SetFile(path_);
    for (int i = 0; i < 200; ++i) Log::Info("line " + std::to_string(i) + " of the capped log");
    ASSERT_TRUE(fs::exists(path_));
    ASSERT_TRUE(fs::exists(path_ + ".1"));
    EXPECT_LT(fs::file_size(path_), 2000u);
    EXPECT_GE(fs::file_size(path_ + ".1"), 2000u);
    EXPECT_LT(fs::file_size(path_ + ".1"), 2100u);  // one line past the limit at most
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    EXPECT_NE(Read(path_).find("line 199 of"), std::string::npos);       // the newest lines are kept
    EXPECT_EQ(Read(path_ + ".1").find("line 0 of"), std::string::npos);  // the oldest are gone
}

TEST_F(LogFileTest, ALargeFileFromAnEarlierRunMovesAsideOnOpen) {
    std::ofstream(path_) << std::string(5000, 'x') << "\n";
    Log::SetFileLimit(4000);
    Log::SetFile(path_);
    Log::Info("a new session");
    EXPECT_EQ(Read(path_).find('x'), std::string::npos);
    EXPECT_NE(Read(path_).find("a new session"), std::string::npos);
    EXPECT_EQ(fs::file_size(path_ + ".1"), 5001u);
    // A small file is appended to.
    Log::SetFile(path_);
    Log::Info("the same session, again");
    EXPECT_NE(Read(path_).find("a new session"), std::string::npos);
}

}  // namespace
}  // namespace engine

// The platform's readers of files and texts from outside the program: the remote config file, the
// settings resource, the credential store and the crash report file, with bad and hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "platform/Accounts.h"
#include "platform/Firebase.h"
#include "platform/RemoteConfig.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Nested(3) gives "[[[]]]": well-formed JSON at any depth, so only a depth limit can be the reason
// for refusing it.
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test a folder named by process id and test name, so tests running side by side do not
// share files. The recent log is emptied as well, because the tests count lines in it.
class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tw-outside-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::Log::ClearRecent();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(OutsideFiles, RemoteConfigRefusesADeepFileWithOneLineAndDumpsOrdinaryValues) {
    const std::string source = "remote_config.json";
    // The whole file nested deep, and a deep value under an ordinary key: neither is parsed or dumped.
    for (const std::string& text : {Nested(200000), R"({"adconfig":)" + Nested(200000) + "}"}) {
        // Cleared for each text, so that the count of 1 below belongs to this text alone.
        engine::Log::ClearRecent();
        EXPECT_TRUE(DesktopRemoteConfig::ReadValues(text, source).empty());
        const std::string log = engine::Log::Recent(20);
        EXPECT_EQ(Occurrences(log, "remote config file is refused (nested deeper than"), 1) << log;
        EXPECT_NE(log.find(source), std::string::npos);
    }
    // Text values arrive without their quotes, while objects and numbers arrive as compact JSON:
    // {"c":[1,2]} and 3.
    const auto values = DesktopRemoteConfig::ReadValues(R"({"a":"text","b":{"c":[1,2]},"d":3})", source);
    EXPECT_EQ(values,
              (std::map<std::string, std::string>{{"a", "text"}, {"b", R"({"c":[1,2]})"}, {"d", "3"}}));

    // Through the fetch, from the data folder's file.
    const fs::path file = dir_ / "remote_config.json";
    WriteAll(file, R"({"adconfig":)" + Nested(200000) + "}");
    DesktopRemoteConfig config(file.string());
    config.FetchAsync(0, nullptr);
    // The fetch is asynchronous, so it is flushed before its result is activated. A refused file
    // still lets ActivateFetched return true; its key then reads as empty text.
    config.Flush();
    EXPECT_TRUE(config.ActivateFetched());
    EXPECT_EQ(config.GetString("adconfig"), "");
}

TEST_F(OutsideFiles, SettingsTakeTextsOfAFlatObjectAndCountTheRest) {
    // The ignored count is compared only for texts that are read, and why only for those refused,
    // where it needs to be just a part of the reason.
    struct Case {
        std::string text;
        bool read;
        int ignored;
        const char* why;
    };
    const std::vector<Case> cases = {
        {R"({"a":"1","b":"two"})", true, 0, ""},
        {R"({"a":"1","b":2,"c":{"d":"e"},"e":null})", true, 3, ""},
        {R"(["a","b"])", false, 0, "not a JSON object"},
        {"{\"a\":" + Nested(200000) + "}", false, 0, "nested deeper"},
        {"{\"a\":", false, 0, "parse"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, since the nested case is over 400,000 long.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string why;
        // Starts at -1, a count no case expects, so a reader that leaves it unset is noticed.
        int ignored = -1;
        auto values = Settings::ReadValues(c.text, why, ignored);
        // An assertion, not an expectation: it ends the test before values->at could use an empty
        // optional.
        ASSERT_EQ(values.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(values->at("a"), "1");
            EXPECT_EQ(ignored, c.ignored);
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

// One value that is not text damages the whole file here, even beside a good FB_TOKEN, whereas
// Settings::ReadValues skips such values and counts them.
TEST_F(OutsideFiles, ADamagedCredentialFileIsMovedAsideAndNeverWrittenOver) {
    const std::vector<std::string> damaged = {
        "garbage{",
        "",
        R"(["FB_TOKEN","x"])",
        R"({"FB_TOKEN":"x","LEVEL":3})",
        R"({"FB_TOKEN":{"nested":"x"}})",
        Nested(200000),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 40));
        const fs::path file = dir_ / "credentials.json";
        // Removes the copy left by the previous round, so the comparison below sees only what this
        // round moved aside.
        fs::remove(dir_ / "credentials.json.damaged");
        WriteAll(file, text);
        engine::Log::ClearRecent();
        CredentialStore store(file.string());
        EXPECT_EQ(store.Get("FB_TOKEN", "none"), "none");
        const std::string log = engine::Log::Recent(20);
        EXPECT_EQ(Occurrences(log, "CredentialStore: credentials.json is damaged"), 1) << log;
        EXPECT_EQ(ReadAll(dir_ / "credentials.json.damaged"), text) << "kept whole beside";
        // Storing works again after the damaged file is moved. The copy is compared a second time
        // to show that this write did not touch it.
        EXPECT_TRUE(store.Set("GOOGLE_ID_TOKEN", "g"));
        EXPECT_EQ(store.Get("GOOGLE_ID_TOKEN", ""), "g");
        EXPECT_EQ(ReadAll(dir_ / "credentials.json.damaged"), text);
    }
}

TEST_F(OutsideFiles, CredentialWritesFollowNoPlantedLinkStayPrivateAndRefuseNonUtf8) {
    const fs::path file = dir_ / "credentials.json";
    const fs::path outside = dir_ / "outside.txt";
    WriteAll(outside, "keep me");
    // The names a fixed temporary would take: each a link to a file the store must never touch.
    for (const char* planted : {"credentials.json.tmp", ".credentials.json.tmp", "credentials.json.part"})
        fs::create_symlink(outside, dir_ / planted);
    CredentialStore store(file.string());
    ASSERT_TRUE(store.Set("FB_TOKEN", "token-1"));
    EXPECT_EQ(ReadAll(outside), "keep me");
    // The stored file must be a real file, not one of the planted links renamed into place.
    EXPECT_FALSE(fs::is_symlink(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the nine permission
    // bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its user only";

    engine::Log::ClearRecent();
    // Starts true so that a Set that throws, and so assigns nothing, also fails the check that
    // follows.
    bool stored = true;
    EXPECT_NO_THROW(stored = store.Set("FB_TOKEN", std::string("bad \xff\xfe text")));
    EXPECT_FALSE(stored);
    EXPECT_EQ(store.Get("FB_TOKEN", ""), "token-1") << "the earlier value stays";
    const std::string log = engine::Log::Recent(20);
    EXPECT_NE(log.find("is not UTF-8 text"), std::string::npos) << log;
    EXPECT_EQ(log.find("bad "), std::string::npos) << "the value is never logged";
    for (const auto& entry : fs::directory_iterator(dir_)) {
        // The planted ".credentials.json.tmp" would itself match the name searched for below, so
        // links are passed over and only real leftovers count.
        if (entry.is_symlink()) continue;
        EXPECT_EQ(entry.path().filename().string().find(".credentials.json."), std::string::npos)
            << "no temporary left: " << entry.path();
    }
}

// A folder in the file's place is not treated as damage: the credential store gives defaults,
// refuses to write and makes no ".damaged" copy.
TEST_F(OutsideFiles, AFolderWhereAFileBelongsIsNamedAndLeftAlone) {
    fs::create_directories(dir_ / "remote_config.json");
    DesktopRemoteConfig config((dir_ / "remote_config.json").string());
    config.FetchAsync(0, nullptr);
    config.Flush();
    EXPECT_NE(engine::Log::Recent(10).find("remote config file is not a file"), std::string::npos);

    fs::create_directories(dir_ / "credentials.json");
    engine::Log::ClearRecent();
    CredentialStore store((dir_ / "credentials.json").string());
    EXPECT_EQ(store.Get("FB_TOKEN", "none"), "none");
    EXPECT_FALSE(store.Set("FB_TOKEN", "x"));
    EXPECT_TRUE(fs::is_directory(dir_ / "credentials.json")) << "not moved, not replaced";
    EXPECT_FALSE(fs::exists(dir_ / "credentials.json.damaged"));
    EXPECT_NE(engine::Log::Recent(10).find("is not a file"), std::string::npos);
}

// The report path is a folder, so no write can succeed. All 47 entries must still be kept, with
// one complaint between them.
TEST_F(OutsideFiles, ACrashReportThatCannotBeWrittenIsToldOnce) {
    const fs::path folder = dir_ / "crash_report.txt";
    fs::create_directories(folder);
    CrashReporter crash(folder.string());
    for (int i = 0; i < 47; ++i) crash.Log("breadcrumb " + std::to_string(i));
    // 100 lines leave room for a complaint per entry, so finding just 1 shows that the repeats
    // were held back.
    const std::string log = engine::Log::Recent(100);
    EXPECT_EQ(Occurrences(log, "CrashReporter: cannot write"), 1) << log;
    EXPECT_EQ(crash.Entries().size(), 47u) << "the entries stay in memory";
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/Paths.h"
#include "platform/DesktopPlugin.h"
#include "platform/FakeNativePlugin.h"
#include "platform/Firebase.h"
#include "platform/LocalNotifications.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Resets the data folder and the overrides after each test, since both outlive the test object.
// The process id and test name in the path keep parallel runs apart.
class TempDataDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tw-platform-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::Paths::SetDataDir(dir_.string());
    }
    void TearDown() override {
        engine::Paths::SetDataDir("");
        Settings::ClearOverrides();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// Turns each callback into one string, so a single vector comparison checks kind, argument and
// order. The vector has no lock: a test that triggers callbacks from another thread must join it
// before reading.
struct RecordingListener : NativeInterfaceListener {
    std::vector<std::string> events;
    void alertButtonClicked(const std::string& b) override { events.push_back("clicked:" + b); }
    void alertButtonCanceled() override { events.push_back("canceled"); }
    // The flag means canceled, so true records "share:canceled" and false "share:done".
    void showShareClosed(bool c) override { events.push_back(c ? "share:canceled" : "share:done"); }
    void takePhotoSucceeded(const std::string& p) override { events.push_back("photo:" + p); }
    void takePhotoCanceled() override { events.push_back("photo:canceled"); }
    void selectAlbumSucceeded(const std::string& p) override { events.push_back("album:" + p); }
    void selectAlbumCanceled() override { events.push_back("album:canceled"); }
    void OnPermissionGranted(int s) override { events.push_back("permission:" + std::to_string(s)); }
};

}  // namespace

// The territory is the part between the underscore and a following dot or at sign, given in
// capitals: "pt_br.utf8@euro" gives "BR". Locales without one, and a territory that is not letters
// such as "1234", give empty text.
TEST(DesktopPluginFacts, CountryComesFromTheTerritoryOfTheLocale) {
    struct Case {
        const char* locale;
        const char* country;
    } cases[] = {{"de_DE.UTF-8", "DE"},
                 {"en_US", "US"},
                 {"pt_br.utf8@euro", "BR"},
                 {"sr_RS@latin", "RS"},
                 {"C.UTF-8", ""},
                 {"POSIX", ""},
                 {"fr", ""},
                 {"", ""},
                 {"ko_KR.eucKR", "KR"},
                 {"xx_1234.UTF-8", ""}};
    for (auto& c : cases) EXPECT_EQ(DesktopPlugin::CountryFromLocale(c.locale), c.country) << c.locale;
}

TEST(DesktopPluginFacts, LcAllWinsOverLang) {
    // Copied into strings at once, because the pointer from getenv may not survive the setenv
    // calls below.
    std::string oldAll = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    std::string oldLang = std::getenv("LANG") ? std::getenv("LANG") : "";
    setenv("LANG", "hr_HR.UTF-8", 1);
    unsetenv("LC_ALL");
    DesktopPlugin plugin;
    EXPECT_EQ(plugin.LocaleCountry(), "HR");
    // The same plugin object must now answer "NO", so the locale has to be looked up on each call
    // and not kept from the first.
    setenv("LC_ALL", "nb_NO.UTF-8", 1);
    EXPECT_EQ(plugin.LocaleCountry(), "NO");
    // Empty stands for a variable that was not set, so it is removed again; one that was set but
    // empty also ends up removed.
    oldAll.empty() ? unsetenv("LC_ALL") : setenv("LC_ALL", oldAll.c_str(), 1);
    oldLang.empty() ? unsetenv("LANG") : setenv("LANG", oldLang.c_str(), 1);
}

TEST(DesktopPluginFacts, MemoryInUseIsTheResidentSetInMegabytes) {
    // 2048 kB divided by 1024 gives 2 MB. A missing VmRSS line, or one without a number, gives 0
    // rather than an error.
    EXPECT_FLOAT_EQ(DesktopPlugin::ResidentMegabytesFromStatus("Name:\tx\nVmRSS:\t    2048 kB\nThreads: 1\n"),
                    2.0f);
    EXPECT_EQ(DesktopPlugin::ResidentMegabytesFromStatus("Name:\tx\n"), 0.0f);
    EXPECT_EQ(DesktopPlugin::ResidentMegabytesFromStatus("VmRSS:\tlots\n"), 0.0f);
    DesktopPlugin plugin;
    EXPECT_GT(plugin.UsedMemoryMegabytes(), 0.0f);
}

TEST(DesktopPluginFacts, PackageAndVersionComeFromTheBuild) {
    DesktopPlugin plugin;
    EXPECT_EQ(plugin.PackageName(), "com.quorvane.tarnwhistle");
    EXPECT_FALSE(plugin.VersionName().empty());
}

TEST(DesktopPluginFacts, ScreenFactsAreNeutralOrRealButNeverFail) {
    DesktopPlugin plugin;  // offscreen driver under CTest: a display mode but no real display
    DisplayMetrics m = plugin.Metrics();
    EXPECT_GE(m.widthPixels, 0);
    EXPECT_GE(m.ydpi, 0.0f);
    EXPECT_FALSE(plugin.HasDisplay());
}

TEST_F(TempDataDir, AdvertisingIdIsKeptInTheDataFolder) {
    // Every call here builds a new plugin, so an equal id can only have outlived the object that
    // made it.
    std::string first = DesktopPlugin().AdvertisingId();
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(DesktopPlugin().AdvertisingId(), first);
    // A damaged file is replaced by a fresh id, which then stays.
    std::ofstream(dir_ / "advertising_id") << "garbage\n";
    std::string second = DesktopPlugin().AdvertisingId();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), 36u);
    EXPECT_EQ(DesktopPlugin().AdvertisingId(), second);
}

TEST(DesktopPluginPages, OnlyWellFormedAddressesAreOpenedAndHeadlessOpensNothing) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.com/a?b=c", true},
                 {"market://details?id=x", true},
                 {"mailto:a@b.c", true},
                 {"no scheme", false},
                 {"://x", false},
                 {"https://a b", false},
                 {"http://x\n; rm -rf", false},
                 {"", false},
                 {"1http://x", false}};
    for (auto& c : cases) EXPECT_EQ(DesktopPlugin::IsOpenableUrl(c.url), c.ok) << c.url;
    DesktopPlugin plugin;
    // This address is well formed, so the refusal comes from running without a display.
    EXPECT_FALSE(plugin.OpenURL("https://example.com"));
    EXPECT_FALSE(plugin.OpenStore(""));
}

// Market addresses keep their path and query under the web store's address; text without a scheme
// is taken as a package name.
TEST(DesktopPluginPages, StorePagesBecomeWebAddresses) {
    EXPECT_EQ(DesktopPlugin::StoreAddress("market://details?id=com.a.b"),
              "https://play.google.com/store/apps/details?id=com.a.b");
    EXPECT_EQ(DesktopPlugin::StoreAddress("market://search?c=apps&q=ball"),
              "https://play.google.com/store/search?c=apps&q=ball");
    EXPECT_EQ(DesktopPlugin::StoreAddress("com.a.b"),
              "https://play.google.com/store/apps/details?id=com.a.b");
}

TEST(DesktopPluginAlerts, HeadlessAlertWaitsForAnAnswerFromAnyThread) {
    DesktopPlugin plugin;
    auto listener = std::make_shared<RecordingListener>();
    plugin.SetListener(listener);
    EXPECT_FALSE(plugin.AnswerAlert("OK"));  // nothing waits yet
    plugin.ShowAlert("Title", "Body", "OK", "Cancel");
    ASSERT_TRUE(plugin.Pending());
    EXPECT_EQ(plugin.Pending()->negative, "Cancel");
    // The join makes sure the listener has been called and the alert is gone before this thread
    // goes on.
    std::thread([&] { EXPECT_TRUE(plugin.AnswerAlert("OK")); }).join();
    EXPECT_FALSE(plugin.Pending());
    plugin.ShowAlert("T", "B", "OK", "");
    // An alert shown without a negative button can still be canceled, but only once: the second
    // call finds nothing pending and returns false.
    EXPECT_TRUE(plugin.CancelAlert());
    EXPECT_FALSE(plugin.CancelAlert());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"clicked:OK", "canceled"}));
}

TEST(NativePluginCurrent, DefaultsToTheDesktopAndCountsChanges) {
    // The counter belongs to the process and other tests may have moved it, so only the difference
    // is checked.
    auto before = NativePlugin::Generation();
    EXPECT_NE(dynamic_cast<DesktopPlugin*>(&NativePlugin::Current()), nullptr);
    FakeNativePlugin fake;
    {
        ScopedNativePlugin scope(fake);
        EXPECT_EQ(&NativePlugin::Current(), &fake);
    }
    EXPECT_NE(&NativePlugin::Current(), &fake);
    // Installing the fake is one change and restoring the earlier plugin at the end of the scope
    // is another, hence 2.
    EXPECT_EQ(NativePlugin::Generation(), before + 2);
}

TEST_F(TempDataDir, SettingsPreferOverridesThenTheEnvironment) {
    // The key is put in capitals, its dots become underscores and a prefix is added; "test.value"
    // is therefore set below as TARNWHISTLE_TEST_VALUE.
    EXPECT_EQ(Settings::EnvironmentName("control_center.address"), "TARNWHISTLE_CONTROL_CENTER_ADDRESS");
    EXPECT_FALSE(Settings::Get("test.value"));
    setenv("TARNWHISTLE_TEST_VALUE", "from-env", 1);
    EXPECT_EQ(Settings::Get("test.value", ""), "from-env");
    Settings::Override("test.value", "from-override");
    EXPECT_EQ(Settings::Get("test.value", ""), "from-override");
    // nullopt takes the override away, which lets the environment's value show again.
    Settings::Override("test.value", std::nullopt);
    EXPECT_EQ(Settings::Get("test.value", ""), "from-env");
    unsetenv("TARNWHISTLE_TEST_VALUE");
    Settings::Override("test.flag", "off");
    EXPECT_FALSE(Settings::GetBool("test.flag", true));
    // "maybe" is neither yes nor no, so the default decides. With the default true in both calls,
    // only "off" can give false.
    Settings::Override("test.flag", "maybe");
    EXPECT_TRUE(Settings::GetBool("test.flag", true));
}

TEST_F(TempDataDir, DesktopFirebaseChecksOnAWorkerAndReportsBySetting) {
    for (bool enabled : {true, false}) {
        Settings::Override("firebase.enabled", enabled ? "1" : "0");
        DesktopFirebase firebase;
        // Carries the status and the callback's thread id back to the test; get() blocks until the
        // callback has run.
        std::promise<std::pair<DependencyStatus, std::thread::id>> result;
        firebase.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            result.set_value({s, std::this_thread::get_id()});
        });
        auto [status, thread] = result.get_future().get();
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(status, enabled ? DependencyStatus::Available : DependencyStatus::Unavailable);

        // Removes the first round's report, so that the disabled round can show that it writes
        // nothing.
        fs::remove(dir_ / "crash_report.txt");
        auto& crash = firebase.Crashlytics();
        crash.SetUserId("adid-1");
        crash.SetCustomKey("it", "2024-01-01+00%3a00%3a00+GMT");
        // The line break must come out as a space, which keeps the report at one line per entry.
        crash.Log("line one\nline two");
        crash.RecordException("Exception", "boom");
        std::ifstream in(dir_ / "crash_report.txt");
        std::vector<std::string> lines;
        // Drops everything up to the first space, the part of each line that the expected texts
        // leave out. In a line without a space, npos + 1 wraps to 0 and the whole line is kept.
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
        if (enabled) {
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"user_id adid-1", "key it=2024-01-01+00%3a00%3a00+GMT",
                                                "log line one line two", "non_fatal Exception: boom"}));
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(crash.Entries().empty());
        }
    }
}

TEST(FakeFirebaseCheck, EndsWhenTheTestSays) {
    FakeFirebase firebase;
    // Stays empty until the callback runs, which shows that starting the check does not finish it.
    std::optional<DependencyStatus> got;
    EXPECT_FALSE(firebase.CompleteCheck(DependencyStatus::Available));
    firebase.CheckAndFixDependenciesAsync([&](DependencyStatus s) { got = s; });
    EXPECT_TRUE(firebase.CheckPending());
    EXPECT_FALSE(got);
    EXPECT_TRUE(firebase.CompleteCheck(DependencyStatus::Unavailable));
    EXPECT_EQ(got, DependencyStatus::Unavailable);
    EXPECT_FALSE(firebase.Crashlytics().Enabled());
}

TEST(Messaging, DeliversToListenersUntilRemoved) {
    Messaging messaging;
    std::vector<std::string> got;
    // The returned id is what RemoveListener takes. After removal "def" reaches nobody, while the
    // message listener is left in place.
    int a = messaging.AddTokenListener([&](const std::string& t) { got.push_back("token:" + t); });
    messaging.AddMessageListener([&](const PushMessage& m) { got.push_back("msg:" + m.data.at("idx")); });
    messaging.DeliverToken("abc");
    messaging.DeliverMessage({"sender", {{"idx", "7"}}, std::nullopt});
    messaging.RemoveListener(a);
    messaging.DeliverToken("def");
    EXPECT_EQ(got, (std::vector<std::string>{"token:abc", "msg:7"}));
}

TEST(DesktopNotificationsSchedule, KeepsAndCancelsBySlot) {
    DesktopNotifications n;
    EXPECT_TRUE(n.RegistNotification("body", "title", "2024-05-02 20:00:00", true, 3));
    // An assertion, because at(3) on the next line would throw if the slot were empty.
    ASSERT_EQ(n.Scheduled().count(3), 1u);
    EXPECT_EQ(n.Scheduled().at(3).title, "title");
    // Canceling tells whether the slot held anything: true the first time, false the second.
    EXPECT_TRUE(n.UnregistNotification(3));
    EXPECT_FALSE(n.UnregistNotification(3));
    EXPECT_TRUE(n.Scheduled().empty());
}

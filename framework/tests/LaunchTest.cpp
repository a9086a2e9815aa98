// The framework brought up over the platform's own seams (their scriptable fakes).
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "FrameworkFixture.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/DeviceServices.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Wallet.h"
#include "platform/FakeNativePlugin.h"
#include "platform/Firebase.h"

using namespace Quorvane;

namespace {

// Makes the scriptable plugin and Firebase fakes current for each test, before it picks its device
// services and launches.
class LaunchTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::NativePlugin::SetCurrent(&plugin);
        platform::Firebase::SetCurrent(&firebase);
        Native::AndroidExt::Reset();
    }
    void TearDown() override {
        // The base goes first, so the engine and the framework state are torn down while the fakes
        // are still current. The pointers are cleared afterwards, before the fakes themselves are
        // destroyed.
        FrameworkTest::TearDown();
        platform::Firebase::SetCurrent(nullptr);
        platform::NativePlugin::SetCurrent(nullptr);
        Native::AndroidExt::Reset();
    }
    platform::FakeNativePlugin plugin;
    platform::FakeFirebase firebase;
};

TEST_F(LaunchTest, FrameworkComesUpOverTheDeviceServices) {
    plugin.versionName = "2.0";
    // The launch has to complete even though the plugin's init result is false; the checks below
    // all expect a working framework.
    plugin.initResult = false;
    LaunchOptions o;
    o.settings.appID = "tarnwhistle";
    // Fills the options with the device's own services, so it has to come before Launch.
    UseDeviceServices(o);
    Launch(o);
    EXPECT_TRUE(LogHas("\ttarnwhistle (com.quorvane.test) Version: 2.0[r0/0]"));
    ASSERT_NE(Platform::Holder(), nullptr);
    EXPECT_TRUE(Wallet::IsValid());
    EXPECT_EQ(Profile::InstallVersion(), "2.0");
    EXPECT_FALSE(Platform::IsEU());
    // The launch leaves the Firebase check open, and the fake finishes it when told to, so the
    // test decides when the result arrives.
    ASSERT_TRUE(firebase.CheckPending());
    firebase.CompleteCheck(platform::DependencyStatus::Available);
    EXPECT_TRUE(Platform::CheckAndFixedFirebase());
    // The crash keys are looked for after a frame has followed the finished check.
    eng->RunFrames(1);
    bool keyed = false;
    for (auto& e : firebase.Crashlytics().Entries()) keyed = keyed || e.find("iv") != std::string::npos;
    EXPECT_TRUE(keyed);
    // Store pages go through the plugin's opener.
    Store::Penwick::OpenStore();
    ASSERT_FALSE(plugin.openedUrls.empty());
    EXPECT_EQ(plugin.openedUrls.back(), "market://details?id=com.quorvane.test");
    eng->RunFrames(5);
}

// The desktop's crash reporting behind the logger: once the check (on its worker thread) found
// Firebase usable, the user id, the install keys, breadcrumbs and non-fatal reports reach its file.
TEST_F(LaunchTest, CrashReportsReachTheDesktopFile) {
    // The process id keeps parallel runs apart, and a leftover file is removed since its old lines
    // could satisfy the search at the end.
    const auto file =
        std::filesystem::temp_directory_path() / ("fw-crash-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(file);
    {
        platform::DesktopFirebase desktop({.available = true, .crashFile = file.string()});
        platform::Firebase::SetCurrent(&desktop);
        LaunchOptions o;
        UseDeviceServices(o);
        Launch(o);
        // The result comes from another thread, so frames are run with a 1 ms pause between them
        // until it is in. The limit of 2000 rounds, at least two seconds, makes a check that never
        // finishes fail at the assertion below and not hang.
        for (int i = 0; i < 2000 && !Platform::FinishedCheckFirebase(); ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(Platform::CheckAndFixedFirebase());
        eng->RunFrames(1);
        Debugger::LogWarning("after the check");
        // The plain runtime_error is filed under the type "Exception", which gives the line
        // "non_fatal Exception: boom".
        Diagnostics::TraceListener::ReportCrashlyticsNonFatal(std::runtime_error("boom"));
        // The fixture's fake becomes current again before the block ends and destroys the desktop
        // object; the file is read after that.
        platform::Firebase::SetCurrent(&firebase);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The two install keys are matched up to the equals sign, so their values are left open.
    for (const std::string& entry :
         {"user_id " + Profile::ADID(), std::string("key it="), std::string("key iv="),
          std::string("log after the check"), std::string("non_fatal Exception: boom")})
        EXPECT_NE(text.str().find(entry), std::string::npos) << entry << "\n" << text.str();
    std::filesystem::remove(file);
}

}  // namespace

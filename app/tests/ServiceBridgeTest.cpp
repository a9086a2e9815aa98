// The game on the real services (ServiceBridge): the app flow's seams reach the ad manager, the
// consent step, the cloud record store and the analytics sink rather than the stand-ins.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppFixture.h"
#include "Quorvane/Context.h"
#include "Quorvane/FirebaseSync.h"
#include "Quorvane/GDPR/QVConsent.h"
#include "Quorvane/Promotion/AdManager.h"
#include "engine/Paths.h"
#include "platform/AnalyticsSdk.h"
#include "tarnwhistle/ServiceBridge.h"

namespace apptest {
namespace {

class ServiceBridgeTest : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        platform::AnalyticsSdk::SetCurrent(nullptr);
        platform::AttributionSdk::SetCurrent(nullptr);
    }
    // One launch with the real services, the terms already agreed (no consent screen waits). The
    // analytics and attribution files are this test's own: the built-in sinks keep the data folder
    // of the process's first use, and each test has its own folder.
    void LaunchOnServices() {
        StartEngine();
        Quorvane::QVConsent::ResetForTests();
        Quorvane::FirebaseFileSystem::Instance()->ResetForTests();
        std::filesystem::create_directories(DataDir());
        engine::Paths::SetDataDir(DataDir());
        analytics = std::make_unique<platform::DesktopAnalytics>(DataDir() + "/analytics_events.jsonl");
        platform::AnalyticsSdk::SetCurrent(analytics.get());
        attribution = std::make_unique<platform::DesktopAttribution>(DataDir() + "/attribution_events.jsonl");
        platform::AttributionSdk::SetCurrent(attribution.get());
        prefs->StoreText("TOS_Agreed", "yes");
        prefs->StoreText("Targeting_Ads_Agreed", "yes");
        Quorvane::LaunchOptions fw = Options();
        tarnwhistle::InstallServices(fw);
        OpenGame(fw, 0);
        RunUntilFirstPage(1200);
    }
    std::string DataDir() const { return (Dir() / "data").string(); }
    std::unique_ptr<platform::DesktopAnalytics> analytics;
    std::unique_ptr<platform::DesktopAttribution> attribution;
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ServiceBridgeTest, TheAppFlowsSeamsReachTheRealServices) {
    LaunchOnServices();
    ASSERT_NE(Page(), nullptr) << "the first page opens on the real services";

    // Ads: the framework's slot holds the ad manager, and the app's facade speaks to it.
    auto* real = dynamic_cast<Quorvane::Promotion::AdManager*>(Quorvane::Context::AdManager.Get());
    ASSERT_NE(real, nullptr);
    tarnwhistle::IAppAds* ads = tarnwhistle::AdManager::Current();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(dynamic_cast<tarnwhistle::SimulatedAdManager*>(ads), nullptr);
    int prevShows = 0;
    const int id = ads->OnPrevShow.Add([&](tarnwhistle::AdType) { ++prevShows; });
    real->OnPrevShow.Raise(Quorvane::Promotion::AdType::INTERSTITIAL);
    EXPECT_EQ(prevShows, 1) << "the manager's events reach the app's listeners";
    ads->OnPrevShow.Remove(id);

    // Records go through the cloud-mirroring store; the launch's events reach the analytics sink's file.
    EXPECT_FALSE(Quorvane::FirebaseFileSystem::Instance()->Keys.empty());
    const std::string events = ReadAll(DataDir() + "/analytics_events.jsonl");
    EXPECT_NE(events.find("\"name\":\"LoadCompleteTime\""), std::string::npos) << events;
    EXPECT_EQ(Problems(), "");
}

// A later launch on the recording stand-ins reports its stages and rich events to them, not to the
// sinks the real services installed.
TEST_F(ServiceBridgeTest, ALaunchOnOtherServicesReportsThroughItsOwn) {
    LaunchOnServices();
    ASSERT_NE(Page(), nullptr);
    Launch();
    events.lines.clear();
    tarnwhistle::Analytics::startStageEvent("stage-a");
    tarnwhistle::Analytics::TrackRichEvent("rich-a");
    EXPECT_TRUE(events.Has("stage.start stage-a"));
    EXPECT_TRUE(events.Has("af rich-a"));
}

}  // namespace
}  // namespace apptest

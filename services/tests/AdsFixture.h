/*
 * Launches the framework with the ad manager on a scripted desktop ad network and lets a test move
 * time, frames and network answers by hand. SetUp prepares resources, network, Remote Config and
 * locale, but launches nothing; a test calls Start, or Relaunch for another launch, after
 * adjusting them. Network answers arrive in two steps, a flush of the network and then frames on
 * the main thread, which Pump and CloseAd combine. The recording services keep what the manager
 * reports, and the raw pointers to them are renewed by each Start, so none may be kept across a
 * Relaunch.
 */
#pragma once
// A launched framework on the manual clock with the real ad manager on the desktop ad network, a
// scripted Remote Config, recording analytics and attribution, and resources of the test's own
// (ad configuration and zones; the fonts of the build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "FrameworkFixture.h"
#include "Quorvane/Context.h"
#include "Quorvane/GDPR/QVConsent.h"
#include "Quorvane/Launch.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Promotion/AdManager.h"
#include "Quorvane/Promotion/AdServices.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "platform/DesktopAdNetwork.h"
#include "platform/FakeNativePlugin.h"
#include "platform/RemoteConfig.h"

namespace adstest {

using fwtest::Log;
using namespace Quorvane;
using namespace Quorvane::Promotion;

inline const char* kAdConfig = R"({"order":[
  {"adNetwork":"admob","adType":"INTERSTITIAL","primaryKey":"unit/inter"},
  {"adNetwork":"admob","adType":"VIDEO","primaryKey":"unit/video"},
  {"adNetwork":"admob","adType":"BANNER","primaryKey":"NONE"}]})";
// Intervals are in seconds and the order of entries matters. "dup" appears twice for IN with
// different intervals, so a test can tell which entry was picked.
inline const char* kZones = R"([
  {"Name":"clear","When":"OUT","Interval":60},
  {"Name":"resume","When":"IN","Interval":120},
  {"Name":"nowhere","When":"NONE","Interval":0},
  {"Name":"dup","When":"IN","Interval":10},
  {"Name":"dup","When":"IN","Interval":99},
  {"Name":"dup","When":"OUT","Interval":500}])";

// Answers the dependency check at once with usable or, when deferred is set, holds the callback
// until Answer is called.
struct Firebase final : IFirebase {
    bool usable = true;
    bool deferred = false;  // answer only when the test says so
    std::function<void(bool)> pending;
    void CheckDependencies(std::function<void(bool)> done) override {
        if (deferred)
            pending = std::move(done);
        else
            done(usable);
    }
    void Answer() {
        // The callback is taken out of pending before it runs, so a second Answer does nothing and
        // a check started from within the callback can store its own.
        if (auto done = std::exchange(pending, nullptr)) done(usable);
    }
    void SetAnalyticsCollectionEnabled(bool) override {}
    int OnTokenReceived(std::function<void(const std::string&)>) override { return 1; }
};
// One object stands in for two services, and only the control-center calls are counted.
struct Quiet final : IControlCenter, IAndroidPlugin {
    int controlCenterCalls = 0;
    void GetControlCenterInfo() override { ++controlCenterCalls; }
    bool Init() override { return true; }
};
// Writes tracking switches and events as plain text, so tests can compare whole lists. It
// registers itself in the Context slot when it is created.
struct Attribution final : engine::Component, IAttribution {
    Log events;
    void OnCreate() override { Context::AppsFlyerHelper.Set(this, this); }
    void TrackingONOFF(bool off) override { events.push_back(off ? "tracking off" : "tracking on"); }
    void TrackRichInAppEvent(const std::string& name, const std::map<std::string, std::string>& v) override {
        std::string s = name;
        // The map iterates in key order, so the text is the same however the caller filled it.
        for (auto& [k, x] : v) s += "|" + k + "=" + x;
        events.push_back(s);
    }
};
// Records what reaches the framework object's children (the play page's pause handling).
struct PauseWatch final : engine::Component {
    // Must be set before the first pause change arrives, since it is used unchecked; Start does so
    // right after attaching.
    Log* log = nullptr;
    void OnPauseChange(bool p) override { log->push_back(p ? "app paused" : "app resumed"); }
};

class AdsTest : public fwtest::FrameworkTest {
public:
    void SetUp() override {
        FrameworkTest::SetUp();
        GDPRReset();
        // The process id and a counter keep the folders of parallel runs and of successive tests
        // apart.
        res = std::filesystem::temp_directory_path() /
              ("adsres-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
        std::filesystem::create_directories(res / "Consent");
        std::error_code ec;
        // The error code takes a failure here without throwing, so a missing folder does not stop
        // the setup.
        std::filesystem::create_directory_symlink(std::filesystem::path(TW_DEFAULT_RESOURCE_DIR) / "Fonts",
                                                  res / "Fonts", ec);
        std::filesystem::copy_file(std::filesystem::path(TW_SOURCE_DIR) / "content/ads/Consent/Quorvane.json",
                                   res / "Consent/Quorvane.json", ec);
        WriteResource("adconfig.android.json", kAdConfig);
        WriteResource("InterstitialZone.json", kZones);
        engine::Paths::SetResourceDir(res.string());
        platform::DesktopAdNetwork::Script s;
        // Pump's default of 0.6 s is chosen against this latency, and the watch times in the tests
        // against the 2 s countdown below it. Changing either one affects them all.
        s.latencySeconds = 0.5;
        s.countdownSeconds = 2;
        s.adapterName = "DesktopMediationAdapter";
        net = std::make_unique<platform::DesktopAdNetwork>(s);
        // The global holds a plain pointer while the fixture owns the network, so TearDown clears
        // it before freeing the object.
        platform::AdNetwork::SetCurrent(net.get());
        rc = std::make_unique<platform::DesktopRemoteConfig>((res / "remote_config.json").string());
        platform::RemoteConfig::SetCurrent(rc.get());
        plugin.versionName = "1.2.0";
        SetLocale("US");
    }
    void TearDown() override {
        // Order matters: pending answers are drained first, then the engine goes, then the globals
        // are cleared, and only then are the network and Remote Config freed.
        net->Flush();
        rc->Flush();
        eng.reset();
        platform::AdNetwork::SetCurrent(nullptr);
        platform::RemoteConfig::SetCurrent(nullptr);
        platform::NativePlugin::SetCurrent(nullptr);
        GDPRReset();
        net.reset();
        rc.reset();
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        FrameworkTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(res, ec);
    }
    static void GDPRReset() { QVConsent::ResetForTests(); }

    void WriteResource(const std::string& name, const std::string& text) {
        std::ofstream(res / name, std::ios::binary) << text;
    }
    void SetLocale(const std::string& country) {
        // The country is kept by both the plugin and the bridge, and the two must agree.
        plugin.localeCountry = country;
        bridge->locale = country;
        platform::NativePlugin::SetCurrent(&plugin);  // a new generation: cached facts are read again
    }

    // The framework's launch with the ad services, as the app does it.
    void Start() {
        bridge->version = plugin.versionName;
        LaunchOptions o;
        o.nativeBridge = bridge;
        o.firebase = firebase;
        o.controlCenter = quiet;
        o.androidPlugin = quiet;
        o.lightAnalytics = light;
        o.serviceComponents = [this](engine::SceneObject& root) {
            analytics = root.Attach<fwtest::FakeAnalytics>();
            pauses = root.Attach<PauseWatch>();
            pauses->log = &journal;
        };
        UseAdServices(o);
        // Keeps the callback as it stands after UseAdServices and wraps it, so everything attached
        // there still comes first and the attribution recorder is added last.
        auto withAttribution = o.serviceComponents;
        o.serviceComponents = [this, withAttribution](engine::SceneObject& root) {
            withAttribution(root);
            attribution = root.Attach<Attribution>();
        };
        Launch(o);
        ads = AdManager::Current();
        // A failed ASSERT leaves only Start, not the test that called it.
        ASSERT_NE(ads, nullptr);
    }
    // A second launch of the app on the same preference store.
    void Relaunch() {
        // Drains answers meant for the old launch before its engine is destroyed. The network
        // itself stays, with its script and load count, and so does the journal.
        net->Flush();
        rc->Flush();
        eng.reset();
        ResetFrameworkForTests();
        GDPRReset();
        OpenPrefs();
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        Start();
    }

    void Frames(int n = 1) { eng->RunFrames(n); }
    // Real time passes; the network answers from its thread; the main thread takes the answers.
    void Pump(double seconds = 0.6) {
        // Time has to pass before the flush, or the answers would not be due yet.
        eng->RunSeconds(seconds);
        net->Flush();
        Frames(2);
    }
    // The player closes the ad; the network's close notification reaches the main-thread queue.
    void CloseAd() {
        net->PressClose();
        net->Flush();
        Frames(1);
    }
    // Until the real-time clock reads a whole second (a float with no fraction), for exact edges.
    void AlignToWholeSecond() {
        for (int i = 0; i < 240; ++i) {
            float t = engine::Time::realTime();
            // Looks for an exact whole value, because only then do the tests' subtractions come
            // out without rounding. It gives up after 240 frames.
            if (t == static_cast<float>(static_cast<int>(t)) && t > 0) return;
            Frames(1);
        }
        FAIL() << "the clock never read a whole second";
    }
    std::vector<std::string> Impressions() const {
        std::vector<std::string> out;
        for (auto& e : analytics->events)
            if (e.rfind("impression_v3|", 0) == 0) {
                // the "delay" value is real time: keep the stage, zone, adapter and type
                auto cut = e;
                // Cuts at the fifth bar. In "impression_v3|delay|clear|A|VIDEO|0.5" the fifth one
                // precedes 0.5, so "delay|clear|A|VIDEO" is left once the prefix is removed.
                int bars = 0;
                for (std::size_t i = 0; i < cut.size(); ++i)
                    if (cut[i] == '|' && ++bars == 5) {
                        cut.resize(i);
                        break;
                    }
                out.push_back(cut.substr(std::string("impression_v3|").size()));
            }
        return out;
    }

    std::filesystem::path res;
    std::unique_ptr<platform::DesktopAdNetwork> net;
    std::unique_ptr<platform::DesktopRemoteConfig> rc;
    platform::FakeNativePlugin plugin;
    std::shared_ptr<fwtest::FakeBridge> bridge = std::make_shared<fwtest::FakeBridge>();
    std::shared_ptr<Firebase> firebase = std::make_shared<Firebase>();
    std::shared_ptr<Quiet> quiet = std::make_shared<Quiet>();
    std::shared_ptr<fwtest::FakeLight> light = std::make_shared<fwtest::FakeLight>();
    // This and the three pointers below belong to the launched framework. They are null before
    // Start and go stale when the engine is reset.
    fwtest::FakeAnalytics* analytics = nullptr;
    Attribution* attribution = nullptr;
    PauseWatch* pauses = nullptr;
    AdManager* ads = nullptr;
    Log journal;

private:
    // Shared by all tests of the process, so each one gets a resource folder of its own.
    inline static int n_ = 0;
};

}  // namespace adstest

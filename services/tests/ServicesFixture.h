/*
 * Gives each test its own folder, stores and engine, and installs them through process-wide
 * SetCurrent pointers that the code under test reads. SetUp builds this state without starting the
 * game; a test then calls LaunchGame, which leaves the dependency check open, and FirebaseReady,
 * which ends it. Test doubles for the device and for Firebase go in through the launch options,
 * and tests steer them through the fixture's shared pointers. Results are read back from the
 * analytics lines and the recent log. Because the pointers are shared by the whole process,
 * TearDown clears them and resets the framework before the next test.
 */
#pragma once
// A fresh engine on the manual clock with the framework launched the way the game launches it, the
// services of this library in its seams, and the vendor SDKs replaced by desktop ones in memory
// (the cloud database is the local tree in the test's own folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Quorvane/AppsFlyerManager.h"
#include "Quorvane/Context.h"
#include "Quorvane/DeviceServices.h"
#include "Quorvane/FirebaseAnalyticsHelper.h"
#include "Quorvane/FirebaseSync.h"
#include "Quorvane/Launch.h"
#include "Quorvane/MultiLogin.h"
#include "Quorvane/OnlineServices.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Wallet.h"
#include "Quorvane/ZELTHHelper.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "platform/Accounts.h"
#include "platform/AnalyticsSdk.h"
#include "platform/CloudDatabase.h"

namespace svctest {

using Json = nlohmann::ordered_json;

// The device facts a test chooses (the locale decides the EU consent gate).
struct TestBridge : Quorvane::INativeBridge {
    // Read at each call, so a change made through the fixture's bridge shows from the next call
    // on.
    std::string locale = "KR", adid = "ad-123";
    std::string GetBundleIdentifier() override { return "com.quorvane.tarnwhistle"; }
    std::string GetBundleVersion() override { return "1.2.0"; }
    std::string GetCurrentLocaleID() override { return locale; }
    std::string StaticAdvertiserIdentifier() override { return adid; }
    float GetUsedMemoryByMegabytes() override { return 42; }
    engine::Vec2 GetScreenSize() override { return {1080, 1920}; }
    std::string DeviceModel() override { return "test-device"; }
    // The callback is dropped: code that waits for the player's answer gets none.
    void SystemAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                     std::function<void(bool)>) override {}
    void OpenURL(const std::string&) override {}
};

// A dependency check that ends when the test says so.
struct TestFirebase : Quorvane::IFirebase {
    // Filled by CheckDependencies and emptied by FirebaseReady. There is one slot, so a second
    // check replaces a callback that is still waiting.
    std::function<void(bool)> pending;
    void CheckDependencies(std::function<void(bool)> done) override { pending = std::move(done); }
    // Passes the setting on to the current analytics SDK, so a test can see its effect there.
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        platform::AnalyticsSdk::Current().SetCollectionEnabled(enabled);
    }
    int tokenHandlers = 0;
    std::vector<int> removed;
    int releases = 0;
    // Ids start at 41, so an id can't be mistaken for the number of handlers. The handler itself
    // is not kept, so no token reaches it from here.
    int OnTokenReceived(std::function<void(const std::string&)>) override { return ++tokenHandlers + 40; }
    void RemoveTokenHandler(int id) override { removed.push_back(id); }
    void ReleaseDefaultApp() override { ++releases; }
};

class ServicesTest : public ::testing::Test {
protected:
    // The seams are filled before the engine is built, and the stores need the folder, so the
    // folder comes first. The reset at the top drops what an earlier test left in the statics.
    void SetUp() override {
        ResetAll();
        // The process id keeps test processes that run side by side apart, the counter the tests
        // within one: process 4711 uses svctest-4711-0, then svctest-4711-1.
        dir_ = std::filesystem::temp_directory_path() /
               ("svctest-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        engine::Paths::SetDataDir(dir_.string());
        OpenPrefs();
        platform::AnalyticsSdk::SetCurrent(&analytics);
        platform::AttributionSdk::SetCurrent(&attribution);
        vault = std::make_unique<platform::CredentialStore>((dir_ / "credentials.json").string());
        platform::CredentialStore::SetCurrent(vault.get());
        platform::AccountProvider::SetCurrent(&accounts);
        localDb = std::make_unique<platform::LocalDatabase>((dir_ / "cloud.sqlite").string());
        platform::CloudDatabase::SetCurrent(localDb.get());
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        // From here on the log holds only what the test itself causes.
        engine::Log::ClearRecent();
    }
    // The engine goes first, while the services are still in place. The database and preferences
    // pointers are cleared before their objects are destroyed, so that neither is left dangling,
    // and the folder is removed after both stores are closed.
    void TearDown() override {
        eng.reset();
        ResetAll();
        platform::CloudDatabase::SetCurrent(nullptr);
        localDb.reset();
        platform::AnalyticsSdk::SetCurrent(nullptr);
        platform::AttributionSdk::SetCurrent(nullptr);
        platform::CredentialStore::SetCurrent(nullptr);
        platform::AccountProvider::SetCurrent(nullptr);
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
        engine::Paths::SetDataDir("");
        // With an error code remove_all reports a failure here instead of throwing, so a folder
        // that can't be deleted doesn't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Runs at both ends of a test. New static state that a test can change needs its reset here,
    // or it leaks into the next one.
    static void ResetAll() {
        Quorvane::ResetFrameworkForTests();
        Quorvane::ZELTHHelper::ResetForTests();
        Quorvane::FirebaseAnalyticsHelper::ResetForTests();
        Quorvane::AppsFlyerManager::ResetForTests();
        Quorvane::MultiLogin::ResetForTests();
        Quorvane::FirebaseFileSystem::Instance()->ResetForTests();
        Quorvane::FirebaseSync::SetRestoredListener(nullptr);
        DataContainer<Data::Root>::SetPostfixListener(nullptr);
    }
    // The old store is closed before the same file is opened again, so a test can call this midway
    // to go on with what was saved.
    void OpenPrefs() {
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
        prefs = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs.get());
    }
    // The framework's launch with this library's services in its seams.
    void LaunchGame() {
        // The test doubles are set before the two Use calls fill in the library's services, and
        // Launch comes after both.
        Quorvane::LaunchOptions o;
        o.nativeBridge = bridge;
        o.firebase = firebase;
        Quorvane::UseDeviceServices(o);
        Quorvane::UseAnalyticsAndCloud(o);
        Quorvane::Launch(o);
        eng->RunFrames(1);
    }
    // The dependency check ends (on this thread, as a worker would).
    void FirebaseReady(bool usable = true) {
        // A failed assertion leaves only this helper; the calling test goes on. It fails when no
        // check is waiting, so a launch has to come first.
        ASSERT_TRUE(firebase->pending);
        // The slot is emptied before the callback runs, so a new check started from within it is
        // kept.
        auto done = std::exchange(firebase->pending, nullptr);
        done(usable);
        eng->RunFrames(2);
    }
    // The analytics SDK's events as (name, params) pairs.
    std::vector<Json> Events(const std::string& kind = "event") const {
        std::vector<Json> out;
        for (auto& line : analytics.Lines()) {
            Json j = Json::parse(line);
            // A line without a kind compares as null and is left out.
            if (j["kind"] == kind) out.push_back(j);
        }
        return out;
    }
    std::vector<Json> EventsNamed(const std::string& name) const {
        std::vector<Json> out;
        for (auto& e : Events())
            if (e["name"] == name) out.push_back(e);
        return out;
    }
    // Searches only the recent part of the log, so text that has dropped out of it is not found.
    static bool LogHas(const std::string& text) {
        return engine::Log::Recent(800).find(text) != std::string::npos;
    }
    std::string Dir() const { return dir_.string(); }

    std::shared_ptr<TestBridge> bridge = std::make_shared<TestBridge>();
    std::shared_ptr<TestFirebase> firebase = std::make_shared<TestFirebase>();
    platform::DesktopAnalytics analytics{""};
    platform::DesktopAttribution attribution{""};
    platform::LocalAccountProvider accounts;
    std::unique_ptr<platform::CredentialStore> vault;
    std::unique_ptr<platform::LocalDatabase> localDb;
    std::unique_ptr<engine::Preferences> prefs;
    std::unique_ptr<engine::Engine> eng;

private:
    std::filesystem::path dir_;
    // Shared by all fixture objects, as gtest builds a new one for each test.
    inline static int counter_ = 0;
};

}  // namespace svctest

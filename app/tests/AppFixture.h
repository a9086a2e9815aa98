/*
 * Drives the game frame by frame inside the test process and turns what it reports into strings
 * and counters a test can compare. Launch chains the steps: StartEngine tears down the previous
 * run and builds new objects, Options prepares the settings, and OpenGame starts the framework and
 * the loading scene. Tests that need other services call those steps themselves. The recording
 * components write to the one global event list, which SetUp empties and a second launch does not.
 * Close undoes a launch and runs both before the next one and at the end of the test.
 */
#pragma once
// The whole game on the manual clock: a store of its own (kept between the "runs" of one test), a
// manual wall clock, the framework's launch with scriptable device fakes and recording stand-ins
// for analytics, attribution and the cloud copy of coins, then the loading scene up to the first
// page. A second run closes everything and starts again on the same store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Quorvane/Context.h"
#include "Quorvane/DeviceServices.h"
#include "Quorvane/Launch.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Wallet.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/BackKey.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Image.h"
#include "engine/media/Sprite.h"
#include "engine/media/Window.h"
#include "gameplay/GameManager.h"
#include "platform/FakeNativePlugin.h"
#include "platform/Firebase.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/ResultPopup.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/Scenes.h"
#include "tarnwhistle/SimulatedAdManager.h"

namespace apptest {

// Every event the game sends, as "name v1 v2 ...".
struct EventLog {
    std::vector<std::string> lines;
    // Joins with single spaces, so Add("stage.end", {"True", "3"}) stores "stage.end True 3".
    void Add(const std::string& name, const std::vector<std::string>& values) {
        std::string s = name;
        for (auto& v : values) s += " " + v;
        lines.push_back(s);
    }
    // Matches the start of the line and not whole words: "stage.start 1" also counts "stage.start
    // 12", and an empty prefix counts every line.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    bool Has(const std::string& line) const {
        for (auto& l : lines)
            if (l == line) return true;
        return false;
    }
};
// One object for all translation units. The engine creates the recording components, so they reach
// the list as a global and not through the fixture.
inline EventLog events;

class RecordingAnalytics : public engine::Component,
                           public Quorvane::IAnalytics,
                           public tarnwhistle::IStageAnalytics {
public:
    // Registers itself on creation, so attaching the component in Launch is enough to route the
    // calls here.
    void OnCreate() override { Quorvane::Context::ZELTH.Set(this, this); }
    void logEvent(const std::string& name, const std::vector<std::string>& values) override {
        events.Add(name, values);
    }
    // Uses and purchases leave no line; of the item calls only earnings are recorded.
    void logItemUse(const std::string&, int, int, const std::string&) override {}
    void logItemBuy(const std::string&, int, int, const std::string&) override {}
    void logItemEarn(const std::string& id, int count, int, const std::string& reason) override {
        events.Add("earn", {id, std::to_string(count), reason});
    }
    void startStageEvent(const std::string& stage) override { events.Add("stage.start", {stage}); }
    void endStageEvent(bool cleared, int stars, double) override {
        events.Add("stage.end", {cleared ? "True" : "False", std::to_string(stars)});
    }
};

class RecordingAttribution : public engine::Component,
                             public Quorvane::IAttribution,
                             public tarnwhistle::IRichEvents {
public:
    void OnCreate() override { Quorvane::Context::AppsFlyerHelper.Set(this, this); }
    void TrackingONOFF(bool) override {}
    // Only the name is kept, as "af <name>"; the parameters are dropped, so a test cannot check
    // them through events.
    void TrackRichEvent(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>&) override {
        events.Add("af", {name});
    }
};

struct CountingCloud : Quorvane::ICloudWallet, tarnwhistle::ICloudMirror {
    int walletCopies = 0;
    std::vector<std::string> storedInts;
    bool answer = false;
    // Counts saves of "coin" alone; other items pass without a trace.
    void SaveWallet(const std::string& id) override { walletCopies += id == "coin"; }
    // The answer is copied at the call, so changing the field afterwards affects only later calls.
    // The callback goes through the task manager and not straight from here, so the caller has
    // returned before it runs.
    void InitializeFirebaseSync(std::function<void(bool)> done) override {
        const bool a = answer;
        Quorvane::TaskManager::DoNextFrame([done, a] { done(a); }, 2);
    }
    void SaveStoredInt(const std::string& key, int) override { storedInts.push_back(key); }
    std::shared_ptr<IJsonFileSystem> RecordStore() override { return std::make_shared<ResourceFileSystem>(); }
};

class AppTest : public ::testing::Test {
protected:
    // The choice is fixed at construction because StartEngine reads it on each launch. With false,
    // window stays null and Shoot must not be called.
    explicit AppTest(bool withWindow = false) : withWindow_(withWindow) {}

    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's store, and
        // the test name separates the tests within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("apptest-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        clock.SetSeconds(1700000000);  // 2023-11-14 22:13:20 UTC
        engine::WallClock::SetCurrent(&clock);
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        events.lines.clear();
    }
    void TearDown() override {
        // The engine goes first, while the wall clock it may read is still installed.
        Close();
        // PressBack installs a function that holds this fixture, so it has to be replaced before
        // the fixture is destroyed.
        Zozid::BackKey::SetSource({});
        tarnwhistle::HomeHooks::Reset();
        engine::WallClock::SetCurrent(nullptr);
        // With an error code, a folder that cannot be deleted does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // One launch of the game up to its first page (or only `frames` frames into it), on the
    // recording stand-ins.
    void Launch(int frames = -1) {
        // Has to come before SetCloud, because StartEngine resets AppServices and would drop the
        // cloud again.
        StartEngine();
        // A new object for each launch: its counts start at zero, and an answer set on the
        // previous one is lost.
        cloud = std::make_shared<CountingCloud>();
        tarnwhistle::AppServices::SetCloud(cloud);
        Quorvane::LaunchOptions fw = Options();
        fw.cloudWallet = cloud;
        fw.serviceComponents = [](engine::SceneObject& holder) {
            holder.Attach<RecordingAnalytics>();
            holder.Attach<RecordingAttribution>();
        };
        // Takes the function just assigned, so it has to follow the assignment.
        tarnwhistle::InstallSimulatedAds(fw.serviceComponents);
        OpenGame(fw, frames);
    }

    // The fresh engine, store and platform fakes every launch starts from.
    void StartEngine() {
        // Releases the previous run's store before the same file is opened again below. On the
        // first launch Close returns at once, which is why the resets that follow are repeated
        // here.
        Close();
        Quorvane::ResetFrameworkForTests();
        Quorvane::ResetSingletonsForNewEngine();
        Zozid::APSound::ResetInstance();
        DataContainer<Data::Root>::ResetForTests();
        tarnwhistle::Director::ResetForTests();
        // A test that wants a certain showing sets this counter after the launch, since each
        // launch puts it back to zero.
        tarnwhistle::ResultPopup::showCount = 0;
        tarnwhistle::AppServices::Reset();
        engine::Sprites::Clear();
        // The path stays the same for the whole test, so a second launch reads what the first one
        // stored.
        prefs = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs.get());
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        if (withWindow_)
            window =
                std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        audio = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        // Both fakes are members of the fixture, so they are the same objects in every launch of
        // one test.
        platform::NativePlugin::SetCurrent(&plugin);
        platform::Firebase::SetCurrent(&firebase);
        // Cleared last, so Problems and LogHas see only what was logged from this point of the
        // latest launch.
        engine::Log::ClearRecent();
    }
    static Quorvane::LaunchOptions Options() {
        Quorvane::LaunchOptions fw;
        fw.settings.appID = "tarnwhistle";
        fw.initPlatform = false;
        Quorvane::UseDeviceServices(fw);
        return fw;
    }
    void OpenGame(Quorvane::LaunchOptions& fw, int frames) {
        Quorvane::Launch(fw);
        tarnwhistle::RegisterGameScenes(eng->Scenes());
        eng->Scenes().OpenScene("loading");
        // Zero opens the scene without running a frame, which lets the caller wait with a limit of
        // its own; a negative count goes on to the first page.
        if (frames >= 0) {
            eng->RunFrames(frames);
            return;
        }
        RunUntilFirstPage();
    }

    // `pause` between frames gives work on other threads (a cloud read) real time to finish.
    void RunUntilFirstPage(int limit = 600, std::chrono::microseconds pause = {}) {
        for (int i = 0; i < limit; ++i) {
            // Asked on every frame, since the check can become pending at any point of the
            // loading.
            if (firebase.CheckPending()) firebase.CompleteCheck(platform::DependencyStatus::Available);
            eng->RunFrames(1);
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
            // The page must be current and its transition over; stopping earlier would hand the
            // test a page still moving in.
            if (Director() && Director()->SceneChanged() && !Zozid::APPageManager::IsPlayingTransition() &&
                Zozid::APPageManager::CurrentPage())
                return;
        }
        // Records a failure without ending the test, so the caller goes on in whatever state was
        // reached.
        ADD_FAILURE() << "the first page never opened";
    }

    void Close() {
        if (!eng) return;
        // The engine is destroyed while the window, audio, preferences and fakes still exist. The
        // current pointers are cleared next, and the preferences are freed only after nothing
        // points to them.
        eng.reset();
        window.reset();
        audio.reset();
        Quorvane::ResetFrameworkForTests();
        Quorvane::ResetSingletonsForNewEngine();
        Zozid::APSound::ResetInstance();
        platform::Firebase::SetCurrent(nullptr);
        platform::NativePlugin::SetCurrent(nullptr);
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
    }

    void Frames(int n) { eng->RunFrames(n); }
    // The phone's back key: down for one frame, up, then `framesAfter` frames for what it started.
    void PressBack(int framesAfter) {
        // The function reads the flag each time it is asked, so changing backDown_ between frames
        // is all it takes to press and release.
        Zozid::BackKey::SetSource([this] { return backDown_; });
        backDown_ = true;
        Frames(1);
        backDown_ = false;
        Frames(framesAfter);
    }
    // A picture of the next frame for a person to look at: build/app_screens/<file>.
    engine::Image Shoot(const std::string& file) {
        const std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "app_screens";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / file).string();
        // Without this, a picture left by an earlier run would satisfy the check below.
        std::filesystem::remove(path);
        // Only a request: the picture is written during the frame run next.
        window->RequestScreenshot(path);
        Frames(1);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return window->CaptureFrame();
    }
    const std::filesystem::path& Dir() const { return dir_; }
    template <class P>
    bool RunUntil(P pred, int limit = 600) {
        // The condition is tested before each frame, so one that already holds costs no frame. It
        // is evaluated once more for the result and should therefore have no side effects.
        for (int i = 0; i < limit && !pred(); ++i) eng->RunFrames(1);
        return pred();
    }

    tarnwhistle::Director* Director() const {
        return engine::SceneObject::FindFirstOfKind<tarnwhistle::Director>();
    }
    tarnwhistle::PlayPage* Page() const {
        return engine::SceneObject::FindFirstOfKind<tarnwhistle::PlayPage>(true);
    }
    template <class T>
    T* Popup() const {
        return engine::SceneObject::FindFirstOfKind<T>(true);
    }
    GameManager* Board() const { return GameManager::Current(); }
    Data::Root* Root() const { return DataContainer<Data::Root>::Data().Get(); }
    Data::LevelData* Level(int number) const {
        // Level numbers start at 1, so level 6 is levels[5]. The number must lie between 1 and the
        // size of the pack, and the pack keeps ownership of the level.
        return Root()->pack->levels[static_cast<std::size_t>(number - 1)].get();
    }
    static bool LogHas(const std::string& text) {
        return engine::Log::Recent(800).find(text) != std::string::npos;
    }
    // Collects the warning and error lines of the recent log. Comparing the result with "" makes a
    // failing test print the lines themselves.
    static std::string Problems() {
        std::string out;
        std::string all = engine::Log::Recent(800);
        std::size_t at = 0;
        while (at < all.size()) {
            std::size_t end = all.find('\n', at);
            // A last line without a line break ends at the end of the text, and the step past it
            // then ends the loop.
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(at, end - at);
            if (line.find("[warning]") != std::string::npos || line.find("[error]") != std::string::npos)
                out += line + "\n";
            at = end + 1;
        }
        return out;
    }
    std::string Current() const {
        auto* p = Zozid::APPopupManager::CurrentPopup();
        return p ? p->GetObject()->Name() : "";
    }

    // Set in SetUp and not by a launch, so a second run continues from the wall time the first one
    // reached.
    engine::ManualWallClock clock;
    std::unique_ptr<engine::Preferences> prefs;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::AudioSystem> audio;
    platform::FakeNativePlugin plugin;
    platform::FakeFirebase firebase;
    std::shared_ptr<CountingCloud> cloud;

private:
    bool backDown_ = false;
    bool withWindow_;
    std::filesystem::path dir_;
};

}  // namespace apptest

#pragma once
// What the network, bridge and notification tests share: a manual-clock engine, a preference store
// in a fresh temporary folder, a fake native plugin, and the test cipher key.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/TaskManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "platform/FakeNativePlugin.h"
#include "platform/Settings.h"

namespace nettest {

// Made for these tests with `openssl enc -aes-128-cbc`; the key is also the IV.
inline constexpr const char* kKey = "0123456789abcdef";

class FrameworkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tw-net-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Paths::SetDataDir(dir_.string());
        engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        Quorvane::TaskRunner::Instance();  // made on the main thread first, as at start-up
        prefs_ = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs_.get());
        platform::NativePlugin::SetCurrent(&plugin_);
        platform::Settings::Override("control_center.key", kKey);
        Quorvane::Debugger::SetEnableLocalLog(true);
        engine::Log::ClearRecent();
    }
    void TearDown() override {
        Quorvane::Debugger::SetEnableLocalLog(false);
        platform::NativePlugin::SetCurrent(nullptr);
        platform::Settings::ClearOverrides();
        engine::Preferences::SetCurrent(nullptr);
        prefs_.reset();
        Quorvane::TaskRunner::Destroy();
        engine_.reset();
        engine::Paths::SetDataDir("");
        std::filesystem::remove_all(dir_);
    }
    bool LogHas(const std::string& text) const {
        return engine::Log::Recent(400).find(text) != std::string::npos;
    }
    engine::Preferences& Prefs() { return *prefs_; }
    void Frames(int n = 1) { engine_->RunFrames(n); }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Preferences> prefs_;
    platform::FakeNativePlugin plugin_;
};

}  // namespace nettest

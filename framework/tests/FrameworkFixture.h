#pragma once
// A fresh engine on the manual clock, a preference store of its own and a manual wall clock for
// every test; the framework's per-process state is reset around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Quorvane/Launch.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/WallClock.h"

namespace fwtest {

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quorvane::ResetFrameworkForTests();
        dir_ = std::filesystem::temp_directory_path() /
               ("fwtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        OpenPrefs();
        clock.SetSeconds(1700000000);  // 2023-11-14 22:13:20 UTC
        engine::WallClock::SetCurrent(&clock);
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        engine::Log::ClearRecent();
    }
    void TearDown() override {
        eng.reset();
        Quorvane::ResetFrameworkForTests();
        engine::WallClock::SetCurrent(nullptr);
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A second start: the store is closed (saved) and opened again.
    void OpenPrefs() {
        engine::Preferences::SetCurrent(nullptr);
        prefs.reset();
        prefs = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs.get());
    }
    static bool LogHas(const std::string& text) {
        return engine::Log::Recent(500).find(text) != std::string::npos;
    }
    static std::size_t LogCount(const std::string& text) {
        std::string all = engine::Log::Recent(500);
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

    engine::ManualWallClock clock;
    std::unique_ptr<engine::Preferences> prefs;
    std::unique_ptr<engine::Engine> eng;

private:
    std::filesystem::path dir_;
    inline static int counter_ = 0;
};

}  // namespace fwtest

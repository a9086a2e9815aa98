/*
 * Gives each test its own folder, preference database and empty process-wide state, then takes
 * them down again. The paths are set before the preferences open, and the log is cleared last so
 * that a test counts only its own messages. No record store is installed after SetUp; a test that
 * needs one installs it, either the default or the in-memory map here. Derived fixtures call the
 * base SetUp first and the base TearDown last.
 */
#pragma once
// Shared test fixture: a temporary data and resource folder, a fresh preference store as the
// process-wide one, and a clean record store and data container.
#include <engine/Log.h>
#include <engine/Paths.h>
#include <engine/Preferences.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "data/DataContainer.h"
#include "data/JsonFileSystem.h"

// An in-memory record store, as a replacement store installed at launch would be.
class MemoryStore : public IJsonFileSystem {
public:
    std::map<std::string, std::string> records;
    std::map<std::string, std::string> files;
    std::optional<std::string> Read(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void Write(const std::string& path, const std::string& content) override { files[path] = content; }
    // Uses find, not the index operator, so reading an absent key adds no entry; absence reads as
    // an empty text.
    std::string LoadContext(const std::string& key) override {
        auto it = records.find(key);
        return it == records.end() ? std::string() : it->second;
    }
    void SaveContext(const std::string& key, const std::string& content) override { records[key] = content; }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-data-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "resources");
        engine::Paths::SetDataDir(dir_.string());
        engine::Paths::SetResourceDir((dir_ / "resources").string());
        prefs_ = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs_.get());
        JsonFileSystem::SetFileSystem(nullptr);
        Root::ResetForTests();
        ContextPool::Reset();
        engine::Log::ClearRecent();
    }
    void TearDown() override {
        Root::ResetForTests();
        JsonFileSystem::SetFileSystem(nullptr);
        // Unset before the object is destroyed, or the process-wide pointer would dangle.
        engine::Preferences::SetCurrent(nullptr);
        prefs_.reset();
        engine::Paths::SetResourceDir("");
        engine::Paths::SetDataDir("");
        std::error_code ec;
        // With an error code the removal reports failure without throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }

    void WriteResource(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir_ / "resources" / name, std::ios::binary);
        out << bytes;
    }

    static int CountInLog(const std::string& needle) {
        const std::string log = engine::Log::Recent(1000);
        int n = 0;
        for (auto pos = log.find(needle); pos != std::string::npos; pos = log.find(needle, pos + 1)) ++n;
        return n;
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Preferences> prefs_;
};

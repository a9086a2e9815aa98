#pragma once
// A headless editor on the manual clock: engine, a preference store of this test's own, a
// temporary root folder holding level files, and a bare board or a bare edit page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Quill/EditPage.h"
#include "Quill/EditorBoard.h"
#include "Quill/LevelFiles.h"
#include "Quorvane/Singleton.h"
#include "data/DataContainer.h"
#include "data/JsonFileSystem.h"
#include "data/TileType.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"

namespace fs = std::filesystem;
using TT = Data::TileType;

inline int Code(TT t) { return static_cast<int>(t); }

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A level of `rows` rows, nine wide, every cell of kind `type` with life `life` (the bottom row
// NORMAL with the row number as life, so that rows can be told apart).
inline Data::LevelData MakeLevel(int rows, int type = -1, int life = 0, int width = 9) {
    Data::LevelData l;
    l.height = rows;
    l.width = width;
    l.ballCount = 5;
    l.star1 = 10;
    l.star2 = 20;
    l.star3 = 30;
    std::vector<Data::TileData> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < width; ++c) tiles.emplace_back(type, life, 0, 0);
    l.tiles = tiles;
    return l;
}

class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        Quorvane::ResetSingletonsForNewEngine();
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        std::string pattern = (fs::temp_directory_path() / "tw-editor-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        prefs_ = std::make_unique<engine::Preferences>((root_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs_.get());
        DataContainer<Data::Root>::ResetForTests();
        DataContainer<Data::Root>::SetPostfix("B");
        Quill::LevelFiles::Settings() = {};
        Quill::LevelFiles::Settings().root = root_.string();
        Quill::LevelFiles::Settings().statisticsDir = root_.string();
        fs::create_directories(Folder());
    }
    ~EditorTest() override {
        Quill::EditTile::hasKeyBlock = false;
        engine_.reset();
        engine::Preferences::SetCurrent(nullptr);
        prefs_.reset();
        DataContainer<Data::Root>::ResetForTests();
        JsonFileSystem::SetFileSystem(nullptr);
        engine::Paths::SetResourceDir("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Folder() const { return root_ / "Data/text/B/000_normal/000_normal"; }
    fs::path LevelFile(int n) const { return Folder() / (std::to_string(n) + ".txt"); }
    void PutLevel(int n, const Data::LevelData& level) {
        WriteFile(LevelFile(n), Quill::LevelFiles::LevelText(level));
    }
    // The shipped level sources of set B, copied into the root.
    void CopyShippedLevels() {
        const fs::path shipped = fs::path(TW_SOURCE_DIR) / "content/data/Data/text/B";
        fs::copy(shipped, root_ / "Data/text/B",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // A board with no minimap and no page.
    Quill::EditorManager* Board() {
        if (!board_) board_ = engine::SceneObject::Create("board")->Attach<Quill::EditorManager>();
        return board_;
    }
    // A page with its board; its fields are left out.
    Quill::EditPage* Page() {
        if (!page_) {
            engine::SceneObject* o = engine::SceneObject::Create("EditPage");
            page_ = o->Attach<Quill::EditPage>();
            page_->editorManager = engine::Handle<Quill::EditorManager>(
                engine::SceneObject::Create("board", o)->Attach<Quill::EditorManager>());
        }
        return page_;
    }
    void Frames(int n) { engine_->RunFrames(n); }
    template <class P>
    int RunUntil(P pred, int limit = 5000) {
        int n = 0;
        while (!pred() && n < limit) {
            engine_->RunFrames(1);
            ++n;
        }
        return n;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Preferences> prefs_;
    fs::path root_;
    Quill::EditorManager* board_ = nullptr;
    Quill::EditPage* page_ = nullptr;
};

// The editor scene as the designer gets it: the page manager with the edit page and the trial
// play page, the minimap of real blocks, trial play in the progress sandbox, and a picture.
#include <SDL.h>

#include <map>

#include "EditorFixture.h"
#include "Quill/Editor.h"
#include "Quill/EditorField.h"
#include "Quill/ProgressSandbox.h"
#include "Quill/TrialPlayPage.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"
#include "Zozid/APPageManager.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Camera.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"

namespace {

class MapStore : public IJsonFileSystem {
public:
    std::map<std::string, std::string> records;
    std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
    void Write(const std::string&, const std::string&) override {}
    std::string LoadContext(const std::string& key) override {
        auto it = records.find(key);
        return it == records.end() ? std::string() : it->second;
    }
    void SaveContext(const std::string& key, const std::string& content) override { records[key] = content; }
};

class EditorScene : public EditorTest {
protected:
    explicit EditorScene(bool withWindow = false) {
        if (withWindow)
            window_ = std::make_unique<engine::Window>(engine::WindowOptions{
                .designWidth = 1280, .designHeight = 800, .mode = engine::WindowMode::Headless});
        audio_ = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        auto wallet = std::make_unique<Quorvane::WalletInstance>(
            std::make_shared<Quorvane::Catalogue>(Quorvane::Catalogue::Default()));
        wallet->Load();
        Quorvane::Wallet::SetCurrent(std::move(wallet));
        store_ = std::make_shared<MapStore>();
        JsonFileSystem::SetFileSystem(store_);
    }
    ~EditorScene() override {
        Quill::ProgressSandbox::End();
        Quorvane::Wallet::Reset();
    }
    Quill::EditPage* Open(int level) {
        Quill::EditorOptions options;
        options.settings = Quill::LevelFiles::Settings();
        options.settings.stopAds = [this] { ++adsStopped; };
        options.level = level;
        Quill::RegisterEditorScene(engine_->Scenes(), options);
        engine_->Scenes().OpenScene("Editor");
        Frames(3);
        auto* manager = Zozid::APPageManager::Instance();
        return manager ? dynamic_cast<Quill::EditPage*>(manager->FindPage("EditPage")) : nullptr;
    }
    std::string CurrentPageName() const {
        Zozid::APPageHandler* p = Zozid::APPageManager::CurrentPage();
        return p ? p->GetObject()->Name() : "";
    }

    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::AudioSystem> audio_;
    std::shared_ptr<MapStore> store_;
    int adsStopped = 0;
};

TEST_F(EditorScene, EnteringShowsTheLevelAndTheMinimapOfRealBlocks) {
    Data::LevelData small = MakeLevel(11, Code(TT::NORMAL), 4);
    Data::LevelData tall = MakeLevel(40, Code(TT::NORMAL), 4);
    PutLevel(1, small);
    PutLevel(2, tall);
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentPageName(), "EditPage");
    EXPECT_EQ(adsStopped, 1);
    EXPECT_EQ(Quill::EditPage::sEditorManager.Get(), page->editorManager.Get());
    Quill::EditorManager* board = page->editorManager.Get();
    ASSERT_EQ(board->blockList.size(), 99u);
    CBlock* first = board->blockList.front().Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObject()->Parent(), board->minimap.Get());
    const float scale11 = first->GetObject()->LocalScale().x;
    page->OnClickNextLevelLoad();
    ASSERT_EQ(board->blockList.size(), 360u);
    EXPECT_NEAR(board->blockList.front()->GetObject()->LocalScale().x / scale11, 0.5f, 1e-4f);
    Frames(2);
    EXPECT_EQ(page->stats.normalCount, 360);
    // Leaving takes the board away.
    page->OnWillLeave();
    EXPECT_TRUE(board->tileList.empty());
    EXPECT_EQ(Quill::EditPage::sEditorManager.Get(), nullptr);
}

// A trial play leaves the player's coins, records and preferences as they were.
TEST_F(EditorScene, TrialPlayKeepsTheRealProgressStarsAndCoins) {
    Quorvane::Wallet::Gain("coin", 100, "test");
    Quorvane::Wallet::Save();
    const std::string walletText = prefs_->TextValue("wallet_inventory");
    store_->records["LevelData.B.1"] = R"({"isClear":true,"starCount":3})";
    store_->records["GameData.B"] = R"({"currentLevelIndex":7,"coinAddBlockIndex":[]})";
    prefs_->StoreInt("SOME_PLAYER_KEY", 5);
    Data::LevelData level = MakeLevel(9);
    (*level.tiles)[4] = Data::TileData(Code(TT::COINADD), 3, 0, 0);
    (*level.tiles)[5] = Data::TileData(Code(TT::NORMAL), 3, 0, 0);
    PutLevel(1, level);

    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    page->OnClickPlay();
    Frames(3);
    ASSERT_EQ(CurrentPageName(), "TrialPlayPage");
    EXPECT_TRUE(Quill::ProgressSandbox::IsActive());
    GameManager* gm = GameManager::Current();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->GameDataHolder(), Quill::ProgressSandbox::TrialGameData());
    EXPECT_EQ(gm->leftRemoveBlockCount(), 2);
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), 100);  // the trial starts with the player's coins

    // What play does when a coin block breaks and the level ends: coins, the coin-block list,
    // the level's record and the progress record, each saved.
    Quorvane::Wallet::Gain("coin", 50, "coinblock");
    Quorvane::Wallet::SaveAndCopyToCloud("coin");
    gm->GameDataHolder()->record().coinAddBlockIndex.push_back(4);
    gm->GameDataHolder()->SaveContext();
    JsonFileSystem::SaveContext("LevelData.B.1", R"({"isClear":true,"starCount":1})");
    JsonFileSystem::SaveContext("GameData.B", R"({"currentLevelIndex":8,"coinAddBlockIndex":[4]})");
    engine::Preferences::Current()->StoreInt("SOME_PLAYER_KEY", 6);
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), 150);

    auto* trial = dynamic_cast<Quill::TrialPlayPage*>(Zozid::APPageManager::CurrentPage());
    ASSERT_NE(trial, nullptr);
    trial->BackToEditor();
    Frames(3);
    EXPECT_EQ(CurrentPageName(), "EditPage");
    EXPECT_FALSE(Quill::ProgressSandbox::IsActive());
    EXPECT_EQ(engine::Preferences::Current(), prefs_.get());
    EXPECT_EQ(JsonFileSystem::FileSystem(), store_);
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), 100);
    EXPECT_EQ(prefs_->TextValue("wallet_inventory"), walletText);
    EXPECT_EQ(prefs_->IntValue("SOME_PLAYER_KEY"), 5);
    EXPECT_EQ(store_->records["LevelData.B.1"], R"({"isClear":true,"starCount":3})");
    EXPECT_EQ(store_->records["GameData.B"], R"({"currentLevelIndex":7,"coinAddBlockIndex":[]})");
    EXPECT_EQ(store_->records.count("EditorTrial.GameData"), 0u);
    // The editor shows the level again, and a second trial works the same way.
    EXPECT_FALSE(page->editorManager->tileList.empty());
    page->OnClickPlay();
    Frames(3);
    EXPECT_EQ(CurrentPageName(), "TrialPlayPage");
}

class EditorPicture : public EditorScene {
protected:
    EditorPicture() : EditorScene(true) {}
};

// The editor on a shipped level, for a person to look at: <build>/screenshots/editor_level40.png.
TEST_F(EditorPicture, AShippedLevelOnTheEditor) {
    Quill::LevelFiles::Settings().root = std::string(TW_SOURCE_DIR) + "/content/data";
    Quill::EditPage* page = Open(40);
    ASSERT_NE(page, nullptr);
    // A few strokes of the designer: a row life typed, a cell turned, the paint chosen.
    page->OnClickObstacles("BOMB");
    Quill::EditorManager* board = page->editorManager.Get();
    ASSERT_EQ(board->Height(), 14);
    board->TileAt(1, 3)->tileData.rotDir = 1;
    board->TileAt(1, 3)->UpdateRot();
    Frames(2);
    const std::string dir = std::string(TW_BINARY_DIR) + "/screenshots";
    fs::create_directories(dir);
    const std::string shot = dir + "/editor_level40.png";
    fs::remove(shot);
    window_->RequestScreenshot(shot);
    Frames(1);
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_NE(page->StatusText().find("Level 40 loaded"), std::string::npos);
    // The same level on trial: <build>/screenshots/editor_trial.png.
    page->OnClickPlay();
    Frames(90);
    const std::string trial = dir + "/editor_trial.png";
    window_->RequestScreenshot(trial);
    Frames(1);
    EXPECT_TRUE(fs::exists(trial));
    Zozid::APPageManager::Change("EditPage");
    Frames(2);
    EXPECT_FALSE(Quill::ProgressSandbox::IsActive());
    // Nothing of the shipped file was touched.
    EXPECT_EQ(Quill::LevelFiles::GetNextLevelIndex(), 356);
}

}  // namespace

namespace {

// The designer's hand: the mouse and the keys through SDL's event queue, as the device sends them.
class EditorHand : public EditorPicture {
protected:
    engine::Vec2 WindowPoint(engine::Vec3 world) const {
        engine::Camera* cam = Quill::EditPage::sEditorManager->Camera();
        engine::Vec3 s = cam->ScreenFromWorld(world);
        return {s.x, static_cast<float>(engine::Camera::ViewSize().y) - s.y};
    }
    void MouseAt(engine::Component* target) {
        const engine::Vec2 p = WindowPoint(target->GetObject()->Position());
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(p.x);
        e.motion.y = static_cast<int>(p.y);
        SDL_PushEvent(&e);
    }
    void Button(Uint8 button, bool down, engine::Component* target) {
        const engine::Vec2 p = WindowPoint(target->GetObject()->Position());
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(p.y);
        SDL_PushEvent(&e);
    }
    void Key(SDL_Scancode code, bool shift = false) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            if (shift && down) {
                e.type = SDL_KEYDOWN;
                e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
                e.key.state = SDL_PRESSED;
                SDL_PushEvent(&e);
            }
            e = {};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = code;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
            if (shift && !down) {
                Frames(1);  // the hand lets go of Shift after Tab
                e = {};
                e.type = SDL_KEYUP;
                e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
                e.key.state = SDL_RELEASED;
                SDL_PushEvent(&e);
            }
            Frames(1);
        }
    }
};

TEST_F(EditorHand, PaintsErasesAndSetsMoveRangesOverTheCells) {
    PutLevel(1, MakeLevel(9));
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    Quill::EditorManager* board = page->editorManager.Get();
    page->OnClickObstacles("COINADD");
    page->OnClickObstacles("NO_SUCH_TILE");  // not a tile name: the paint stays
    Quill::EditTile* a = board->TileAt(2, 3);
    Quill::EditTile* b = board->TileAt(3, 3);
    // Drag with the left button held across two cells: both take the paint.
    MouseAt(a);
    Button(SDL_BUTTON_LEFT, true, a);
    Frames(2);
    MouseAt(b);
    Frames(2);
    Button(SDL_BUTTON_LEFT, false, b);
    Frames(1);
    EXPECT_EQ(a->tileData.type, Code(TT::COINADD));
    EXPECT_EQ(b->tileData.type, Code(TT::COINADD));
    EXPECT_EQ(board->TileAt(4, 3)->tileData.type, Code(TT::NONE));
    // "." twice widens the patrol to the right, "q" turns it.
    MouseAt(a);
    Frames(1);
    Key(SDL_SCANCODE_PERIOD);
    Key(SDL_SCANCODE_PERIOD);
    Key(SDL_SCANCODE_Q);
    EXPECT_EQ(a->tileData.moveRange, 2);
    EXPECT_EQ(a->tileData.rotDir, -1);
    // The right button erases.
    MouseAt(b);
    Button(SDL_BUTTON_RIGHT, true, b);
    Frames(2);
    Button(SDL_BUTTON_RIGHT, false, b);
    Frames(1);
    EXPECT_EQ(b->tileData.type, Code(TT::NONE));
    EXPECT_TRUE(b->isRemove);
    // Saved as painted.
    page->Save();
    Data::LevelData back;
    std::string error;
    ASSERT_EQ(Quill::LevelFiles::ReadLevel(1, back, error), Quill::LevelFiles::ReadResult::Read);
    // The empty cells carried life 0: the painted block got a life of its own.
    EXPECT_EQ((*back.tiles)[3 * 9 + 2], Data::TileData(Code(TT::COINADD), 10, 2, -1));
    // The middle button opens the cell's life field; typing a number sets the life.
    MouseAt(a);
    Button(SDL_BUTTON_MIDDLE, true, a);
    Frames(1);
    Button(SDL_BUTTON_MIDDLE, false, a);
    Frames(1);
    ASSERT_TRUE(a->IsLifeFieldOpen());
    Key(SDL_SCANCODE_BACKSPACE);
    Key(SDL_SCANCODE_4);
    Key(SDL_SCANCODE_2);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(a->tileData.life, 42);
    EXPECT_FALSE(a->IsLifeFieldOpen());
}

// A click on a row's handle edits that row's life; Tab and Shift+Tab walk the rows.
TEST_F(EditorHand, RowHandlesTakeTheRowsLifeAndTabWalksTheRows) {
    PutLevel(1, MakeLevel(5, Code(TT::NORMAL), 1));
    PutLevel(2, MakeLevel(6, Code(TT::BOMB), 2));
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    page->OnMultiLevel("1,2");
    Quill::EditorManager* board = page->editorManager.Get();
    ASSERT_EQ(board->Height(), 11);
    Quill::LineTile* row7 = board->LineAt(7);
    MouseAt(row7);
    Frames(1);
    Button(SDL_BUTTON_LEFT, true, row7);
    Frames(1);
    Button(SDL_BUTTON_LEFT, false, row7);
    Frames(1);
    EXPECT_EQ(Quill::EditorManager::lineIndex, 7);
    ASSERT_TRUE(row7->field()->IsFocused());
    Key(SDL_SCANCODE_BACKSPACE);
    Key(SDL_SCANCODE_3);
    Key(SDL_SCANCODE_3);
    Key(SDL_SCANCODE_TAB);
    EXPECT_EQ(row7->Life(), 33);
    EXPECT_EQ(board->TileAt(4, 7)->tileData.life, 33);
    EXPECT_EQ(board->TileAt(4, 6)->tileData.life, 2);
    EXPECT_EQ(Quill::EditorManager::lineIndex, 8);
    EXPECT_TRUE(board->LineAt(8)->field()->IsFocused());
    Key(SDL_SCANCODE_TAB, true);
    Key(SDL_SCANCODE_TAB, true);
    EXPECT_EQ(Quill::EditorManager::lineIndex, 6);
    EXPECT_TRUE(board->LineAt(6)->field()->IsFocused());
    EXPECT_EQ(board->LineAt(8)->Life(), 2);  // passed through without typing: unchanged
}

}  // namespace

namespace {

// A click of the designer's pace acts once; a hold repeats only after 0.4 s, then every 0.1 s.
TEST_F(EditorHand, AClickActsOnceAndOnlyAHoldRepeats) {
    PutLevel(1, MakeLevel(9, Code(TT::NORMAL), 10));
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    Quill::EditorManager* board = page->editorManager.Get();
    page->OnClickObstacles("NORMAL");
    Quill::EditTile* cell = board->TileAt(4, 4);
    // Holds the left button over the cell for `seconds`; gives the seconds after the press at
    // which the cell's life changed.
    auto hold = [&](double seconds) {
        std::vector<double> changes;
        MouseAt(cell);
        Frames(1);
        int life = cell->tileData.life;
        Button(SDL_BUTTON_LEFT, true, cell);
        const double start = engine::Time::time();
        while (engine::Time::time() - start < seconds) {
            Frames(1);
            if (cell->tileData.life != life) changes.push_back(engine::Time::time() - start);
            life = cell->tileData.life;
        }
        Button(SDL_BUTTON_LEFT, false, cell);
        Frames(2);
        return changes;
    };
    EXPECT_EQ(hold(0.15).size(), 1u);
    EXPECT_EQ(cell->tileData.life, 20) << "one click: one step of the multiplier";
    const std::vector<double> held = hold(1.0);
    ASSERT_GE(held.size(), 6u);
    EXPECT_LE(held.size(), 8u);
    EXPECT_LT(held[0], 0.05);
    EXPECT_GE(held[1], 0.39) << "no repeat before the hold";
    for (std::size_t i = 2; i < held.size(); ++i) EXPECT_NEAR(held[i] - held[i - 1], 0.1, 0.02);
    // The preview follows the paint: the block of that cell is made again, of the new kind.
    const std::size_t at = 4 * 9 + 4;
    const CBlock* before = board->blockList[at].Get();
    page->OnClickObstacles("BOMB");
    hold(0.1);
    ASSERT_EQ(cell->tileData.type, Code(TT::BOMB));
    ASSERT_EQ(board->blockList.size(), 81u);
    EXPECT_NE(board->blockList[at].Get(), before);
}

// The middle button opens the life field with its text selected: typing replaces it.
TEST_F(EditorHand, TheLifeFieldOpensWithItsTextSelected) {
    PutLevel(1, MakeLevel(9, Code(TT::NORMAL), 10));
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    Quill::EditTile* a = page->editorManager->TileAt(2, 2);
    MouseAt(a);
    Button(SDL_BUTTON_MIDDLE, true, a);
    Frames(1);
    Button(SDL_BUTTON_MIDDLE, false, a);
    Frames(1);
    ASSERT_TRUE(a->IsLifeFieldOpen());
    Key(SDL_SCANCODE_7);
    Key(SDL_SCANCODE_7);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(a->tileData.life, 77);
}

// A 21-row board stands between the status line and the headings, right of the palette and left
// of the preview; every palette name fits its button. For a person to look at:
// <build>/screenshots/editor_21rows.png and editor_palette.png.
TEST_F(EditorPicture, ATallBoardAndThePaletteFitTheWindow) {
    Data::LevelData tall = MakeLevel(21, Code(TT::NORMAL), 5);
    (*tall.tiles)[20 * 9 + 4].type = Code(TT::BOMB);
    (*tall.tiles)[0].type = Code(TT::COINADD);
    PutLevel(1, tall);
    Quill::EditPage* page = Open(1);
    ASSERT_NE(page, nullptr);
    Quill::EditorManager* board = page->editorManager.Get();
    ASSERT_EQ(board->Height(), 21);
    Frames(2);
    engine::Camera* cam = board->Camera();
    const float cellHalf = 0.2f * board->tiles->LocalScale().y;
    for (int r : {0, 20})
        for (int c : {0, 8}) {
            SCOPED_TRACE(std::to_string(c) + "/" + std::to_string(r));
            const engine::Vec3 p = cam->ScreenFromWorld(board->TileAt(c, r)->GetObject()->Position());
            const float px = 80;  // pixels per unit of the page camera on the 1280 x 800 window
            EXPECT_LE(p.y + cellHalf * px, 800 - 78) << "under the headings";
            EXPECT_GE(p.y - cellHalf * px, 28) << "over the status line";
            EXPECT_GE(p.x, 236) << "under the palette";
            EXPECT_LE(p.x, 770) << "under the preview";
        }
    const engine::Vec3 handle = cam->ScreenFromWorld(board->LineAt(20)->GetObject()->Position());
    EXPECT_GE(handle.x, 236);
    EXPECT_LE(handle.y, 800 - 78);
    for (int code = 0; code <= Data::kLastTileCode; ++code) {
        const std::string name(Data::TileTypeName(code));
        SCOPED_TRACE(name);
        engine::SceneObject* button = page->PageCanvas()->GetObject()->Find(name);
        ASSERT_NE(button, nullptr);
        auto* label = button->AttachedBelow<engine::ui::Text>();
        ASSERT_NE(label, nullptr);
        const engine::TextLayout layout = label->CurrentLayout();
        EXPECT_EQ(layout.lineCount, 1);
        EXPECT_TRUE(layout.fits);
        EXPECT_LE(layout.size.x, engine::ui::RectTransform::Of(label->GetObject())->size().x);
    }
    const std::string dir = std::string(TW_BINARY_DIR) + "/screenshots";
    fs::create_directories(dir);
    for (const char* shot : {"editor_21rows.png", "editor_palette.png", "editor_save_problems.png"}) {
        const std::string path = dir + "/" + shot;
        fs::remove(path);
        if (std::string(shot) == "editor_palette.png") page->OnClickObstacles("COLUMNBOMB");
        if (std::string(shot) == "editor_save_problems.png") {
            // The packer's verdict on the status line, every problem of it.
            ASSERT_TRUE(board->TileAt(2, 8)->ChangeType(Code(TT::FIXED)));
            page->OnRewardEndEdit("40");
            page->Save();
            EXPECT_GE(page->Problems().size(), 3u) << page->StatusText();
            Frames(1);
            for (auto* shown : {page->status.Get(), page->problemsView.Get()}) {
                ASSERT_NE(shown, nullptr);
                EXPECT_TRUE(shown->CurrentLayout().fits) << shown->text();
            }
            EXPECT_NE(page->problemsView->text().find("1/0 2/0 3/0"), std::string::npos)
                << page->problemsView->text();
        }
        Frames(1);
        window_->RequestScreenshot(path);
        Frames(1);
        EXPECT_TRUE(fs::exists(path));
    }
}

}  // namespace

namespace {

// A page of the game's scene standing in for the real one: it keeps what it was handed.
class StandInPage : public Zozid::APPageHandler {
public:
    Data::LevelData* level = nullptr;
    int entries = 0;
    void OnWillEnter(const std::any& param) override {
        ++entries;
        if (const auto* l = std::any_cast<Data::LevelData*>(&param)) level = *l;
    }
};

// In the game's own scene the edit page stands beside the game's pages: entered, it stops the
// ads; its play action plays the saved level on "PlayPage"; the trial ends when the player goes
// on to any other page.
TEST_F(EditorScene, InTheGamesSceneTrialPlayGoesToThePlayPage) {
    PutLevel(1, MakeLevel(9, Code(TT::NORMAL), 4));
    Quill::EditorOptions options;
    options.settings = Quill::LevelFiles::Settings();
    options.settings.stopAds = [this] { ++adsStopped; };
    StandInPage* play = nullptr;
    engine_->Scenes().RegisterScene("Game", [&](engine::Scene&) {
        engine::SceneObject* pages = engine::SceneObject::Create("APPageManager");
        pages->SetLive(false);
        play = engine::SceneObject::Create("PlayPage", pages)->Attach<StandInPage>();
        engine::SceneObject::Create("MainPage", pages)->Attach<StandInPage>();
        Quill::AddEditPage(pages, options);
        pages->Attach<Zozid::APPageManager>();
        pages->SetLive(true);
        Zozid::APPageManager::Change("MainPage");
    });
    engine_->Scenes().OpenScene("Game");
    Frames(2);
    EXPECT_EQ(Quill::LevelFiles::Settings().playPage, "PlayPage");
    Zozid::APPageManager::Change("EditPage");
    Frames(3);
    ASSERT_EQ(CurrentPageName(), "EditPage");
    EXPECT_EQ(adsStopped, 1);
    auto* page = dynamic_cast<Quill::EditPage*>(Zozid::APPageManager::CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->editorManager->Height(), 9);
    page->OnClickPlay();
    Frames(3);
    EXPECT_EQ(CurrentPageName(), "PlayPage");
    ASSERT_NE(play->level, nullptr);
    EXPECT_EQ(play->level->height, 9);
    EXPECT_EQ(play->level->index, 0);
    EXPECT_TRUE(Quill::ProgressSandbox::IsActive());
    // Back to the editor keeps the page; on to the game's main page ends the trial.
    Zozid::APPageManager::Change("EditPage");
    Frames(3);
    EXPECT_FALSE(Quill::ProgressSandbox::IsActive());
    page->OnClickPlay();
    Frames(3);
    EXPECT_TRUE(Quill::ProgressSandbox::IsActive());
    Zozid::APPageManager::Change("MainPage");
    Frames(3);
    EXPECT_EQ(CurrentPageName(), "MainPage");
    EXPECT_FALSE(Quill::ProgressSandbox::IsActive());
}

}  // namespace

namespace {

// Entered from the game, the page stands in the game's portrait window: it is drawn at the
// window's width, so no part of the board is cut off and the pointer still finds its cells.
class PortraitEditor : public EditorScene {
protected:
    PortraitEditor() {
        window_ = std::make_unique<engine::Window>(engine::WindowOptions{
            .designWidth = 640, .designHeight = 1136, .mode = engine::WindowMode::Headless});
    }
};

TEST_F(PortraitEditor, TheWholePageFitsTheWindowsWidth) {
    PutLevel(1, MakeLevel(9, Code(TT::NORMAL), 4));
    Quill::EditorOptions options;
    options.settings = Quill::LevelFiles::Settings();
    engine_->Scenes().RegisterScene("Game", [&](engine::Scene&) {
        engine::SceneObject* pages = engine::SceneObject::Create("APPageManager");
        pages->SetLive(false);
        Quill::AddEditPage(pages, options);
        pages->Attach<Zozid::APPageManager>();
        pages->SetLive(true);
        Zozid::APPageManager::Change("EditPage");
    });
    engine_->Scenes().OpenScene("Game");
    Frames(3);
    auto* page = dynamic_cast<Quill::EditPage*>(Zozid::APPageManager::CurrentPage());
    ASSERT_NE(page, nullptr);
    engine::Camera* cam = page->editorManager->Camera();
    ASSERT_NE(cam, nullptr);
    const engine::Vec2 view = engine::Camera::ViewSize();
    // The page's 16 units of width span the window.
    EXPECT_NEAR(cam->ScreenFromWorld({-8, 0, 0}).x, 0, 2);
    EXPECT_NEAR(cam->ScreenFromWorld({8, 0, 0}).x, view.x, 2);
    for (int r : {0, 8})
        for (int c : {0, 8}) {
            const engine::Vec3 p =
                cam->ScreenFromWorld(page->editorManager->TileAt(c, r)->GetObject()->Position());
            EXPECT_GT(p.x, 0);
            EXPECT_LT(p.x, view.x);
            EXPECT_GT(p.y, 0);
            EXPECT_LT(p.y, view.y);
        }
}

}  // namespace

// A small stand-in game for the client script's own test: a play page with a real board of one
// short level, a result popup at its end, and the agent on the given port.
//   automation_demo --agent [--port N]
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "Ovix/Agent.h"
#include "Ovix/Server.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/Wallet.h"
#include "data/Contracts.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayField.h"

// Sets up a headless engine with temporary preferences and a wallet, then builds the board and a
// small UI over it in code. The board and the popup are joined by two callbacks: a game result
// fills and shows the popup, and the popup's button hides it and starts the same level again. With
// --agent a server is started too, before the engine loop takes over. Those callbacks use locals
// of main, so everything they touch has to stay in this scope until Run returns.
int main(int argc, char** argv) {
    int port = Ovix::Server::kPort;
    bool agent = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--agent") agent = true;
        // The value is taken with ++i, so the loop does not read it again as a flag; a trailing
        // --port with no value leaves the default.
        if (a == "--port" && i + 1 < argc) port = std::stoi(argv[++i]);
    }
    namespace ui = engine::ui;
    Quorvane::ResetSingletonsForNewEngine();
    engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
    engine::Engine eng;
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    // The process id in the name keeps runs at the same time from sharing one preferences file.
    auto prefsPath =
        std::filesystem::temp_directory_path() / ("ovix_demo_" + std::to_string(getpid()) + ".db");
    engine::Preferences prefs(prefsPath.string());
    engine::Preferences::SetCurrent(&prefs);
    auto wallet = std::make_unique<Quorvane::WalletInstance>(
        std::make_shared<Quorvane::Catalogue>(Quorvane::Catalogue::Default()));
    wallet->Load();
    Quorvane::Wallet::SetCurrent(std::move(wallet));

    Data::LevelData level;
    level.index = 1;
    level.width = 9;
    level.visibleHeight = 8;
    level.height = 1;
    level.ballCount = 3;
    std::vector<Data::TileData> tiles;
    // Nine tiles fill the single row: width 9 times height 1.
    for (int c = 0; c < 9; ++c) tiles.emplace_back(static_cast<int>(TileType::NORMAL), 1, 0, 0);
    level.tiles = std::move(tiles);
    Data::GameData gameData;
    GameManager* game = PlayField::Build();
    game->SetGameData(&gameData);

    auto* canvas = ui::StandardControls::CreateCanvas("Canvas");
    auto* page = ui::StandardControls::CreateImage("PlayPage", canvas->GetObject(), nullptr,
                                                   engine::Color(0, 0, 0, 0));
    ui::RectTransform::Of(page->GetObject())->Stretch();
    ui::StandardControls::CreateText("LevelInfo", page->GetObject(), "关卡 1");
    auto* popup = ui::StandardControls::CreateImage("ResultPopup", canvas->GetObject(), nullptr,
                                                    engine::Color(0.1f, 0.1f, 0.2f, 0.9f));
    auto* result = ui::StandardControls::CreateText("Result", popup->GetObject(), "");
    auto* next = ui::StandardControls::CreateButton("NextButton", popup->GetObject(), "下一关");
    popup->GetObject()->SetLive(false);
    engine::Handle<engine::SceneObject> popupObj(popup->GetObject());
    // The one level again, as the game's next button leads on.
    next->onClick().AddListener([popupObj, game, &level] {
        if (auto* p = popupObj.Get()) p->SetLive(false);
        game->Release();
        game->Init(level);
    });
    game->OnGameResult.Add([popupObj, result](bool clear, int stars) {
        // A clear with 2 stars reads "过关 2"; a loss ignores the star count.
        result->SetText(clear ? "过关 " + std::to_string(stars) : "失败");
        if (auto* p = popupObj.Get()) p->SetLive(true);
    });
    game->Release();
    game->Init(level);

    if (agent) {
        if (port == Ovix::Server::kPort) {
            Ovix::EnableForThisRun();
        } else {
            auto* obj = engine::SceneObject::Create("AppiumServer");
            // Held not live until SetPort has run, so the server goes live with the chosen port
            // already set.
            obj->SetLive(false);
            obj->Attach<Ovix::Server>()->SetPort(port);
            obj->SetLive(true);
            engine::SceneObject::KeepAcrossScenes(obj);
        }
    }
    eng.Run(-1, 600);
    // prefs is a local, so the global pointer to it is cleared before it is destroyed.
    engine::Preferences::SetCurrent(nullptr);
    std::filesystem::remove(prefsPath);
    return 0;
}

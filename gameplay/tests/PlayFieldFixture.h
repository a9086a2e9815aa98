/*
 * Sets up a fresh play field for each test and drives it frame by frame. A test writes a level as
 * rows, which become level data that the field is initialised with. It then shoots directly or
 * queues pointer events, and steps frames until a state is reached. Sounds and level results are
 * gathered in lists on the way, so that a test can check them afterwards. Queued events and
 * delayed sounds have no effect until frames are run.
 */
#pragma once
// A headless play field on the manual clock: engine, physics, silent audio, the field itself and
// small fixture levels written as rows of tiles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/Wallet.h"
#include "data/Contracts.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Camera.h"
#include "engine/media/Sprite.h"
#include "engine/media/Window.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Ball.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/PlayField.h"

// Remembers every sound asked for; a delayed one counts once its delay has passed on the game clock.
class RecordingSound : public IGameSound {
public:
    std::vector<std::string> played;
    // Each delayed request: the clip and its delay.
    std::vector<std::pair<std::string, float>> delayed;
    void Play(const std::string& name, float, bool, bool) override { played.push_back(name); }
    // The request is noted in `delayed` at once, but reaches `played` only through Step(). The due
    // time is on the game clock, so a paused clock holds the sound back too.
    void PlayDelayed(float delay, const std::string& name, float, bool, bool) override {
        delayed.emplace_back(name, delay);
        pending_.push_back({name, engine::Time::time() + delay});
    }
    // Moves the delayed clips whose time has come into `played`.
    void Step() {
        const float now = engine::Time::time();
        // The small tolerance absorbs float rounding of the summed frame times: a clip due at
        // 2.00005 already counts at 2.0.
        for (auto it = pending_.begin(); it != pending_.end();)
            if (it->second <= now + 1e-4f) {
                // The name is copied out before the erase, which invalidates the iterator and
                // returns the next one; hence only the other branch advances.
                played.push_back(it->first);
                it = pending_.erase(it);
            } else {
                ++it;
            }
    }
    bool IsPlaying(const std::string&) const override { return false; }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& p : played) n += p == name;
        return n;
    }

private:
    std::vector<std::pair<std::string, float>> pending_;
};

// One tile: kind and life (patrol and turning optional).
struct T {
    TileType type = TileType::NONE;
    int life = 0;
    int moveRange = 0;
    int rotDir = 0;
};
inline const T _{};  // an empty cell

// A level from rows written bottom row first; missing cells are empty.
inline std::unique_ptr<Data::LevelData> MakeLevel(std::vector<std::vector<T>> rows, int balls, int width = 9,
                                                  int visibleHeight = 8, int index = 4) {
    // The index counts from zero, so the default 4 is level number 5. The height is the number of
    // rows, empty ones included.
    auto level = std::make_unique<Data::LevelData>();
    level->index = index;
    level->width = width;
    level->visibleHeight = visibleHeight;
    level->height = static_cast<int>(rows.size());
    level->ballCount = balls;
    std::vector<Data::TileData> tiles;
    // Tiles are appended row by row, so cell (x, y) lands at x + y * width: with width 9, cell (4,
    // 2) is tile 22. Find() uses the same formula. Cells beyond the width are dropped.
    for (auto& row : rows)
        for (int c = 0; c < width; ++c) {
            const T t = c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : T{};
            tiles.emplace_back(static_cast<int>(t.type), t.life, t.moveRange, t.rotDir);
        }
    level->tiles = std::move(tiles);
    return level;
}

class PlayFieldTest : public ::testing::Test {
protected:
    explicit PlayFieldTest(bool withWindow = false) {
        Quorvane::ResetSingletonsForNewEngine();
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        engine::Sprites::Clear();
        engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        if (withWindow)
            window_ =
                std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        physics_ = std::make_unique<engine::PhysicsQueries>(*engine_);
        audio_ = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        // A store of this process's own: the stored keys of one test never reach another.
        prefs_ = std::make_unique<engine::Preferences>(std::string(TW_BINARY_DIR) + "/gameplay_prefs_" +
                                                       std::to_string(::getpid()) + ".db");
        // The file name holds only the process id, so a file left by an earlier run with the same
        // id could still carry keys.
        prefs_->RemoveAllEntries();
        engine::Preferences::SetCurrent(prefs_.get());
        sound_ = std::make_shared<RecordingSound>();
        GameSound::SetPlayer(sound_);
        auto wallet = std::make_unique<Quorvane::WalletInstance>(
            std::make_shared<Quorvane::Catalogue>(Quorvane::Catalogue::Default()));
        wallet->Load();
        Quorvane::Wallet::SetCurrent(std::move(wallet));
        // The field is built last, once the engine, store, sound player and wallet are in place.
        gm = PlayField::Build();
        gm->SetGameData(&gameData_);
        gm->OnGameResult.Add([this](bool clear, int stars) { results.push_back({clear, stars}); });
    }
    // The field is released while the services are still set; then the global pointers are cleared
    // before the objects behind them go.
    ~PlayFieldTest() override {
        if (gm) gm->Release();
        GameSound::SetPlayer(nullptr);
        Quorvane::Wallet::Reset();
        engine::Preferences::SetCurrent(nullptr);
        if (prefs_) {
            // The path is copied because the reset destroys its owner. The error code overload
            // keeps a failed removal from throwing out of the destructor.
            const std::string path = prefs_->Path();
            prefs_.reset();
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }

    // Can be called repeatedly in one test, since the former level is released first. The single
    // frame lets the new level settle but does not step the sound recorder.
    void Start(std::vector<std::vector<T>> rows, int balls = 1, int width = 9, int visibleHeight = 8) {
        level_ = MakeLevel(std::move(rows), balls, width, visibleHeight);
        gm->Release();
        gm->Init(*level_);
        engine_->RunFrames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Frames run singly so that a delayed sound is moved right after the frame in which it
            // falls due, not at the end of the batch.
            engine_->RunFrames(1);
            sound_->Step();
        }
    }
    // Steps frames until the predicate holds (or the limit); returns the frames run.
    template <class P>
    int RunUntil(P pred, int limit = 60 * 60) {
        int n = 0;
        // The predicate is tested before the first frame, so the result is 0 if it already holds.
        // Reaching the limit is not reported as a failure; callers must check the state
        // themselves.
        while (!pred() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    // Call it after a shot has changed the state: while input is still accepted it returns 0
    // without running a frame.
    int RunTurn(int limit = 60 * 60) {
        return RunUntil([&] { return gm->State() == GameManager::STATE::CAN_INPUT || Ended(); }, limit);
    }
    bool Ended() const {
        return gm->State() == GameManager::STATE::GAMECLEAR || gm->State() == GameManager::STATE::GAMEOVER;
    }
    // Degrees run counterclockwise from the right: 90 gives about (0, 1), straight up, and 180
    // points left. This skips the pointer and its aiming.
    void ShootDegrees(float deg) {
        const float r = deg * engine::math::kDeg2Rad;
        gm->Shoot({std::cos(r), std::sin(r), 0});
    }
    // The index is a position in the block list, not the cell number that Find() compares.
    CBlock* BlockAt(int index) const { return gm->Blocks()[static_cast<std::size_t>(index)].Get(); }
    // Empty handles are skipped, and a cell without a block gives null.
    CBlock* Find(int x, int y) const {
        for (auto& h : gm->Blocks())
            if (CBlock* b = h.Get(); b && b->Index == x + y * gm->Width()) return b;
        return nullptr;
    }

    // --- the pointer, through SDL's event queue as a device sends it
    engine::Vec2 WindowPoint(engine::Vec3 world) const {
        // Screen y grows upwards and SDL's downwards, so it is flipped: in a view 1000 high, 300
        // becomes 700.
        engine::Vec3 s = gm->camera->ScreenFromWorld(world);
        return {s.x, static_cast<float>(engine::Camera::ViewSize().y) - s.y};
    }
    // Only queues the event, cut to whole pixels; a frame must run before the field can react.
    void Mouse(Uint32 type, engine::Vec3 world) {
        const engine::Vec2 p = WindowPoint(world);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(p.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
        }
        SDL_PushEvent(&e);
    }
    // Press above the launch point at `world`, hold a few frames, release there.
    void TouchShot(engine::Vec3 world) {
        // The motion comes first so that the pointer is already in place when the button goes
        // down.
        Mouse(SDL_MOUSEMOTION, world);
        Mouse(SDL_MOUSEBUTTONDOWN, world);
        Frames(3);
        Mouse(SDL_MOUSEBUTTONUP, world);
        Frames(1);
    }

    // Members are destroyed in reverse order, so physics, audio and the window go before the
    // engine they were built after.
    std::unique_ptr<engine::Preferences> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::PhysicsQueries> physics_;
    std::unique_ptr<engine::AudioSystem> audio_;
    std::shared_ptr<RecordingSound> sound_;
    Data::GameData gameData_;
    std::unique_ptr<Data::LevelData> level_;
    // Not owned here: the destructor releases the level but does not delete the field.
    GameManager* gm = nullptr;
    // One entry per reported result: whether the level was cleared, and its stars.
    std::vector<std::pair<bool, int>> results;
};

// For tests that take pictures or need the window; under the plain base `window_` stays null.
class WindowedPlayFieldTest : public PlayFieldTest {
protected:
    WindowedPlayFieldTest() : PlayFieldTest(true) {}
};

// Peak resident memory of the whole game on three screens, with the software renderer: play with
// 200 balls in flight, the level list scrolled from end to end, and result popups shown in turn
// with their coin flights. Each screen runs in a process of its own (this program started again
// with --screen), so that one screen's peak never hides another's.
//
//   memory_bench                 every screen, one line each: "peak memory: <screen> <MB> MB"
//   memory_bench --screen=NAME   only that one, in this process
//   memory_bench --detail        also the resident set's parts and the texture caches, on stderr
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Quorvane/DeviceServices.h"
#include "Quorvane/Launch.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/Wallet.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupHandler.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/OptimizedScrollRect.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Graphics.h"
#include "engine/media/Window.h"
#include "gameplay/Ball.h"
#include "gameplay/GameManager.h"
#include "platform/FakeNativePlugin.h"
#include "platform/Firebase.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/LevelPage.h"
#include "tarnwhistle/PackageClearPopup.h"
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/ResultPopup.h"
#include "tarnwhistle/Scenes.h"
#include "tarnwhistle/SimulatedAdManager.h"

// Handed to posix_spawn, so that each child gets this process's environment.
extern char** environ;

namespace {

// Set by main before any screen runs. Children share no memory with this process, so they get the
// flag as an argument.
bool g_detail = false;

// A field of /proc/self/status in kB (VmHWM, VmRSS, RssAnon, RssFile), or -1.
long StatusKb(const char* field) {
    // The kernel writes this text afresh at each opening, so the file is opened again for every
    // reading.
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    // The colon must follow at once, so a name that is only the start of a longer one does not
    // match. stol skips the blanks before the number and stops at the unit: "VmHWM:   2048 kB"
    // gives 2048.
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// The whole game launched to its first page on a store of its own, headless.
class Game {
public:
    // The order matters: paths, clock, preferences and the fake platform parts are registered
    // before Launch, so the launch finds them in place. The constructor returns as soon as the
    // first page stands; if that never happens it only prints a message, and the screen that runs
    // next has to find out for itself.
    Game() {
        dir_ = std::filesystem::temp_directory_path() / ("memory-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        engine::Paths::SetDataDir(dir_.string());
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        // The same fixed time in each run, so that nothing dependent on the date changes the
        // figures.
        clock_.SetSeconds(1700000000);
        engine::WallClock::SetCurrent(&clock_);
        prefs_ = std::make_unique<engine::Preferences>((dir_ / "prefs.sqlite").string());
        engine::Preferences::SetCurrent(prefs_.get());
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        window =
            std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        audio_ = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        platform::NativePlugin::SetCurrent(&plugin_);
        platform::Firebase::SetCurrent(&firebase_);
        tarnwhistle::SimulatedAdManager::fill = true;
        Quorvane::LaunchOptions fw;
        fw.settings.appID = "tarnwhistle";
        fw.initPlatform = false;
        Quorvane::UseDeviceServices(fw);
        tarnwhistle::InstallSimulatedAds(fw.serviceComponents);
        Quorvane::Launch(fw);
        tarnwhistle::RegisterGameScenes(eng->Scenes());
        eng->Scenes().OpenScene("loading");
        for (int i = 0; i < 900; ++i) {
            // The fake answers a check only when told to, and the game may ask at any frame, so
            // this is polled throughout the launch.
            if (firebase_.CheckPending()) firebase_.CompleteCheck(platform::DependencyStatus::Available);
            eng->RunFrames(1);
            auto* d = engine::SceneObject::FindFirstOfKind<tarnwhistle::Director>();
            // No transition is running before the first page opens either, so a current page is
            // required as well.
            if (d && d->SceneChanged() && !Zozid::APPageManager::IsPlayingTransition() &&
                Zozid::APPageManager::CurrentPage())
                return;
        }
        std::fprintf(stderr, "memory_bench: the first page never opened\n");
    }
    // The engine goes first, while the services that its objects may call are still registered.
    // The fakes and the clock are members and die after this body, so the global pointers to them
    // are cleared here. The preferences are freed before their directory is removed.
    ~Game() {
        eng.reset();
        window.reset();
        audio_.reset();
        Quorvane::ResetFrameworkForTests();
        platform::Firebase::SetCurrent(nullptr);
        platform::NativePlugin::SetCurrent(nullptr);
        engine::Preferences::SetCurrent(nullptr);
        prefs_.reset();
        engine::WallClock::SetCurrent(nullptr);
        // With an error code a failed removal does not throw; an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Global pointers refer to the clock and the fakes inside this object, so it must stay where
    // it was built. Deleting the copies also rules out moves.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The condition is tested before each frame and once more at the end, so one that already
    // holds costs no frame, and one met by the last allowed frame still counts. It may run again
    // after it has held, so it must bear repeating.
    template <class P>
    bool RunUntil(P pred, int limit) {
        for (int i = 0; i < limit && !pred(); ++i) Frame();
        return pred();
    }
    // One frame; with --detail, a note of each frame that raised the peak by a megabyte or more.
    void Frame() {
        eng->RunFrames(1);
        ++frame_;
        if (!g_detail) return;
        const long hwm = StatusKb("VmHWM");
        // The rise is measured against the frame before: a jump of 1024 kB is noted, while a slow
        // climb of 500 kB a frame is not.
        if (hwm - lastPeak_ >= 1024) {
            auto* p = Zozid::APPopupManager::CurrentPopup();
            const struct mallinfo2 mi = mallinfo2();
            // The split is read at the frame's end: the peak itself may have come within the frame.
            std::fprintf(
                stderr,
                "  frame %d: peak +%ld kB to %ld kB; at its end anon %ld kB, file %ld kB, heap in use "
                "%zu kB, mapped %zu kB, textures %d, popup %s\n",
                frame_, hwm - lastPeak_, hwm, StatusKb("RssAnon"), StatusKb("RssFile"), mi.uordblks / 1024,
                mi.hblkhd / 1024, window->GetGraphics().CachedTextures(),
                p ? p->GetObject()->Name().c_str() : "-");
        }
        lastPeak_ = hwm;
    }
    Data::Root* Root() const { return DataContainer<Data::Root>::Data().Get(); }
    // Numbers start at 1, so level 7 is levels[6]. The number must lie between 1 and the count of
    // levels, and the data must be loaded.
    Data::LevelData* Level(int number) const {
        return Root()->pack->levels[static_cast<std::size_t>(number - 1)].get();
    }
    tarnwhistle::PlayPage* Page() const {
        return engine::SceneObject::FindFirstOfKind<tarnwhistle::PlayPage>(true);
    }

    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::Window> window;

private:
    std::filesystem::path dir_;
    engine::ManualWallClock clock_;
    std::unique_ptr<engine::Preferences> prefs_;
    std::unique_ptr<engine::AudioSystem> audio_;
    platform::FakeNativePlugin plugin_;
    platform::FakeFirebase firebase_;
    // Counts only frames run through Frame, so those of the launch are left out.
    int frame_ = 0;
    // Starts at zero, so the first frame noted reports the whole peak so far, the launch included.
    long lastPeak_ = 0;
};

// Zero degrees points right and 90 straight up.
void Shoot(GameManager* gm, float degrees) {
    const float r = degrees * 3.14159265f / 180;
    gm->Shoot({std::cos(r), std::sin(r), 0});
}

// A level with 200 balls: the whole volley in the air, bouncing off a floor that keeps them.
bool PlayWith200Balls(Game& g) {
    Data::LevelData* level = g.Level(6);
    // This changes the decoded level itself, so it has to come before StartLevel. The process ends
    // with the screen, so no other screen sees it.
    level->ballCount = 200;
    g.Page()->StartLevel(level);
    GameManager* gm = nullptr;
    // The game is looked up afresh each frame, because it may not exist until some frames after
    // StartLevel. Once the condition holds, gm is not null.
    if (!g.RunUntil(
            [&] { return (gm = GameManager::Current()) && gm->State() == GameManager::STATE::CAN_INPUT; },
            600))
        return false;
    if (auto* floor = engine::SceneObject::FindByName("down"))
        if (auto* c = floor->Attached<BgBottomCollider>()) c->SetEnabled(false);
    Shoot(gm, 63);
    // Launching has to end before all the balls are out; the 300 frames after it let the peak
    // build up with the full volley.
    g.RunUntil([&] { return !gm->IsLaunching(); }, 1200);
    g.Frames(300);
    return true;
}

// The level list with every pack unlocked, scrolled from end to end and back, packs opened.
bool LevelList(Game& g) {
    // The last index counts every level before it as reached. It is set before the page opens, so
    // that the page is built from it.
    g.Root()->gameData->record().currentLevelIndex = static_cast<int>(g.Root()->pack->levels.size()) - 1;
    Zozid::APPageManager::Change("LevelPage");
    if (!g.RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); }, 600)) return false;
    g.Frames(2);
    auto* page = engine::SceneObject::FindFirstOfKind<tarnwhistle::LevelPage>(true);
    if (!page || !page->rect) return false;
    // Both passes use this one count: with 21 rows the first visits 0, 2, up to 20 and the second
    // 20, 18, down to 0.
    const int rows = page->rect->totalCount;
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < rows; row += 2) {
            page->rect->RefillCells(pass == 0 ? row : rows - 1 - row);
            g.Frames(1);
            // Every fifth stop, at step 0, 10, 20 and so on, the row is tapped and given 40 frames
            // to open. RowOf may find no such row, and then the tap is left out.
            if (row % 10 == 0)
                if (auto* r = page->RowOf(pass == 0 ? row : rows - 1 - row)) {
                    r->OnClick();
                    g.Frames(40);
                }
        }
    g.Frames(60);
    return true;
}

// Result popups of several levels in turn (cleared with one to three stars, and failed), each with
// the coin flights of its video reward; a first clear of a reward level shows the pack reward.
bool ResultPopups(Game& g) {
    // Index 6 is the same level that Level(7) starts below.
    g.Root()->gameData->record().currentLevelIndex = 6;
    auto note = [&](const char* what) {
        if (!g_detail) return;
        const struct mallinfo2 mi = mallinfo2();
        std::fprintf(stderr,
                     "  %s: rss %ld kB, peak %ld kB, heap in use %zu kB, mapped %zu kB, textures %d\n", what,
                     StatusKb("VmRSS"), StatusKb("VmHWM"), mi.uordblks / 1024, mi.hblkhd / 1024,
                     g.window->GetGraphics().CachedTextures());
    };
    note("before the level");
    g.Page()->StartLevel(g.Level(7));
    note("level started");
    // Run on the engine directly, so this frame is reported by the note that follows and not
    // counted by Frame.
    g.eng->RunFrames(1);
    note("its first frame");
    for (int i = 0; i < 8; ++i) {
        GameManager* gm = nullptr;
        // Next or retry in the round before leads to another game, so each round looks for a
        // current one that takes input.
        if (!g.RunUntil(
                [&] { return (gm = GameManager::Current()) && gm->State() == GameManager::STATE::CAN_INPUT; },
                600))
            return false;
        // Rounds 3 and 7 fail with no stars; the other six clear with 1, 2, 3, 2, 3 and 1 stars.
        const bool clear = i % 4 != 3;
        // The result is raised directly, so the popups come without the level being played out.
        gm->OnGameResult.Invoke(clear, clear ? 1 + i % 3 : 0);
        g.Frames(2);
        // One result may bring several popups in a row, so up to four are answered; the loop stops
        // early when none is up.
        for (int step = 0; step < 4; ++step) {
            Zozid::APPopupHandler* p = Zozid::APPopupManager::CurrentPopup();
            if (!p) break;
            const std::string name = p->GetObject()->Name();
            if (name == "RevivalPopup") {
                // The popup is answered only after its opening animation, or after 600 frames at
                // most.
                g.RunUntil([&] { return !p->IsPlayingAnimation(); }, 600);
                p->Hide("no");
            } else if (auto* pack = dynamic_cast<tarnwhistle::PackageClearPopup*>(p)) {
                g.RunUntil([&] { return !pack->isAnimation && !pack->IsPlayingAnimation(); }, 900);
                pack->GetVideoReward();
                g.Frames(90);
                pack->OnClickNext();
            } else if (auto* result = dynamic_cast<tarnwhistle::ResultPopup*>(p)) {
                g.RunUntil([&] { return !result->isAnimation && !result->IsPlayingAnimation(); }, 900);
                // Three rewards start 20 frames apart, so their coins can be in the air together;
                // the 90 frames after them let the flights run on before the popup is left.
                for (int k = 0; k < 3; ++k) {
                    result->GetVideoReward();
                    g.Frames(20);
                }
                g.Frames(90);
                if (clear)
                    result->OnClickNext();
                else
                    result->OnClickRetry();
            } else {
                // Any other popup is just closed, so that it does not stand in the way of the next
                // round.
                p->Hide("close");
            }
            // Time for this popup to close and for a following one to appear before the next step
            // looks.
            g.Frames(40);
        }
        if (g_detail) {
            const struct mallinfo2 mi = mallinfo2();
            std::fprintf(
                stderr,
                "  after popup %d: rss %ld kB, peak %ld kB, heap in use %zu kB, mapped %zu kB, textures %d\n",
                i + 1, StatusKb("VmRSS"), StatusKb("VmHWM"), mi.uordblks / 1024, mi.hblkhd / 1024,
                g.window->GetGraphics().CachedTextures());
        }
    }
    return true;
}

// The name is both the value of --screen and the label in the output. The function returns false
// when its screen could not be reached.
struct Screen {
    const char* name;
    bool (*run)(Game&);
};
const Screen kScreens[] = {
    {"play_200_balls", PlayWith200Balls},
    {"level_list", LevelList},
    {"result_popups", ResultPopups},
};

// Returns the exit status for main. The inner block destroys the game before the closing message
// and the return.
int RunScreen(const Screen& s) {
    bool ok = false;
    {
        Game g;
        if (!g.window->IsOpen()) {
            std::fprintf(stderr, "memory_bench: no offscreen video\n");
            return 1;
        }
        if (g_detail)
            std::fprintf(stderr, "%s: at the first page rss %ld kB, peak %ld kB\n", s.name, StatusKb("VmRSS"),
                         StatusKb("VmHWM"));
        ok = s.run(g);
        if (g_detail) {
            const struct mallinfo2 mi = mallinfo2();
            std::fprintf(stderr,
                         "%s: rss %ld kB (anon %ld, file %ld), heap in use %zu kB, free in the heap %zu kB, "
                         "mapped %zu kB, textures %d\n",
                         s.name, StatusKb("VmRSS"), StatusKb("RssAnon"), StatusKb("RssFile"),
                         mi.uordblks / 1024, mi.fordblks / 1024, mi.hblkhd / 1024,
                         g.window->GetGraphics().CachedTextures());
            // glibc writes this to stderr, so stdout keeps only the line with the peak.
            malloc_stats();
        }
        // The peak is read while the screen is still up: closing it only lowers the resident set.
        const long hwm = StatusKb("VmHWM");
        // Printed even when the screen failed; the exit status tells the two apart. 204800 kB
        // prints as 200.0 MB.
        std::printf("peak memory: %s %.1f MB\n", s.name, static_cast<double>(hwm) / 1024.0);
        // The line is out before the game is torn down, whatever happens then.
        std::fflush(stdout);
    }
    if (!ok) std::fprintf(stderr, "memory_bench: %s did not reach its screen\n", s.name);
    return ok ? 0 : 1;
}

}  // namespace

// With a screen named, the work is done in this process; otherwise this one only starts children
// and collects their results.
int main(int argc, char** argv) {
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind from position 0 tests for a prefix, and 9 is its length. An empty name leaves the
        // string empty, which runs every screen.
        if (a.rfind("--screen=", 0) == 0)
            only = a.substr(9);
        else if (a == "--detail")
            g_detail = true;
        else {
            std::fprintf(stderr, "usage: memory_bench [--screen=NAME] [--detail]\n");
            return 2;
        }
    }
    if (!only.empty()) {
        for (const Screen& s : kScreens)
            if (only == s.name) return RunScreen(s);
        std::fprintf(stderr, "memory_bench: no screen %s\n", only.c_str());
        return 2;
    }
    // Every screen in a fresh process of this same program.
    int failed = 0;
    for (const Screen& s : kScreens) {
        std::string screenArg = std::string("--screen=") + s.name;
        // posix_spawn wants pointers to writable characters and a null at the end. The strings
        // live until the end of this round, past the call that reads them.
        std::vector<char*> args{argv[0], screenArg.data()};
        std::string detailArg = "--detail";
        if (g_detail) args.push_back(detailArg.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        // This path leads to the running program whatever the working directory or argv[0] is.
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) {
            std::perror("memory_bench: posix_spawn");
            return 1;
        }
        int status = 0;
        // A signal can interrupt the wait, which is then taken up again. Waiting here also keeps
        // the screens from running side by side.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal counts as failed too, and the remaining screens still run.
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed ? 1 : 0;
}

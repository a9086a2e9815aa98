// The level list on its own canvas with the built-in levels, the current pack open.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Quorvane/Singleton.h"
#include "Zozid/OptimizedScrollRect.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"
#include "tarnwhistle/LevelPage.h"

namespace {

// The page and its surroundings, built anew for each run of a benchmark. The page pointer is
// borrowed; the smart pointers own the rest.
struct List {
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Preferences> prefs;
    tarnwhistle::LevelPage* page = nullptr;

    explicit List(bool draw) {
        // The process id keeps two runs at once off the same file. Ids are reused, so a file left
        // under this name is removed first.
        const auto store = std::filesystem::temp_directory_path() /
                           ("levels-bench-" + std::to_string(::getpid()) + ".sqlite");
        std::filesystem::remove(store);
        prefs = std::make_unique<engine::Preferences>(store.string());
        engine::Preferences::SetCurrent(prefs.get());
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        // Singletons and decoded data outlive a List, so both are reset before the next engine is
        // made.
        Quorvane::ResetSingletonsForNewEngine();
        DataContainer<Data::Root>::ResetForTests();
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        if (draw)
            window =
                std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        DataContainer<Data::Root>::SetPostfix("B");
        Data::Root* root = DataContainer<Data::Root>::Data().Get();
        // Set before the page is built and entered, so that it opens on the pack of this level.
        if (root && root->gameData) root->gameData->record().currentLevelIndex = 40;
        auto* canvas = engine::ui::StandardControls::CreateCanvas("Pages");
        page = tarnwhistle::LevelPage::Build(canvas->GetObject());
        eng->RunFrames(10);  // the pool's rows and buttons made ahead
        page->OnWillEnter({});
        eng->RunFrames(1);
    }
    // The page leaves while its engine still runs. The resets are explicit because reverse member
    // order would free the preferences first and the engine last; here the preferences outlive
    // both and are unregistered before they go.
    ~List() {
        if (page) page->OnDidLeave();
        eng.reset();
        window.reset();
        engine::Preferences::SetCurrent(nullptr);
    }
};

// One second of flicking up and down the whole list: rows come and go through the pool.
void BM_FlickThroughEveryPack(benchmark::State& state) {
    // Argument 0 runs the list without a window, 1 with a headless one, so the difference is the
    // cost of having a window.
    List list(state.range(0) != 0);
    Zozid::OptimizedScrollRect* rect = list.page->rect.Get();
    bool down = true;
    int turns = 0;
    for (auto _ : state) {
        rect->SetVelocity({0, down ? 5000.0f : -5000.0f});
        list.eng->RunFrames(60);
        const bool was = down;
        // The direction flips at either end. If the whole list fits in view both tests hold, the
        // second wins, and down stays true with no turn counted.
        if (rect->itemTypeEnd() >= rect->totalCount) down = false;
        if (rect->itemTypeStart() <= 0) down = true;
        turns += was != down;
    }
    // Zero here means that the list never reached its far end during the run.
    state.counters["turns"] = turns;
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlickThroughEveryPack)->Arg(0)->Arg(1)->ArgNames({"draw"})->Unit(benchmark::kMillisecond);

// A row opened by a tap and closed again, half a second each, its fifteen buttons from the pool.
void BM_OpenAndCloseARow(benchmark::State& state) {
    List list(state.range(0) != 0);
    tarnwhistle::PackageWidget* row = list.page->RowOf(list.page->rect->itemTypeStart() + 1);
    if (!row) {
        state.SkipWithError("no second row in view");
        return;
    }
    for (auto _ : state) {
        // One iteration only opens or only closes the row, so the time reported is a mean of both.
        row->SetState(!row->isOpen, false);
        list.page->OnPackageChanged();
        list.eng->RunFrames(30);
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenAndCloseARow)->Arg(0)->Arg(1)->ArgNames({"draw"})->Unit(benchmark::kMillisecond);

}  // namespace

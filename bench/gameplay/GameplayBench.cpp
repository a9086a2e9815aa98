/*
 * Measures the gameplay board at three scales: a drawn frame with 200 balls flying, a whole level
 * played without drawing, and one bomb chain. Each benchmark builds a Field, which sets
 * process-wide state such as the resource directory and the sound player, then starts a generated
 * level. The engine runs on a manual clock, so the game moves on only when a benchmark runs
 * frames. The main function calls the library's steps itself, because the frame costs and speed
 * factors collected on the way are printed after the benchmarks end.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "FrameCost.h"
#include "Quorvane/Singleton.h"
#include "data/Contracts.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/SceneObject.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Window.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Ball.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/PlayField.h"

namespace {

class SilentSound : public IGameSound {
public:
    void Play(const std::string&, float, bool, bool) override {}
    void PlayDelayed(float, const std::string&, float, bool, bool) override {}
    // False for any name, so a caller that asks first takes the sound as finished.
    bool IsPlaying(const std::string&) const override { return false; }
};

// One running level and all it needs. Members are destroyed in reverse order, so physics, which is
// built on the engine, goes before it.
struct Field {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::PhysicsQueries> physics;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<Data::LevelData> level;
    GameManager* gm = nullptr;

    // bombs: a full board of row, column, cross and 3 x 3 bombs among numbered blocks.
    Field(bool draw, int rows, int balls, int lifeBase, bool bombs = false) {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        // Several Fields are built in one process, so singletons are reset before each new engine
        // is made.
        Quorvane::ResetSingletonsForNewEngine();
        engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
        engine = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        if (draw)
            window =
                std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        // A name before :: is looked up only among namespaces and types, so engine:: still means
        // the namespace here while *engine is the member.
        physics = std::make_unique<engine::PhysicsQueries>(*engine);
        audio = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
        GameSound::SetPlayer(std::make_shared<SilentSound>());
        level = std::make_unique<Data::LevelData>();
        level->index = 4;
        level->height = rows;
        level->ballCount = balls;
        std::vector<Data::TileData> tiles;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 9; ++c) {
                // Without bombs the first five rows are empty, and so is every cell where r + c
                // divides by 4: row 5 loses columns 3 and 7 and keeps seven blocks.
                const bool hole = !bombs && ((r + c) % 4 == 0 || r < 5);
                const int bombCodes[] = {14, 0, 26, 0, 27, 0, 28, 0};
                // Nine columns against eight codes shift the pattern by one each row, so bombs and
                // numbered blocks alternate like a chessboard: cell (0,0) takes 14, (1,0) takes 0
                // and (1,1) takes 26.
                const int code = hole ? -1 : bombs ? bombCodes[(r * 9 + c) % 8] : 0;
                // With lifeBase 1, row 13 and column 8 this gives 1 + 26 + 2 = 29.
                tiles.emplace_back(code, lifeBase + r * 2 + c % 3, 0, 0);
            }
        level->tiles = std::move(tiles);
        gm = PlayField::BuildAndStart(*level);
        this->engine->RunFrames(1);
    }
    // The body runs before the members go, so the game is released while its engine and level
    // still exist.
    ~Field() {
        if (gm) gm->Release();
        GameSound::SetPlayer(nullptr);
    }
    // Degrees run counterclockwise from the positive x axis: 63 gives about (0.45, 0.89), up and
    // to the right.
    void Shoot(float degrees) {
        const float r = degrees * engine::math::kDeg2Rad;
        gm->Shoot({std::cos(r), std::sin(r), 0});
    }
};

// One frame with every ball in flight: physics steps, contacts, updates, tweens and drawing.
void BM_FullBoardFrameWith200Balls(benchmark::State& state) {
    // Eight rows leave 21 blocks in the last three, with lives from 5010 to 5016.
    Field f(true, 8, 200, 5000);
    // The floor bounces instead of taking balls home, so the volley stays in the air.
    engine::SceneObject::FindByName("down")->Attached<BgBottomCollider>()->SetEnabled(false);
    f.Shoot(63);
    while (f.gm->IsLaunching()) f.engine->RunFrames(1);
    // Counted once before the timed loop, so the counter tells how many balls were moving at its
    // start.
    int flying = 0;
    for (auto& h : f.gm->BallList()) flying += h->IsMove();
    std::vector<double> frames;
    for (auto _ : state) {
        const auto t0 = benchcost::Clock::now();
        f.engine->RunFrames(1);
        frames.push_back(benchcost::Ms(t0, benchcost::Clock::now()));
    }
    benchcost::NoteFrame("board_200_balls", frames);
    state.counters["balls_in_flight"] = flying;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullBoardFrameWith200Balls)->Unit(benchmark::kMillisecond);

// One factor for each level played, read by main for the median. The library may enter a benchmark
// more than once, so the list is cleared on entry.
std::vector<double> g_realTimeFactors;

// A whole level, shot after shot until it ends, on the manual clock without drawing.
void BM_WholeLevelHeadless(benchmark::State& state) {
    g_realTimeFactors.clear();
    for (auto _ : state) {
        // Building and destroying the field falls within the library's time, but not within the
        // wall time behind x_realtime, which starts below.
        Field f(false, 14, 60, 1);
        const float angles[] = {58, 122, 74, 106, 90, 40, 140};
        long long frames = 0;
        int turns = 0;
        const auto start = std::chrono::steady_clock::now();
        // The cap on shots ends a level that is neither cleared nor lost.
        while (turns < 300) {
            const auto s = f.gm->State();
            if (s == GameManager::STATE::GAMECLEAR || s == GameManager::STATE::GAMEOVER) break;
            if (s == GameManager::STATE::CAN_INPUT) {
                f.Shoot(angles[turns % 7]);
                ++turns;
            }
            f.engine->RunFrames(1);
            ++frames;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["turns"] = turns;
        state.counters["played_seconds"] = static_cast<double>(frames) / 60.0;
        // Sixty frames make one played second: 3600 frames in half a second of wall time give 120.
        // The counters are overwritten, so they show the last level.
        state.counters["x_realtime"] = (static_cast<double>(frames) / 60.0) / wall;
        g_realTimeFactors.push_back((static_cast<double>(frames) / 60.0) / wall);
        state.counters["cleared"] = f.gm->State() == GameManager::STATE::GAMECLEAR;
    }
}
BENCHMARK(BM_WholeLevelHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

// One bomb set off on a full 9 x 8 board of bombs: the chain runs through the whole board inside
// the one call, every block removed, scored and counted once; then the frame that follows.
void BM_BombChainOnFullBoard(benchmark::State& state) {
    int removed = 0;
    for (auto _ : state) {
        // The chain uses up its board, so each round needs a new one, built and torn down off the
        // clock.
        state.PauseTiming();
        auto f = std::make_unique<Field>(false, 8, 10, 3, true);
        int count = 0;
        f->gm->OnBlockRemoved.Add([&count](CBlock&) { ++count; });
        CBlock* first = f->gm->Blocks().front().Get();
        state.ResumeTiming();
        first->RemoveBlock();
        f->engine->RunFrames(1);
        state.PauseTiming();
        removed = count;
        // The handler refers to count, which is declared after f and would die first; resetting f
        // here ends the field while count still exists.
        f.reset();
        state.ResumeTiming();
    }
    state.counters["blocks_removed"] = removed;
}
BENCHMARK(BM_BombChainOnFullBoard)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchcost::PrintFrameCosts();
    // A filter on the command line can leave the whole-level benchmark out, and then there is no
    // median to take.
    if (!g_realTimeFactors.empty())
        std::printf("whole level: %.0fx real time\n", benchcost::Median(g_realTimeFactors));
    return 0;
}

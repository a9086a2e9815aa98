// How the object pool's cost grows with the number of copies of one template.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace {

struct Pool {
    std::unique_ptr<engine::Engine> eng;
    Quorvane::ObjectPoolManager* pool = nullptr;
    Pool() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        eng->ObjectTemplates().Register("Block", [](engine::SceneObject&) {});
        pool = engine::SceneObject::Create("Pool")->Attach<Quorvane::ObjectPoolManager>(
            std::vector<std::string>{"Block"});
    }
};

// A level start: n blocks taken one after another while all earlier ones stay in use.
void BM_TakeABoard(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::optional<Pool> p;
    for (auto _ : state) {
        state.PauseTiming();
        p.reset();  // the engine and its scene come and go outside the timing
        p.emplace();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(p->pool->GetObject("Block"));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TakeABoard)->RangeMultiplier(4)->Range(256, 16384)->Complexity()->Unit(benchmark::kMillisecond);

// A full pool in use; one copy near the end is given back and taken again.
void BM_GiveBackAndTake(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Pool p;
    std::vector<engine::SceneObject*> copies;
    for (int i = 0; i < n; ++i) copies.push_back(p.pool->GetObject("Block"));
    engine::SceneObject* last = copies.back();
    for (auto _ : state) {
        Quorvane::ObjectPoolManager::Release(last);
        benchmark::DoNotOptimize(p.pool->GetObject("Block"));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_GiveBackAndTake)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();

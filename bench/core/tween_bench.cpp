// What the tween engine costs per frame: 10,000 active tweens, floats and Vec3s.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Tween.h"

namespace {

// Times TweenManager::Update with a fixed step of one 60th of a second. The first two benchmarks
// build their tweens before the timed loop and so measure updating alone; the last one creates
// tweens inside it.
constexpr float kDt = 1.0f / 60;

// Endless back-and-forth tweens with varied lengths, so none completes and phases differ.
void FloatTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    // Sized once: the tweens hold raw pointers into the vector, which growing it would invalidate.
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i) {
        float* v = &values[i];
        // i % 7 spreads the durations from 0.5 to 1.1 seconds.
        tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + 0.1f * (i % 7))
            .Repeat(-1, engine::LoopType::PingPong);
    }
    for (auto _ : state) {
        tweens.Update(kDt, kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FloatTweens)->Arg(10000);

// Only position is tweened; scale spaces the positions apart in memory.
struct Particle {
    engine::Vec3 position;
    engine::Vec3 scale{1, 1, 1};
};

void Vec3Tweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    std::vector<Particle> particles(n);
    for (int i = 0; i < n; ++i) {
        Particle* p = &particles[i];
        tweens
            .To([p] { return p->position; }, [p](engine::Vec3 v) { p->position = v; },
                engine::Vec3{1.0f * i, 2, 3}, 0.5f + 0.1f * (i % 7))
            .WithEase(engine::Ease::InOutCubic)
            .Repeat(-1, engine::LoopType::PingPong);
    }
    for (auto _ : state) {
        tweens.Update(kDt, kDt);
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Vec3Tweens)->Arg(10000);

// Short-lived tweens: 100 created per frame, each living 0.1 s, so about 600 run at once.
void CreateAndExpire(benchmark::State& state) {
    engine::TweenManager tweens;
    std::vector<float> values(100);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            float* v = &values[i];
            // At 60 steps a second 0.1 s is about six frames, so around six tweens write each
            // value at once.
            tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.1f).SetId("burst");
        }
        tweens.Update(kDt, kDt);
    }
    // Counts the tweens created, not the roughly 600 updated per frame.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(CreateAndExpire);

}  // namespace

// What one frame of the engine core costs: empty, and with many live components and routines.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace {

engine::EngineOptions Manual() {
    engine::EngineOptions o;
    o.manualClock = true;
    return o;
}

void BM_EmptyFrame(benchmark::State& state) {
    engine::Engine eng(Manual());
    for (auto _ : state) eng.Frame();
}
BENCHMARK(BM_EmptyFrame);

struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { angle += 1.0f; }
};

engine::Routine Tick(int& n) {
    for (;;) {
        ++n;
        co_await engine::NextFrame();
    }
}

// A board's worth of objects: each with an updating component, half with a routine.
void BM_FrameWithObjects(benchmark::State& state) {
    engine::Engine eng(Manual());
    int ticks = 0;
    for (int i = 0; i < state.range(0); ++i) {
        auto* obj = engine::SceneObject::Create("o");
        auto* s = obj->Attach<Spinner>();
        if (i % 2 == 0) s->StartRoutine(Tick(ticks));
    }
    for (auto _ : state) eng.Frame();
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_FrameWithObjects)->Arg(200)->Arg(2000);

}  // namespace

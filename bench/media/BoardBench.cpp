// One frame of a full board in the headless software renderer: 126 block sprites with their
// life numbers, 200 balls and a guide line of dots.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/media/Window.h"

namespace {

using namespace engine;

// Borrowed pointers to what the benchmarks change each frame. A Board frees nothing and is
// declared after the engine, so it goes first.
struct Board {
    std::vector<WorldText*> lives;
    std::vector<SceneObject*> balls;
};

// Create is given no engine, so the caller makes its own before calling this.
Board Build() {
    Board b;
    auto* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetLocalPosition({0, 0, -10});
    cam->Attach<Camera>();
    auto* board = SceneObject::Create("Board");
    for (int row = 0; row < 14; ++row)
        for (int col = 0; col < 9; ++col) {
            // The product is taken modulo 97 before 1 is added, so lives run from 1 to 97: block
            // 14 gives 98 % 97 + 1 = 2. The first 97 blocks all differ and the other 29 repeat
            // earlier numbers.
            int life = 1 + (row * 9 + col) * 7 % 97;
            auto* o = SceneObject::Create(std::to_string(col) + "/" + std::to_string(row), board);
            // Columns run from x = -2.47 to 2.49 and rows from y = -3.3 to 2.81.
            o->SetLocalPosition({0.62f * col - 2.47f, 0.47f * row - 3.3f, 0});
            o->Attach<SpriteView>()->SetSprite("obj_brick_" + std::to_string(1 + life % 6));
            auto* t = SceneObject::Create("life", o);
            auto* text = t->Attach<WorldText>(std::to_string(life));
            text->SetFontSize(22);
            text->SetSortingOrder(1);
            b.lives.push_back(text);
        }
    for (int i = 0; i < 200; ++i) {
        auto* o = SceneObject::Create("Ball");
        // Ten rows of twenty: ball 45 is in column 5 of row 2, at (-1.5, -2.4).
        o->SetLocalPosition({-3.0f + (i % 20) * 0.3f, -4.0f + (i / 20) * 0.8f, 0});
        auto* r = o->Attach<SpriteView>();
        r->SetSprite("obj_ball");
        r->SetSortingOrder(3);
        b.balls.push_back(o);
    }
    for (int i = 0; i < 120; ++i) {
        auto* o = SceneObject::Create("Guide");
        o->SetLocalPosition({-0.004f * i * 10, -4.3f + 0.1f * i, 0});
        auto* r = o->Attach<SpriteView>();
        r->SetSprite("obj_guide");
        // The orders set here are -2 for dots, 1 for numbers and 3 for balls; blocks keep the
        // default.
        r->SetSortingOrder(-2);
    }
    return b;
}

void BM_FullBoardFrame(benchmark::State& state) {
    Engine eng({.manualClock = true});
    Window window({.mode = WindowMode::Headless});
    Board b = Build();
    window.RenderScene();  // rasterise once: the steady state is what play sees
    for (auto _ : state) {
        window.RenderScene();
        // Flushed inside the loop, so that drawing still queued is charged to its own frame.
        window.GetGraphics().Flush();
    }
    state.counters["drawCalls"] = window.GetGraphics().DrawCalls();
}
BENCHMARK(BM_FullBoardFrame)->Unit(benchmark::kMillisecond);

// The same with ten life numbers changing and every ball moving each frame.
void BM_FullBoardFrameWithHits(benchmark::State& state) {
    Engine eng({.manualClock = true});
    Window window({.mode = WindowMode::Headless});
    Board b = Build();
    window.RenderScene();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int k = 0; k < 10; ++k) {
            // 29 shares no factor with the 126 numbers, so the ten picks of a frame are all
            // different; frame 1 begins with 13, 42 and 71.
            WorldText* t = b.lives[(frame * 13 + k * 29) % b.lives.size()];
            // At most 120 different strings, and nine of each frame's ten were also used the frame
            // before.
            t->SetText(std::to_string((frame + k) % 120));
        }
        for (std::size_t i = 0; i < b.balls.size(); ++i) {
            Vec3 p = b.balls[i]->LocalPosition();
            // Odd balls drift right and even ones left, 1.3 units in 100 frames.
            b.balls[i]->SetLocalPosition({p.x + 0.013f * ((i % 2) ? 1 : -1), p.y, 0});
        }
        window.RenderScene();
        window.GetGraphics().Flush();
    }
    state.counters["cachedTextures"] = window.GetGraphics().CachedTextures();
}
BENCHMARK(BM_FullBoardFrameWithHits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

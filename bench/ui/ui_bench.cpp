// UI toolkit costs: the layout rebuild of a long list, and one whole frame of a popup over a page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DemoCanvas.h"
#include "FrameCost.h"
#include "engine/Engine.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine::ui;

// A 200-row list: content with a column group and a fitter, rows with a row group of three.
void BM_LayoutRebuild200Rows(benchmark::State& state) {
    engine::Engine eng(engine::EngineOptions{.manualClock = true});
    Canvas* canvas = StandardControls::CreateCanvas("Canvas");
    ScrollView* scroll = StandardControls::CreateScrollView("List", canvas->GetObject());
    RectTransform* content = scroll->content();
    for (int i = 0; i < 200; ++i) {
        engine::SceneObject* row = CreateElement("Row" + std::to_string(i), content->GetObject());
        row->Attach<engine::ui::Image>();
        row->Attach<LayoutHints>()->SetPreferredHeight(80);
        auto* h = row->Attach<RowLayout>();
        h->sizeChildWidth = h->sizeChildHeight = true;
        for (int c = 0; c < 3; ++c) {
            engine::SceneObject* cell = CreateElement("Cell", row);
            cell->Attach<LayoutHints>()->SetPreferredWidth(50 + c * 10);
        }
    }
    eng.RunFrames(1);
    float h = 80;
    for (auto _ : state) {
        // Every row changes height: the whole list lays out again.
        h = h == 80 ? 81 : 80;
        for (int i = 0; i < content->GetObject()->ChildCount(); ++i)
            content->GetObject()->GetChild(i)->Attached<LayoutHints>()->SetPreferredHeight(h);
        FlushCanvases();
        benchmark::DoNotOptimize(content->size());
    }
}
BENCHMARK(BM_LayoutRebuild200Rows)->Unit(benchmark::kMicrosecond);

// One frame of the engine with the demonstration popup over a page of 30 buttons, headless.
void BM_FramePopupOverPage(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Engine eng(engine::EngineOptions{.manualClock = true});
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    Canvas* page = StandardControls::CreateCanvas("Page", CanvasMode::Overlay, 0);
    for (int i = 0; i < 30; ++i) {
        auto* b = StandardControls::CreateButton("Button" + std::to_string(i), page->GetObject(),
                                                 "关卡 " + std::to_string(i + 1));
        RectTransform::Of(b->GetObject())
            ->SetAnchorOffset({float(i % 3) * 180 - 180, float(i / 3) * 90 - 450});
    }
    Canvas* popup = demo::BuildDemoCanvas(12);
    popup->SetSortingOrder(10);
    eng.RunFrames(3);  // rasterised art is cached after the first frames
    int frame = 0;
    int texturesBefore = window.GetGraphics().CachedTextures();
    std::vector<double> frames;
    for (auto _ : state) {
        // The list moves a little each frame, as while gliding.
        auto* scroll = popup->GetObject()->Find("Panel/LevelList")->Attached<ScrollView>();
        scroll->SetVerticalNormalizedPosition((frame++ % 20) / 20.0f);
        const auto t0 = benchcost::Clock::now();
        eng.RunFrames(1);
        frames.push_back(benchcost::Ms(t0, benchcost::Clock::now()));
    }
    benchcost::NoteFrame("popup_over_page", frames);
    state.counters["draw_calls"] = window.GetGraphics().DrawCalls();
    // Textures made while timed: art rasterised again instead of reused.
    state.counters["new_textures"] = window.GetGraphics().CachedTextures() - texturesBefore;
}
BENCHMARK(BM_FramePopupOverPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchcost::PrintFrameCosts();
    return 0;
}

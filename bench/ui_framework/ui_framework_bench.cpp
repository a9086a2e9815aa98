// One second (60 frames) of scrolling the recycling list of a thousand rows: a fling down the list
// with inertia, rows released and reused at both edges, the layout and the canvases updated each
// frame (no window: drawing is not timed).
#include <benchmark/benchmark.h>

#include <vector>

#include "Quorvane/Singleton.h"
#include "Zozid/OptimizedScrollRect.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine;

// The engine is the first member, so it exists before the constructor body creates scene objects
// and is destroyed after the other members. The list's callbacks capture this, so a Rig must stay
// where it was built.
struct Rig {
    Engine eng{EngineOptions{.manualClock = true}};
    Zozid::OptimizedScrollRect* list = nullptr;
    SceneObject* pool = nullptr;
    std::vector<ui::RectTransform*> free;

    Rig() {
        auto* canvas = ui::StandardControls::CreateCanvas("Canvas");
        SceneObject* view = ui::CreateElement("List", canvas->GetObject());
        auto* vr = ui::RectTransform::Of(view);
        vr->SetExtraSize({400, 500});
        view->Attach<ui::RectClip>();
        SceneObject* content = ui::CreateElement("Content", view);
        auto* cr = ui::RectTransform::Of(content);
        // Anchored to the view's top edge with the pivot at its own top, the content grows
        // downwards as rows are added.
        cr->SetAnchors({0, 1}, {1, 1});
        cr->SetPivot({0.5f, 1});
        cr->SetExtraSize({0, 0});
        auto* group = content->Attach<ui::ColumnLayout>();
        // Rows take their preferred height of 50 and are not stretched to fill spare room, so
        // about ten fit the 500 high view.
        group->sizeChildWidth = group->sizeChildHeight = true;
        group->stretchChildHeight = false;
        content->Attach<ui::FitToContent>()->SetVerticalFit(ui::FitToContent::FitMode::PreferredSize);
        pool = SceneObject::Create("Pool");
        pool->SetLive(false);
        list = view->Attach<Zozid::OptimizedScrollRect>();
        list->SetContent(cr);
        list->settings().horizontal = false;
        list->settings().decelerationRate = 0.9f;
        // Takes a released row first and builds a new one only when none is free. The label must
        // stay the row's first child, because OnUpdateItemInfo finds it by that position.
        list->OnInstantiate = [this]() -> ui::RectTransform* {
            if (!free.empty()) {
                auto* rt = free.back();
                free.pop_back();
                return rt;
            }
            SceneObject* row = ui::CreateElement("Row", pool);
            row->Attach<ui::LayoutHints>()->SetPreferredHeight(50);
            row->Attach<ui::Image>();
            SceneObject* label = ui::CreateElement("Label", row);
            ui::RectTransform::Of(label)->Stretch();
            label->Attach<ui::Text>();
            return ui::RectTransform::Of(row);
        };
        // A reused row still shows its former item, so the text is set anew from the index; index
        // 0 reads "Pack 1".
        list->OnUpdateItemInfo = [](ui::RectTransform* row, std::int32_t i) {
            row->GetObject()->GetChild(0)->Attached<ui::Text>()->SetText("Pack " + std::to_string(i + 1));
        };
        list->OnRelease = [this](ui::RectTransform* row) {
            row->GetObject()->SetParent(pool, false);
            free.push_back(row);
        };
        list->totalCount = 1000;
        eng.RunFrames(1);
        list->RefillCells(0);
    }
};

void BM_ScrollThousandRowsForOneSecond(benchmark::State& state) {
    // Comes before the Rig, whose constructor starts a new engine.
    Quorvane::ResetSingletonsForNewEngine();
    Rig rig;
    bool down = true;
    for (auto _ : state) {
        rig.list->SetVelocity({0, down ? 4000.0f : -4000.0f});
        rig.eng.RunFrames(60);
        // Turns back once the end index reaches 900 and forward again once the start index falls
        // below 50; in between the direction holds. This keeps the flings away from the list's
        // ends, where there would be nothing left to scroll.
        down = rig.list->itemTypeEnd() < 900 ? down : false;
        if (rig.list->itemTypeStart() < 50) down = true;
    }
    // A row is either free or under the content, so the sum is the number of rows ever built; with
    // reuse it stays far below 1000.
    state.counters["rows_made"] =
        static_cast<double>(rig.free.size() + rig.list->content()->GetObject()->ChildCount());
}
BENCHMARK(BM_ScrollThousandRowsForOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

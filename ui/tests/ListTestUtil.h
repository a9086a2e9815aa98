/*
 * Builds the scene a recycling list runs in and plays the part of its data source. Build connects
 * the list's three callbacks to shared records: OnInstantiate hands out a free row or makes one,
 * OnUpdateItemInfo notes which index the row shows, and OnRelease forgets the index and puts the
 * row back into the pool. Tests then compare those records with the list's own range through
 * Shown. Build sets the total but places no rows, so a test runs a frame and calls RefillCells
 * afterwards.
 */
#pragma once
// A recycling list of `total` rows, 50 high, in a 400 x 500 viewport on an overlay canvas, with
// rows from a small pool; records every callback.
#include <map>

#include "UiFrameworkTestUtil.h"
#include "Zozid/OptimizedScrollRect.h"

namespace uifw {

struct ListRig {
    static constexpr float kRowHeight = 50;
    ui::Canvas* canvas = nullptr;
    OptimizedScrollRect* list = nullptr;
    SceneObject* pool = nullptr;
    // Released rows waiting for reuse, taken from the back. They are held as handles because a row
    // can be destroyed while it waits; its handle then gives null and is skipped.
    std::vector<Handle<ui::RectTransform>> free;
    // Counts rows created, not rows handed out, so it shows how well the list reuses them.
    int made = 0;
    std::vector<std::string> calls;           // "new", "fill i", "release"
    std::map<ui::RectTransform*, int> shows;  // row -> index it shows
    bool record = true;

    void Build(int total, Rect viewRect = {120, 318, 400, 500}) {
        canvas = ui::StandardControls::CreateCanvas("ListCanvas");
        SceneObject* view = ui::CreateElement("LevelList", canvas->GetObject());
        auto* vr = ui::RectTransform::Of(view);
        vr->SetAnchors({0, 0}, {0, 0});
        vr->SetPivot({0, 0});
        vr->SetExtraSize({viewRect.width, viewRect.height});
        vr->SetAnchorOffset({viewRect.x, viewRect.y});
        view->Attach<ui::Image>()->SetColor(Color::FromBytes(0x2b, 0x30, 0x4f));
        view->Attach<ui::RectClip>();
        SceneObject* content = ui::CreateElement("Content", view);
        auto* cr = ui::RectTransform::Of(content);
        // The content hangs from the top edge of the view with its pivot at the top, so it grows
        // downwards and a larger y offset brings later rows into view.
        cr->SetAnchors({0, 1}, {1, 1});
        cr->SetPivot({0.5f, 1});
        cr->SetExtraSize({0, 0});
        auto* group = content->Attach<ui::ColumnLayout>();
        // The column takes each row's height from its preferred height without stretching it, so a
        // test can resize a row through its LayoutHints.
        group->sizeChildWidth = true;
        group->sizeChildHeight = true;
        group->stretchChildHeight = false;
        content->Attach<ui::FitToContent>()->SetVerticalFit(ui::FitToContent::FitMode::PreferredSize);
        pool = SceneObject::Create("RowPool");
        // The pool is inactive, so rows parked under it are not drawn.
        pool->SetLive(false);

        list = view->Attach<OptimizedScrollRect>();
        list->SetContent(cr);
        list->settings().horizontal = false;
        list->OnInstantiate = [this]() -> ui::RectTransform* {
            if (record) calls.push_back("new");
            while (!free.empty()) {
                ui::RectTransform* rt = free.back().Get();
                free.pop_back();
                if (rt) return rt;
            }
            ++made;
            SceneObject* row = ui::CreateElement("Row", pool);
            row->Attach<ui::LayoutHints>()->SetPreferredHeight(kRowHeight);
            row->Attach<ui::Image>();
            SceneObject* label = ui::CreateElement("Label", row);
            ui::RectTransform::Of(label)->Stretch();
            label->Attach<ui::Text>()->SetFontSize(24);
            return ui::RectTransform::Of(row);
        };
        list->OnUpdateItemInfo = [this](ui::RectTransform* row, std::int32_t i) {
            if (record) calls.push_back("fill " + std::to_string(i));
            shows[row] = i;
            auto* img = row->Attached<ui::Image>();
            img->SetColor(i % 2 ? Color::FromBytes(0x4a, 0x90, 0xd9) : Color::FromBytes(0x7e, 0xd3, 0x21));
            if (auto* t = row->GetObject()->GetChild(0)->Attached<ui::Text>())
                t->SetText("Pack " + std::to_string(i + 1));
        };
        list->OnRelease = [this](ui::RectTransform* row) {
            if (record) calls.push_back("release");
            shows.erase(row);
            row->GetObject()->SetParent(pool, false);
            free.emplace_back(row);
        };
        list->totalCount = total;
    }

    ui::RectTransform* Content() const { return list->content(); }
    // The indices the content's children show, in child order.
    std::vector<int> Shown() const {
        std::vector<int> out;
        SceneObject* c = Content()->GetObject();
        for (int i = 0; i < c->ChildCount(); ++i) {
            // The value -999 marks a child that was never filled or has already been released; no
            // real index can equal it.
            auto it = shows.find(c->GetChild(i)->Attached<ui::RectTransform>());
            out.push_back(it == shows.end() ? -999 : it->second);
        }
        return out;
    }
    void ScrollBy(float dy) { list->SetContentAnchoredPosition(Content()->anchorOffset() + Vec2{0, dy}); }
};

}  // namespace uifw

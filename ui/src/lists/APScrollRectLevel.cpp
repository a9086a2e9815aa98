/*
 * Fills a scroll view with pages, each a grid of rows and columns with one level object per cell.
 * Rebuild hides the old pages, takes as many as needed from a pool, lets the listener fill in
 * pages and levels, and then has the snap component on the same object collect and centre the
 * pages. Pages, rows and cells are switched off rather than destroyed, so a later Rebuild can use
 * them again. While active, it also listens for the snap component's item changes.
 */
#include "Zozid/APScrollRectLevel.h"

#include <algorithm>

#include "Zozid/APHorizontalScrollRectSnap.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"

namespace Zozid {

using namespace engine;
using engine::ui::RectTransform;

ui::ScrollView* APScrollRectLevel::SR() const { return Attached<ui::ScrollView>(); }
APHorizontalScrollRectSnap* APScrollRectLevel::HSRS() const { return Attached<APHorizontalScrollRectSnap>(); }

IScrollRectLevel* APScrollRectLevel::Listener() const {
    // Cached the same way as in the snap component: the interface pointer counts only while its
    // component handle tests true.
    if (_listenerComponent) return _listener;
    _listener = nullptr;
    if (SceneObject* o = _eventListener.Get())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<IScrollRectLevel*>(o->AttachedAt(i))) {
                _listenerComponent = Handle<Component>(o->AttachedAt(i));
                _listener = l;
                break;
            }
    return _listener;
}

void APScrollRectLevel::SetEventListener(SceneObject* listener) {
    if (listener == _eventListener.Get()) return;
    _eventListener = Handle<SceneObject>(listener);
    _listenerComponent = {};
    _listener = nullptr;
}

Vec2 APScrollRectLevel::PageSize() const {
    // A page built from the template keeps the template's size; the first one tells it.
    if (!_pageTemplate.empty() && !_pagePool.empty() && _pagePool.front())
        return _pagePool.front()->extraSize();
    // Applies without a page template, and also before the first page has been pooled.
    return RectTransform::Of(GetObject())->size();
}

// An inactive page is a free page to GetPage, and the snap component's Refresh skips it. The pool
// itself keeps its pages.
void APScrollRectLevel::Invalidate() {
    for (auto& p : _pagePool)
        if (p) p->GetObject()->SetLive(false);
    _pages.clear();
}

void APScrollRectLevel::Rebuild(int pageCount, int colCount, int rowCount) {
    SetPageCount(pageCount);
    SetWidth(colCount);
    SetHeight(rowCount);
    Rebuild();
}

void APScrollRectLevel::Rebuild() {
    Invalidate();
    ui::ScrollView* sr = SR();
    // With no level template, no content or an empty grid, nothing is built and the old pages stay
    // hidden.
    if (_levelTemplate.empty() || !sr || !sr->content() || _width == 0 || _height == 0) return;
    for (int p = 0; p < _pageCount; ++p) _pages.emplace_back(GetPage(_width, _height));
    // The listener goes first, so what it changes on the pages is there when the snap component
    // lays them out and measures them.
    UpdateLevels();
    if (APHorizontalScrollRectSnap* snap = HSRS()) snap->Refresh();
}

RectTransform* APScrollRectLevel::GetPage(int colCount, int rowCount) {
    RectTransform* page = nullptr;
    // After Invalidate the search starts again at the front of the pool, so pages return in the
    // order they were created, which is also their order under the content.
    for (auto& p : _pagePool)
        if (p && !p->GetObject()->IsLiveSelf()) {
            page = p.Get();
            break;
        }
    if (!page) {
        // SR and its content are not tested here; Rebuild has done so before calling.
        SceneObject* content = SR()->content()->GetObject();
        SceneObject* obj = nullptr;
        if (!_pageTemplate.empty()) obj = Engine::Current()->ObjectTemplates().Spawn(_pageTemplate, content);
        // Also the fallback when the template yields no object.
        if (!obj) obj = ui::CreateElement("Page", content);
        auto* group = obj->Attached<ui::ColumnLayout>();
        if (!group) group = obj->Attach<ui::ColumnLayout>();
        group->sizeChildWidth = true;
        group->sizeChildHeight = true;
        obj->SetLocalScale({1, 1, 1});
        obj->SetName("Page " + std::to_string(_pagePool.size()));
        page = RectTransform::Of(obj);
        _pagePool.emplace_back(page);
    }
    // Done for reused pages too, so they follow a change in this object's size. Pages made from a
    // template keep the size it gave them.
    if (_pageTemplate.empty()) page->SetExtraSize(PageSize());
    page->GetObject()->SetLive(true);
    // UpdateRow takes the row count first, the reverse of GetPage's own order.
    UpdateRow(page, rowCount, colCount);
    return page;
}

std::vector<RectTransform*> APScrollRectLevel::GetChildren(RectTransform* parent) {
    std::vector<RectTransform*> out;
    if (!parent) return out;
    SceneObject* o = parent->GetObject();
    for (int i = 0; i < o->ChildCount(); ++i)
        if (auto* rt = o->GetChild(i)->Attached<RectTransform>()) out.push_back(rt);
    return out;
}

void APScrollRectLevel::UpdateRow(RectTransform* page, int rowCount, int colCount) {
    auto rows = GetChildren(page);
    // Running to the larger count both adds missing rows and hides surplus ones: with 4 rows
    // present and 3 wanted, row 3 is switched off.
    int n = std::max(rowCount, static_cast<int>(rows.size()));
    for (int i = 0; i < n; ++i) {
        RectTransform* row = i < static_cast<int>(rows.size()) ? rows[i] : nullptr;
        if (!row) {
            SceneObject* o = ui::CreateElement("Row", page->GetObject());
            auto* group = o->Attach<ui::RowLayout>();
            group->sizeChildWidth = true;
            group->sizeChildHeight = true;
            o->SetLocalScale({1, 1, 1});
            row = RectTransform::Of(o);
        }
        row->GetObject()->SetName("Row " + std::to_string(i));
        row->GetObject()->SetLive(i < rowCount);
        UpdateCol(row, colCount);
    }
}

void APScrollRectLevel::UpdateCol(RectTransform* row, int colCount) {
    auto cols = GetChildren(row);
    int n = std::max(colCount, static_cast<int>(cols.size()));
    for (int i = 0; i < n; ++i) {
        RectTransform* col = i < static_cast<int>(cols.size()) ? cols[i] : nullptr;
        if (!col) {
            SceneObject* o = ui::CreateElement("Col", row->GetObject());
            o->SetLocalScale({1, 1, 1});
            col = RectTransform::Of(o);
        }
        // Only an empty cell gets a level, so a reused cell keeps the one it has.
        if (col->GetObject()->ChildCount() == 0)
            if (SceneObject* level =
                    Engine::Current()->ObjectTemplates().Spawn(_levelTemplate, col->GetObject())) {
                level->SetLocalScale({1, 1, 1});
                auto* rt = RectTransform::Of(level);
                // Centres the level in its cell, whatever anchors and pivot the template had.
                rt->SetPivot({0.5f, 0.5f});
                rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
                rt->SetAnchorOffset({0, 0});
                level->SetName("Level");
            }
        col->GetObject()->SetName("Col " + std::to_string(i));
        col->GetObject()->SetLive(i < colCount);
    }
}

void APScrollRectLevel::UpdateLevels() {
    IScrollRectLevel* listener = Listener();
    if (!listener) return;
    for (std::size_t p = 0; p < _pages.size(); ++p) {
        RectTransform* page = _pages[p].Get();
        if (!page) continue;
        listener->OnUpdatePage(static_cast<int>(p), page);
        auto rows = GetChildren(page);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto cols = GetChildren(rows[r]);
            for (std::size_t c = 0; c < cols.size(); ++c) {
                SceneObject* col = cols[c]->GetObject();
                RectTransform* slot =
                    col->ChildCount() > 0 ? col->GetChild(0)->Attached<RectTransform>() : nullptr;
                // The index counts row by row within the page, not across pages: column 1 of row 2
                // at a width of 5 gives 11.
                listener->OnUpdateLevel(static_cast<int>(p), static_cast<int>(c + r * _width), slot);
            }
        }
    }
}

void APScrollRectLevel::OnActivate() {
    if (APHorizontalScrollRectSnap* snap = HSRS())
        changeListener_ =
            snap->OnChangeItem().AddListener([this](int i, RectTransform* item) { OnChangeItem(i, item); });
}

void APScrollRectLevel::OnDeactivate() {
    if (APHorizontalScrollRectSnap* snap = HSRS()) snap->OnChangeItem().RemoveListener(changeListener_);
    changeListener_ = 0;
}

}  // namespace Zozid

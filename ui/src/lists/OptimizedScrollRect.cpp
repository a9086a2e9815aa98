/*
 * Fills a scrolling list with only the rows near the viewport and recycles the others. The
 * children of the content stand for the half-open index range from itemTypeStart_ to itemTypeEnd_,
 * in order, so each step that adds or removes a child must move the matching index. UpdateItems
 * compares the view and content bounds and adds or removes lines of rows at either edge, while the
 * refill methods empty the content and build a new range. core_ holds the position, velocity and
 * bounds that these steps shift and read. Total length and normalized position are estimates from
 * the average size of the loaded rows.
 */
#include "Zozid/OptimizedScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiSystem.h"

namespace Zozid {

using namespace engine;
using engine::ui::Bounds;
using engine::ui::RectTransform;

namespace {
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// The value -1 picks the vertical branches: Fill measures against the view height, and the refills
// and the cell scroll work on y.
void OptimizedScrollRect::OnCreate() { directionSign_ = -1; }

// Without a viewport of its own, the list measures against its own rectangle.
RectTransform* OptimizedScrollRect::viewRect() const {
    if (auto* v = viewport_.Get()) return v;
    return rectTransform();
}

void OptimizedScrollRect::SetViewport(RectTransform* v) {
    viewport_ = Handle<RectTransform>(v);
    SetDirtyCaching();
}

// ---------------------------------------------------------------- measured values

ui::GridLayout* OptimizedScrollRect::Grid() {
    // Called for its side effect: the first measurement is what stores the grid handle returned
    // below.
    contentSpacing();
    return m_GridLayout.Get();
}

// A negative m_ContentSpacing means not measured yet; after that the cached value is returned. If
// the content carries both layouts, the grid's spacing replaces the line layout's.
float OptimizedScrollRect::contentSpacing() {
    if (m_ContentSpacing >= 0) return m_ContentSpacing;
    m_ContentSpacing = 0;
    if (RectTransform* c = content()) {
        if (auto* group = c->Attached<ui::LineLayout>()) m_ContentSpacing = group->spacing();
        if (auto* grid = c->Attached<ui::GridLayout>()) {
            m_GridLayout = Handle<ui::GridLayout>(grid);
            // The absolute value keeps the cached gap from going below zero, which would read as
            // unmeasured.
            m_ContentSpacing = std::fabs(GetDimension(grid->spacing()));
        }
    }
    return m_ContentSpacing;
}

// Gives the number of rows that share one line: 1 without a grid. It is never below 1, because
// NewItemAtEnd and DeleteItemAtEnd use it as a divisor.
int OptimizedScrollRect::contentConstraintCount() {
    if (m_ContentConstraintCount > 0) return m_ContentConstraintCount;
    m_ContentConstraintCount = 1;
    if (RectTransform* c = content())
        if (auto* grid = c->Attached<ui::GridLayout>()) {
            if (grid->constraint() == ui::GridLayout::Constraint::Flexible)
                Log::Warning("[LoopScrollRect] Flexible not supported yet");
            m_ContentConstraintCount = std::max(1, grid->constraintCount());
        }
    return m_ContentConstraintCount;
}

// Returns the row height plus one gap, so a cell of 100 with spacing 10 counts as 110.
// contentSpacing has to run first, since it finds the grid tested on the next line.
float OptimizedScrollRect::GetSize(RectTransform* item) {
    float spacing = contentSpacing();
    if (ui::GridLayout* grid = m_GridLayout.Get()) return grid->cellSize().y + spacing;
    return ui::LayoutQuery::PreferredHeightOf(item) + spacing;
}

// ---------------------------------------------------------------- placing and releasing

RectTransform* OptimizedScrollRect::InstantiateNextItem(std::int32_t itemIdx) {
    // The row is placed last and switched on before OnUpdateItemInfo sees it. A null result tells
    // the callers to stop without counting the index.
    RectTransform* c = content();
    if (!OnInstantiate || !c) return nullptr;
    RectTransform* item = OnInstantiate();
    if (!item) {
        Log::Error("OptimizedScrollRect.InstantiateNextItem OnInstantiate gave no item.");
        return nullptr;
    }
    item->GetObject()->SetParent(c->GetObject(), false);
    item->GetObject()->MoveToLast();
    item->GetObject()->SetLive(true);
    if (OnUpdateItemInfo) OnUpdateItemInfo(item, itemIdx);
    return item;
}

void OptimizedScrollRect::ReleaseItem(RectTransform* item) {
    SceneObject* content = content_ ? content_->GetObject() : nullptr;
    SceneObject* obj = item->GetObject();
    if (OnRelease) OnRelease(item);
    // Every release step counts on the row leaving the content; one that stays is taken out here.
    if (content && obj->Parent() == content) {
        // Only a callback that kept the row is an error; with no OnRelease set, destroying the row
        // here is the normal path.
        if (OnRelease) Log::Error("OptimizedScrollRect OnRelease left '" + obj->Name() + "' in the content.");
        obj->SetLive(false);
        // Detaching makes ChildCount drop at once, whenever Destroy takes effect. The delete loops
        // and RefreshCells read the count right after this call.
        obj->SetParent(nullptr, false);
        SceneObject::Destroy(obj);
    }
}

void OptimizedScrollRect::ReleaseAll() {
    RectTransform* c = content();
    if (!c || !OnRelease) return;
    SceneObject* obj = c->GetObject();
    // Runs from the back so that a removed child does not shift the ones still to visit.
    for (int i = obj->ChildCount() - 1; i >= 0; --i)
        if (auto* rt = obj->GetChild(i)->Attached<RectTransform>()) ReleaseItem(rt);
}

void OptimizedScrollRect::RebuildContentLayout() {
    if (RectTransform* c = content()) ui::LayoutPass::RelayoutNow(c);
}

// Adds one whole line above the first row and returns the size of its largest row, or 0 when
// nothing was added, which ends the callers' loops. With 3 rows to a line and itemTypeStart_ at 6,
// it creates 5, 4 and 3 and moves each to the front, so the children read 3, 4, 5, 6. A negative
// totalCount lifts the lower limit.
float OptimizedScrollRect::NewItemAtStart() {
    RectTransform* c = content();
    int cc = contentConstraintCount();
    if (!c || (totalCount >= 0 && itemTypeStart_ - cc < 0)) return 0;
    float size = 0;
    for (int i = 0; i < cc; ++i) {
        --itemTypeStart_;
        RectTransform* item = InstantiateNextItem(itemTypeStart_);
        if (!item) {
            // Takes back the step made for a row that never came, so the range still matches the
            // children.
            ++itemTypeStart_;
            break;
        }
        item->GetObject()->MoveToFirst();
        size = std::max(size, GetSize(item));
    }
    // The threshold only grows here. With rows of 100 it becomes 150, so a row is removed only
    // when the content reaches more than 150 past the view, and at least 50 remain beyond the
    // edge. That keeps a row from being removed and added again in turn.
    threshold = std::max(threshold, size * 1.5f);
    // Growth above the visible rows would push them along, so the content is shifted by the same
    // size.
    if (!reverseDirection && size > 0) core_.ShiftPositions(GetVector(size));
    return size;
}

float OptimizedScrollRect::NewItemAtEnd() {
    RectTransform* c = content();
    if (!c || (totalCount >= 0 && itemTypeEnd_ >= totalCount)) return 0;
    int cc = contentConstraintCount();
    // Completes a partly filled line first: with 3 to a line, 7 children call for 2 more rows,
    // while 6 call for a full 3.
    int count = cc - (c->GetObject()->ChildCount() % cc);
    float size = 0;
    for (int i = 0; i < count; ++i) {
        RectTransform* item = InstantiateNextItem(itemTypeEnd_);
        if (!item) break;
        size = std::max(size, GetSize(item));
        ++itemTypeEnd_;
        if (totalCount >= 0 && itemTypeEnd_ >= totalCount) break;
    }
    threshold = std::max(threshold, size * 1.5f);
    if (reverseDirection && size > 0) core_.ShiftPositions(-GetVector(size));
    return size;
}

// Removes the last line and returns its size, or 0 if nothing went. While the list is dragged or
// still coasting and the first line is loaded, the end rows are kept.
float OptimizedScrollRect::DeleteItemAtEnd() {
    RectTransform* c = content();
    int cc = contentConstraintCount();
    bool moving = core_.dragging() || core_.velocity() != Vec2{};
    if (moving && totalCount >= 0 && itemTypeStart_ < cc) return 0;
    if (!c || c->GetObject()->ChildCount() == 0) return 0;
    float size = 0;
    for (int i = 0; i < cc; ++i) {
        SceneObject* obj = c->GetObject();
        auto* last = obj->GetChild(obj->ChildCount() - 1)->Attached<RectTransform>();
        if (!last) break;
        size = std::max(size, GetSize(last));
        ReleaseItem(last);
        --itemTypeEnd_;
        // Stops at a line boundary, so a partial line goes alone: with 3 to a line and
        // itemTypeEnd_ at 8, rows 7 and 6 leave and the range ends at 6. The empty test protects
        // the next GetChild.
        if (itemTypeEnd_ % cc == 0 || obj->ChildCount() == 0) break;
    }
    if (reverseDirection && size > 0) core_.ShiftPositions(GetVector(size));
    return size;
}

float OptimizedScrollRect::DeleteItemAtStart() {
    RectTransform* c = content();
    int cc = contentConstraintCount();
    bool moving = core_.dragging() || core_.velocity() != Vec2{};
    // The counterpart of the rule in DeleteItemAtEnd: during movement near the last row, the start
    // rows are kept.
    if (moving && totalCount >= 0 && itemTypeEnd_ >= totalCount - 1) return 0;
    if (!c || c->GetObject()->ChildCount() == 0) return 0;
    float size = 0;
    for (int i = 0; i < cc; ++i) {
        SceneObject* obj = c->GetObject();
        // The index stays 0, because the next child moves up once the first is released.
        auto* first = obj->GetChild(0)->Attached<RectTransform>();
        if (!first) break;
        size = std::max(size, GetSize(first));
        ReleaseItem(first);
        ++itemTypeStart_;
        if (obj->ChildCount() == 0) break;
    }
    if (!reverseDirection && size > 0) core_.ShiftPositions(-GetVector(size));
    return size;
}

// V is the view and C the content. Each edge either gains or loses lines, and the sums stand in
// for the size changes since C was measured. With the view bottom at -500, the content bottom at
// -300 and rows of 110, two rows are added, since -300 - 220 lies below -500.
bool OptimizedScrollRect::UpdateItems(const Bounds& V, const Bounds& C) {
    if (!content()) return false;
    float endSum = 0, startSum = 0;
    // Bottom edge: a gap below the content gets rows; rows far below the viewport go.
    if (V.min().y < C.min().y) {
        float s = NewItemAtEnd();
        endSum += s;
        while (s > 0 && V.min().y < C.min().y - endSum) {
            s = NewItemAtEnd();
            endSum += s;
        }
    } else if (V.min().y > C.min().y + threshold) {
        float s = DeleteItemAtEnd();
        endSum += s;
        while (s > 0 && V.min().y > C.min().y + threshold + endSum) {
            s = DeleteItemAtEnd();
            endSum += s;
        }
    }
    // Top edge, whatever the bottom did.
    if (V.max().y > C.max().y) {
        // A return of 0 ends the loop, so reaching the first row or failing to get an item cannot
        // make it spin.
        float s = NewItemAtStart();
        startSum += s;
        while (s > 0 && V.max().y > C.max().y + startSum) {
            s = NewItemAtStart();
            startSum += s;
        }
    } else if (V.max().y < C.max().y - threshold) {
        float s = DeleteItemAtStart();
        startSum += s;
        while (s > 0 && V.max().y < C.max().y - threshold - startSum) {
            s = DeleteItemAtStart();
            startSum += s;
        }
    }
    // Removed sizes are counted as positive too, so either kind of change asks for a new layout.
    bool changed = endSum > 0 || startSum > 0;
    if (changed) RebuildContentLayout();  // the content box is measured again from the new rows
    return changed;
}

// ---------------------------------------------------------------- filling

void OptimizedScrollRect::Fill(bool atStart, float& filled, float& sizeToFill) {
    RectTransform* view = viewRect();
    Rect r = view ? view->rect() : Rect{};
    sizeToFill = directionSign_ == -1 ? r.height : r.width;
    filled = 0;
    // Adds lines until the view is covered or no more rows come. A view of 500 with rows of 110
    // takes five, and filled ends at 550.
    while (filled < sizeToFill) {
        float size = atStart ? NewItemAtStart() : NewItemAtEnd();
        if (size <= 0) break;
        filled += size;
    }
}

// Rebuilds the list with offset as the first row, so totalCount must be set beforehand. Under
// reverseDirection the offset counts from the other end: 10 of 100 becomes 90, and rows are filled
// backwards from 89.
void OptimizedScrollRect::RefillCells(std::int32_t offset) {
    StopAllRoutines();
    // The stopped scroll routine never reaches its own last line, so the flag is cleared here.
    scrolling_ = false;
    core_.StopMovement();
    if (reverseDirection) offset = totalCount - offset;
    // An empty range at the offset is the starting point from which Fill grows one end.
    itemTypeStart_ = itemTypeEnd_ = offset;
    if (totalCount >= 0 && offset % contentConstraintCount() != 0)
        Log::Warning("Grid will become strange since we can't fill items in the first line");
    // Old rows must go before filling, because NewItemAtEnd works out its line from the child
    // count.
    ReleaseAll();
    float filled = 0, sizeToFill = 0;
    Fill(reverseDirection, filled, sizeToFill);
    if (RectTransform* c = content()) {
        Vec2 p = c->anchorOffset();
        (directionSign_ == -1 ? p.y : p.x) = 0;
        c->SetAnchorOffset(p);
    }
    RebuildContentLayout();
    core_.RowsFitted();
}

// Rebuilds the list so that its end is in view, filling in the opposite direction from
// RefillCells. An offset of 0 puts the range at totalCount.
void OptimizedScrollRect::RefillCellsFromEnd(std::int32_t offset) {
    StopAllRoutines();
    scrolling_ = false;
    core_.StopMovement();
    if (!reverseDirection) offset = totalCount - offset;
    itemTypeStart_ = itemTypeEnd_ = offset;
    if (totalCount >= 0 && offset % contentConstraintCount() != 0)
        Log::Warning("Grid will become strange since we can't fill items in the last line");
    ReleaseAll();
    float filled = 0, sizeToFill = 0;
    Fill(!reverseDirection, filled, sizeToFill);
    // The part that overshoots the view: 550 filled in a view of 500 gives 50, and the content is
    // moved by that much to line up its far edge.
    float d = std::max(0.0f, filled - sizeToFill);
    if (RectTransform* c = content()) {
        Vec2 p = c->anchorOffset();
        if (directionSign_ == -1)
            p.y = reverseDirection ? -d : d;
        else
            p.x = reverseDirection ? d : -d;
        c->SetAnchorOffset(p);
    }
    RebuildContentLayout();
    core_.RowsFitted();
}

void OptimizedScrollRect::ClearCells() {
    itemTypeStart_ = itemTypeEnd_ = 0;
    // With a count of 0, neither NewItemAtStart nor NewItemAtEnd adds a row until the caller sets
    // a new count.
    totalCount = 0;
    ReleaseAll();
    RebuildContentLayout();
    core_.RowsFitted();
}

// Binds the rows already present to their data again without creating any. With itemTypeStart_ at
// 10, eight children and totalCount now 15, rows 10 to 14 are updated and three are released.
void OptimizedScrollRect::RefreshCells() {
    RectTransform* c = content();
    if (!IsActive() || !c) return;
    // The end index is counted up again from the start, one for each row kept.
    itemTypeEnd_ = itemTypeStart_;
    SceneObject* obj = c->GetObject();
    int i = 0;
    while (i < obj->ChildCount()) {
        auto* child = obj->GetChild(i)->Attached<RectTransform>();
        if (child && itemTypeEnd_ < totalCount) {
            if (OnUpdateItemInfo) OnUpdateItemInfo(child, itemTypeEnd_);
            ++itemTypeEnd_;
            ++i;
        } else if (child) {
            ReleaseItem(child);  // surplus: the next child moves into position i
        } else {
            ++i;
        }
    }
    RebuildContentLayout();
    core_.RowsFitted();
}

// ---------------------------------------------------------------- scroll to a row

Bounds OptimizedScrollRect::GetBounds4Item(std::int32_t index) const {
    RectTransform* c = content();
    RectTransform* view = viewRect();
    // Only loaded rows have bounds; for others the result is a default Bounds.
    if (!c || !view || index < itemTypeStart_ || index >= itemTypeEnd_) return {};
    int offset = index - itemTypeStart_;
    if (offset >= c->GetObject()->ChildCount()) return {};
    auto* item = c->GetObject()->GetChild(offset)->Attached<RectTransform>();
    if (!item) return {};
    // The corners are brought into the view's own space, so that they compare directly with the
    // view rectangle in ScrollToCellRoutine.
    Affine toView = view->GetObject()->WorldMatrix().Inverse();
    Vec2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 mx{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (auto& corner : item->WorldCorners()) {
        Vec2 p = toView.Apply(corner.xy());
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Bounds::FromMinMax(mn, mx);
}

// Starts a scroll to the given row and replaces one still running. The speed is distance per
// second, and the index is not checked when totalCount is negative.
void OptimizedScrollRect::SrollToCell(std::int32_t index, float speed) {
    if (totalCount >= 0 && (index < 0 || index >= totalCount)) {
        Log::Warning("invalid index " + std::to_string(index));
        return;
    }
    if (speed <= 0) {
        Log::Warning("invalid speed " + std::to_string(speed));
        return;
    }
    StopAllRoutines();
    scrolling_ = false;
    if (!IsLiveAndEnabled()) return;
    scrolling_ = true;
    StartRoutine(ScrollToCellRoutine(index, speed));
}

// Moves by at most speed times frame time until the row meets the view's leading edge. While the
// row is not loaded, only the direction is known, and rows gained on the way bring it into the
// range. With 50 to go and steps of 16, it moves 16 three times, then the last 2.
Routine OptimizedScrollRect::ScrollToCellRoutine(std::int32_t index, float speed) {
    bool needMoving = true;
    while (needMoving) {
        co_await NextFrame();
        // A drag holds the scroll without ending it; it goes on once the user lets go.
        if (core_.dragging()) continue;
        const float dt = Time::deltaTime();
        if (dt <= 0) continue;  // a paused game (time scale 0) holds the scroll
        const float maxMove = dt * speed;
        float move = 0;
        if (index < itemTypeStart_) {
            move = -maxMove;
        } else if (index >= itemTypeEnd_) {
            move = maxMove;
        } else {
            RectTransform* view = viewRect();
            Rect r = view ? view->rect() : Rect{};
            Bounds V{r.Center(), {r.width, r.height}};
            Bounds I = GetBounds4Item(index);
            float offset = 0;
            if (directionSign_ == -1)
                offset = reverseDirection ? V.min().y - I.min().y : V.max().y - I.max().y;
            else if (directionSign_ == 1)
                offset = reverseDirection ? I.max().x - V.max().x : I.min().x - V.min().x;
            if (totalCount >= 0) {
                // Near the end of the list a row may never reach the leading edge. The scroll ends
                // once the last row is loaded and its far side is already inside the view.
                if (offset > 0 && itemTypeEnd_ == totalCount && !reverseDirection) {
                    Bounds L = GetBounds4Item(totalCount - 1);
                    if (directionSign_ == -1 ? L.min().y > V.min().y : L.max().x < V.max().x) break;
                } else if (offset < 0 && itemTypeStart_ == 0 && reverseDirection) {
                    Bounds F = GetBounds4Item(0);
                    if (directionSign_ == -1 ? F.max().y < V.max().y : F.min().x > V.min().x) break;
                }
            }
            if (std::fabs(offset) < maxMove) {
                move = offset;
                needMoving = false;
            } else {
                move = offset > 0 ? maxMove : -maxMove;
            }
        }
        if (move != 0) {
            core_.ShiftPositions(GetVector(move));
            core_.UpdateBounds(true);
        }
    }
    core_.StopMovement();
    core_.UpdateBounds(false);
    core_.UpdatePrevData();
    scrolling_ = false;
}

// ---------------------------------------------------------------- normalized position

float OptimizedScrollRect::horizontalNormalizedPosition() const {
    // The getter is const, yet the bounds must be refreshed before they are read.
    auto& core = const_cast<ui::ScrollCore&>(core_);
    core.UpdateBounds(false);
    int n = itemTypeEnd_ - itemTypeStart_;
    if (totalCount <= 0 || n <= 0) return 0.5f;
    const Bounds &C = core.contentBounds(), &V = core.viewBounds();
    float e = C.size.x / n;
    float T = e * totalCount;
    float left = C.min().x - e * itemTypeStart_;
    if (T <= V.size.x) return left < V.min().x ? 1.0f : 0.0f;
    return (V.min().x - left) / (T - V.size.x);
}

float OptimizedScrollRect::verticalNormalizedPosition() const {
    // Returns 0 at the top and 1 at the bottom. Ten loaded rows filling 1000 give an average of
    // 100, so 100 rows are taken as 10000. With itemTypeStart_ at 20, the list's top lies 2000
    // above the content's; if the content and a view of 500 share their top edge, the result is
    // 2000 / 9500, about 0.21.
    auto& core = const_cast<ui::ScrollCore&>(core_);
    core.UpdateBounds(false);
    int n = itemTypeEnd_ - itemTypeStart_;
    if (totalCount <= 0 || n <= 0) return 0.5f;
    const Bounds &C = core.contentBounds(), &V = core.viewBounds();
    float e = C.size.y / n;
    float T = e * totalCount;
    float top = C.max().y + e * itemTypeStart_;
    // When the whole list fits there is no range to divide by, so the answer is just one end or
    // the other.
    if (T <= V.size.y) return top > V.max().y ? 1.0f : 0.0f;
    return (top - V.max().y) / (T - V.size.y);
}

// Solves the getters' formula for the content shift. In the example above, a value of 0.5 wants
// the top 4750 above the view instead of 2000, so the content moves by 2750.
void OptimizedScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content();
    int n = itemTypeEnd_ - itemTypeStart_;
    if (!c || totalCount <= 0 || n <= 0) return;
    // The bounds mean little before the first layout, so that is forced before measuring.
    EnsureLayoutHasRebuilt();
    core_.UpdateBounds(false);
    const Bounds &C = core_.contentBounds(), &V = core_.viewBounds();
    float delta = 0;
    if (axis == 1) {
        float e = C.size.y / n, T = e * totalCount;
        float top = C.max().y + e * itemTypeStart_;
        delta = -(top - value * (T - V.size.y) - V.max().y);
    } else {
        float e = C.size.x / n, T = e * totalCount;
        float left = C.min().x - e * itemTypeStart_;
        delta = V.min().x - value * (T - V.size.x) - left;
    }
    if (std::fabs(delta) <= 0.01f) return;
    Vec2 p = c->anchorOffset();
    (axis == 0 ? p.x : p.y) += delta;
    c->SetAnchorOffset(p);
    // Only the axis being set loses its velocity; the other keeps coasting.
    Vec2 vel = core_.velocity();
    (axis == 0 ? vel.x : vel.y) = 0;
    core_.SetVelocity(vel);
    core_.UpdateBounds(true);
}

// ---------------------------------------------------------------- scrollbars

void OptimizedScrollRect::UpdateScrollbars(Vec2 offset) {
    const Bounds &C = core_.contentBounds(), &V = core_.viewBounds();
    int n = itemTypeEnd_ - itemTypeStart_;
    // The handle is the visible share of the loaded rows times their share of the list: 500 of
    // 1000 with 10 of 100 rows gives 0.05. A non-zero offset makes it shorter.
    auto size = [&](int axis) {
        float len = Get(C.size, axis);
        if (len <= 0 || totalCount <= 0) return 1.0f;
        return math::ClampUnit((Get(V.size, axis) - std::fabs(Get(offset, axis))) / len * float(n) /
                               float(totalCount));
    };
    bars_.Show(size, [this](int axis) {
        return axis == 0 ? horizontalNormalizedPosition() : verticalNormalizedPosition();
    });
}

void OptimizedScrollRect::OnScrollChanged(Vec2 offset) {
    UpdateScrollbars(offset);
    onValueChanged_.Invoke(normalizedPosition());
}

// ---------------------------------------------------------------- layout and life cycle

void OptimizedScrollRect::SetDirty() {
    if (!IsActive()) return;
    ui::LayoutPass::QueueRelayout(rectTransform());
}

// Besides the relayout, this queues the list itself in the registry, while SetDirty alone only
// asks for the relayout.
void OptimizedScrollRect::SetDirtyCaching() {
    if (!IsActive()) return;
    if (auto* ui = ui::UiSystem::Get()) ui->Registry().EnqueueLayout(this, Token());
    SetDirty();
}

void OptimizedScrollRect::EnsureLayoutHasRebuilt() {
    auto* ui = ui::UiSystem::Get();
    // Flushes only until the first rebuild after activation, and not from within a layout pass,
    // which would start another inside it.
    if (!hasRebuiltLayout_ && ui && !ui->Registry().IsLayingOut()) ui::FlushCanvases();
}

// Cached data is refreshed before layout; bounds and scrollbars wait until the layout has settled
// the sizes.
void OptimizedScrollRect::Rebuild(ui::CanvasPass phase) {
    if (phase == ui::CanvasPass::Prelayout) UpdateCachedData();
    if (phase == ui::CanvasPass::PostLayout) {
        core_.UpdateBounds(false);
        UpdateScrollbars({});
        core_.UpdatePrevData();
        hasRebuiltLayout_ = true;
    }
}

void OptimizedScrollRect::OnActivate() {
    bars_.Listen();
    SetDirtyCaching();
}

void OptimizedScrollRect::OnDeactivate() {
    bars_.StopListening();
    // Makes the next activation wait for a fresh layout before positions are set.
    hasRebuiltLayout_ = false;
    scrolling_ = false;
    core_.StopMovement();
    SetDirty();
}

void OptimizedScrollRect::AfterUpdate() { core_.Step(Time::realDeltaTime()); }

}  // namespace Zozid

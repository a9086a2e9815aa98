#pragma once
// A vertical scroll view for a long list whose rows the caller draws. Only the rows that cover the
// viewport, plus a margin, exist as children of the content; rows that scroll out are handed back
// to the caller and rows that scroll in are asked for and filled with the data index they show.
//
// Callbacks (all three set before the list is filled):
//   OnInstantiate()            a row that is not yet a child of the content (pooled or new)
//   OnUpdateItemInfo(row, i)   fill the row for data index i (also by RefreshCells)
//   OnRelease(row)             take the row out of the content before returning (re-parent it)
// The content must grow and shrink with its rows through the layout system (a vertical layout
// group, or a grid with a fixed column count, sized by a content size fitter).
//
// The movement (drag, inertia, elastic edges, wheel) is the toolkit's shared ScrollCore; every move
// of the content measures the boxes again and lets UpdateItems add and remove rows. The normalized
// position is estimated over the whole data range: 0 is the top of the list, 1 its end.
#include <cstdint>
#include <functional>

#include "engine/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollCore.h"
#include "engine/ui/ScrollbarLayout.h"
#include "engine/ui/UiComponent.h"

namespace engine::ui {
class GridLayout;
class RectTransform;
class Scrollbar;
}  // namespace engine::ui

namespace Zozid {

// The list's value-changed event: raised with the normalized position.
class ScrollRectEvent : public engine::ui::Event<engine::Vec2> {};

class OptimizedScrollRect : public engine::ui::UiComponent,
                            public engine::ui::ScrollCore::Host,
                            public engine::ui::CanvasRebuildable,
                            public engine::ui::LayoutSizeSource,
                            public engine::ui::LayoutGroupDriver,
                            public engine::ui::DragArmReceiver,
                            public engine::ui::DragStartReceiver,
                            public engine::ui::DragReceiver,
                            public engine::ui::DragEndReceiver,
                            public engine::ui::WheelReceiver {
public:
    using RectTransform = engine::ui::RectTransform;
    using Bounds = engine::ui::Bounds;

    OptimizedScrollRect()
        : core_(*this), bars_(*this, core_, [this](int axis, float v) { SetNormalizedPosition(v, axis); }) {}

    // --- the list
    std::function<void(RectTransform* item)> OnRelease;
    std::function<RectTransform*()> OnInstantiate;
    std::function<void(RectTransform* item, std::int32_t index)> OnUpdateItemInfo;
    // Number of data items; negative: endless in both directions (no index bound).
    std::int32_t totalCount = 0;
    // Removal margin in content units; at least 1.5 x every row added so far, never shrinks.
    float threshold = 0;
    // Anchored at the last rows instead of the first.
    bool reverseDirection = false;

    // Rebuilds the present rows so that the list starts at data index `offset`.
    void RefillCells(std::int32_t offset = 0);
    // Rebuilds them so that the list ends `offset` indices before its last, at the viewport's bottom.
    void RefillCellsFromEnd(std::int32_t offset = 0);
    // Releases every present row; totalCount becomes 0.
    void ClearCells();
    // Fills the present rows again (a row beyond totalCount is released).
    void RefreshCells();
    // Scrolls at `speed` content units per second (scaled time) until the row of `index` is at the
    // viewport's top edge (bottom with reverseDirection). A drag pauses it.
    void SrollToCell(std::int32_t index, float speed);
    bool IsScrollingToCell() const { return scrolling_; }

    std::int32_t itemTypeStart() const { return itemTypeStart_; }
    std::int32_t itemTypeEnd() const { return itemTypeEnd_; }
    int directionSign() const { return directionSign_; }
    float contentSpacing();
    int contentConstraintCount();

    // One row at an edge: its size, or 0 when nothing changed.
    float NewItemAtStart();
    float NewItemAtEnd();
    float DeleteItemAtStart();
    float DeleteItemAtEnd();
    RectTransform* InstantiateNextItem(std::int32_t itemIdx);
    // The box of the row showing `index` in the viewport's space; zero when it is not present.
    Bounds GetBounds4Item(std::int32_t index) const;

    // Axis hooks of the vertical list.
    virtual float GetSize(RectTransform* item);
    virtual float GetDimension(engine::Vec2 vector) const { return vector.y; }
    virtual engine::Vec2 GetVector(float value) const { return {0, value}; }

    // --- scrolling (the shared core and its settings)
    engine::ui::ScrollCore& core() { return core_; }
    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c) { content_ = engine::Handle<RectTransform>(c); }
    RectTransform* viewport() const { return viewport_.Get(); }
    void SetViewport(RectTransform* v);
    RectTransform* viewRect() const;
    engine::ui::ScrollCore::Settings& settings() { return core_.settings; }
    float rubberScale() const { return core_.settings.rubberScale; }
    void SetRubberScale(float s) { core_.settings.rubberScale = s; }
    engine::Vec2 velocity() const { return core_.velocity(); }
    void SetVelocity(engine::Vec2 v) { core_.SetVelocity(v); }
    void StopMovement() { core_.StopMovement(); }
    void SetContentAnchoredPosition(engine::Vec2 p) { core_.SetContentAnchoredPosition(p); }

    engine::ui::Scrollbar* horizontalScrollbar() const { return bars_.bar(0); }
    engine::ui::Scrollbar* verticalScrollbar() const { return bars_.bar(1); }
    void SetHorizontalScrollbar(engine::ui::Scrollbar* s) {
        bars_.SetBar(0, s, IsActive());
        SetDirtyCaching();
    }
    void SetVerticalScrollbar(engine::ui::Scrollbar* s) {
        bars_.SetBar(1, s, IsActive());
        SetDirtyCaching();
    }
    engine::ui::ScrollbarVisibility horizontalScrollbarVisibility =
        engine::ui::ScrollbarVisibility::Permanent;
    engine::ui::ScrollbarVisibility verticalScrollbarVisibility = engine::ui::ScrollbarVisibility::Permanent;
    float horizontalScrollbarSpacing = 0, verticalScrollbarSpacing = 0;

    engine::Vec2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void SetNormalizedPosition(engine::Vec2 v) {
        SetNormalizedPosition(v.x, 0);
        SetNormalizedPosition(v.y, 1);
    }
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    bool hScrollingNeeded() const { return bars_.ScrollingNeeded(0); }
    bool vScrollingNeeded() const { return bars_.ScrollingNeeded(1); }
    ScrollRectEvent& onValueChanged() { return onValueChanged_; }

    // --- ScrollCore::Host
    RectTransform* ScrollContent() const override { return content(); }
    RectTransform* ScrollViewRect() const override { return viewRect(); }
    bool ScrollActive() const override { return IsActive() && content(); }
    bool UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) override;
    void OnScrollChanged(engine::Vec2 offset) override;
    void EnsureLayoutHasRebuilt() override;
    void BeforeStep() override { UpdateScrollbarVisibility(); }

    // Before the layout pass: which scrollbars give their room to the viewport, and how much.
    void UpdateCachedData() { bars_.Measure(GetObject(), viewport(), BarPolicy()); }
    // Every frame: a scrollbar that is not permanent shows exactly while its axis needs scrolling.
    void UpdateScrollbarVisibility() { bars_.UpdateVisibility(BarPolicy()); }
    // Each scrollbar spans its side, shortened by the other one while that one shows; then both boxes
    // are measured again.
    void UpdateScrollbarLayout() { bars_.SpanBars(BarPolicy()); }

    // --- events
    void OnInitializePotentialDrag(engine::ui::PointerInfo& e) override {
        core_.OnInitializePotentialDrag(e);
    }
    void OnBeginDrag(engine::ui::PointerInfo& e) override { core_.OnBeginDrag(e); }
    void OnDrag(engine::ui::PointerInfo& e) override { core_.OnDrag(e); }
    void OnEndDrag(engine::ui::PointerInfo& e) override { core_.OnEndDrag(e); }
    void OnScroll(engine::ui::PointerInfo& e) override { core_.OnScroll(e); }

    // --- layout
    void Rebuild(engine::ui::CanvasPass phase) override;
    engine::SceneObject* ElementObject() const override { return GetObject(); }
    void SetLayoutHorizontal() override { bars_.ExpandViewport(BarPolicy()); }
    void SetLayoutVertical() override { UpdateScrollbarLayout(); }
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return flexibleWidth_; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return -1; }

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void AfterUpdate() override;
    void OnRectResized() override { SetDirty(); }

private:
    engine::Routine ScrollToCellRoutine(std::int32_t index, float speed);
    void ReleaseItem(RectTransform* item);
    void ReleaseAll();
    void Fill(bool atStart, float& filled, float& sizeToFill);
    void RebuildContentLayout();
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars(engine::Vec2 offset);
    engine::ui::ScrollbarLayout::Policy BarPolicy() const {
        return {horizontalScrollbarVisibility, verticalScrollbarVisibility, horizontalScrollbarSpacing,
                verticalScrollbarSpacing};
    }
    void SetDirty();
    void SetDirtyCaching();
    engine::ui::GridLayout* Grid();

    engine::ui::ScrollCore core_;
    engine::ui::ScrollbarLayout bars_;
    std::int32_t itemTypeStart_ = 0, itemTypeEnd_ = 0;
    int directionSign_ = -1;
    float m_ContentSpacing = -1;
    engine::Handle<engine::ui::GridLayout> m_GridLayout;
    int m_ContentConstraintCount = 0;
    bool scrolling_ = false;
    float flexibleWidth_ = -1;

    engine::Handle<RectTransform> content_, viewport_;
    bool hasRebuiltLayout_ = false;
    ScrollRectEvent onValueChanged_;
};

}  // namespace Zozid

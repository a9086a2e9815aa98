#pragma once
// The standard scroll view: a viewport (clipped by a RectClip), a content that moves inside it
// (ScrollCore), optional scrollbars that follow and drive it and may hide themselves when nothing
// needs scrolling, and onValueChanged with the normalised position, counted from the bottom-left
// (vertical 1 = the top of the content showing).
#include "engine/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollCore.h"
#include "engine/ui/ScrollbarLayout.h"
#include "engine/ui/UiComponent.h"

namespace engine::ui {

class Scrollbar;

class ScrollView : public UiComponent,
                   public ScrollCore::Host,
                   public CanvasRebuildable,
                   public LayoutSizeSource,
                   public LayoutGroupDriver,
                   public DragArmReceiver,
                   public DragStartReceiver,
                   public DragReceiver,
                   public DragEndReceiver,
                   public WheelReceiver {
public:
    ScrollView()
        : core_(*this), bars_(*this, core_, [this](int axis, float v) { SetNormalizedPosition(v, axis); }) {}

    ScrollCore& core() { return core_; }
    const ScrollCore& core() const { return core_; }
    ScrollCore::Settings& settings() { return core_.settings; }

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c);
    RectTransform* viewport() const { return viewport_.Get(); }
    void SetViewport(RectTransform* v);
    // The viewport, or this object's own rectangle without one.
    RectTransform* viewRect() const;

    bool horizontal() const { return core_.settings.horizontal; }
    void SetHorizontal(bool v) { core_.settings.horizontal = v; }
    bool vertical() const { return core_.settings.vertical; }
    void SetVertical(bool v) { core_.settings.vertical = v; }
    MovementType movementType() const { return core_.settings.movementType; }
    void SetMovementType(MovementType m) { core_.settings.movementType = m; }
    Vec2 velocity() const { return core_.velocity(); }
    void SetVelocity(Vec2 v) { core_.SetVelocity(v); }
    void StopMovement() { core_.StopMovement(); }

    Scrollbar* horizontalScrollbar() const { return bars_.bar(0); }
    Scrollbar* verticalScrollbar() const { return bars_.bar(1); }
    void SetHorizontalScrollbar(Scrollbar* s) {
        bars_.SetBar(0, s, IsActive());
        SetDirtyCaching();
    }
    void SetVerticalScrollbar(Scrollbar* s) {
        bars_.SetBar(1, s, IsActive());
        SetDirtyCaching();
    }
    ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float horizontalScrollbarSpacing = 0, verticalScrollbarSpacing = 0;

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vec2 v) {
        SetNormalizedPosition(v.x, 0);
        SetNormalizedPosition(v.y, 1);
    }
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    bool hScrollingNeeded() const { return bars_.ScrollingNeeded(0); }
    bool vScrollingNeeded() const { return bars_.ScrollingNeeded(1); }

    Event<Vec2>& onValueChanged() { return onValueChanged_; }

    // --- ScrollCore::Host
    RectTransform* ScrollContent() const override { return content(); }
    RectTransform* ScrollViewRect() const override { return viewRect(); }
    bool ScrollActive() const override { return IsActive() && content(); }
    void OnScrollChanged(Vec2 offset) override;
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
    void OnInitializePotentialDrag(PointerInfo& e) override { core_.OnInitializePotentialDrag(e); }
    void OnBeginDrag(PointerInfo& e) override { core_.OnBeginDrag(e); }
    void OnDrag(PointerInfo& e) override { core_.OnDrag(e); }
    void OnEndDrag(PointerInfo& e) override { core_.OnEndDrag(e); }
    void OnScroll(PointerInfo& e) override { core_.OnScroll(e); }

    // --- layout
    void Rebuild(CanvasPass phase) override;
    SceneObject* ElementObject() const override { return GetObject(); }
    void SetLayoutHorizontal() override { bars_.ExpandViewport(BarPolicy()); }
    void SetLayoutVertical() override { UpdateScrollbarLayout(); }

    void OnActivate() override;
    void OnDeactivate() override;
    void AfterUpdate() override;
    void OnRectResized() override { SetDirty(); }

private:
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars(Vec2 offset);
    ScrollbarLayout::Policy BarPolicy() const {
        return {horizontalScrollbarVisibility, verticalScrollbarVisibility, horizontalScrollbarSpacing,
                verticalScrollbarSpacing};
    }
    void SetDirty();
    void SetDirtyCaching();
    ScrollCore core_;
    ScrollbarLayout bars_;
    Handle<RectTransform> content_, viewport_;
    bool hasRebuiltLayout_ = false;
    Event<Vec2> onValueChanged_;
};

}  // namespace engine::ui

/*
 * Ties a content rectangle to the UI around it: the object takes pointer and wheel events, layout
 * calls and scrollbars, and leaves the movement itself to the ScrollCore it owns. Drag and wheel
 * events go straight into the core, which calls back through ScrollCore::Host for the rectangles,
 * the active check and its notices about a step. Velocity and movement settings live in the core
 * alone, so the accessors here read and write that one copy, while the scrollbar options and the
 * value event belong to this class.
 */
#pragma once
// The standard scroll view: a viewport (clipped by a RectMask2D), a content that moves inside it
// (ScrollCore), optional scrollbars that follow and drive it and may hide themselves when nothing
// needs scrolling, and onValueChanged with the normalised position, counted from the bottom-left
// (vertical 1 = the top of the content showing).
#include "engine/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollCore.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

class Scrollbar;

enum class ScrollbarVisibility { Permanent, AutoHide, AutoHideAndExpandViewport };

class ScrollRect : public UIBehaviour,
                   public ScrollCore::Host,
                   public ICanvasElement,
                   public ILayoutElement,
                   public ILayoutGroup,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    // The core's constructor only stores the reference. content_ and viewport_ are declared after
    // core_ and are not constructed yet at this point, so that constructor must not start calling
    // the host.
    ScrollRect() : core_(*this) {}

    ScrollCore& core() { return core_; }
    const ScrollCore& core() const { return core_; }
    // This is the core's live struct, not a copy: a write through it has the same effect as
    // SetHorizontal, SetVertical or SetMovementType.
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

    Scrollbar* horizontalScrollbar() const { return hbar_.Get(); }
    Scrollbar* verticalScrollbar() const { return vbar_.Get(); }
    void SetHorizontalScrollbar(Scrollbar* s);
    void SetVerticalScrollbar(Scrollbar* s);
    ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float horizontalScrollbarSpacing = 0, verticalScrollbarSpacing = 0;

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    // Applies x and then y as two separate one-axis moves. {0, 1} sends 0 to axis 0 and 1 to axis
    // 1, which is the left end and the top.
    void SetNormalizedPosition(Vec2 v) { SetNormalizedPosition(v.x, 0); SetNormalizedPosition(v.y, 1); }
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;

    Event<Vec2>& onValueChanged() { return onValueChanged_; }

    // --- ScrollCore::Host
    RectTransform* ScrollContent() const override { return content(); }
    // Host::UpdateItems is not overridden, so after a move the core gets the default false,
    // meaning that no rows came or went.
    RectTransform* ScrollViewRect() const override { return viewRect(); }
    // A content is required too, so the core ignores pointer events while content() is null, even
    // on an enabled view.
    bool ScrollActive() const override { return IsActive() && content(); }
    void OnScrollChanged(Vec2 offset) override;
    void EnsureLayoutHasRebuilt() override;
    void BeforeStep() override { UpdateScrollbarVisibility(); }

    // --- events
    void OnInitializePotentialDrag(PointerEventData& e) override { core_.OnInitializePotentialDrag(e); }
    // Forwarded without a check because the core tests the button and ScrollActive itself and
    // holds the drag state.
    void OnBeginDrag(PointerEventData& e) override { core_.OnBeginDrag(e); }
    void OnDrag(PointerEventData& e) override { core_.OnDrag(e); }
    void OnEndDrag(PointerEventData& e) override { core_.OnEndDrag(e); }
    void OnScroll(PointerEventData& e) override { core_.OnScroll(e); }

    // --- layout
    void Rebuild(CanvasUpdate phase) override;
    SceneObject* ElementObject() const override { return GetObject(); }
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    // Without a viewport this object's own rectangle is the view, so a resize here changes the box
    // that the content is measured against.
    void OnRectTransformDimensionsChange() override { SetDirty(); }

private:
    // The value comes first and the axis (0 horizontal, 1 vertical) second. Both are numbers that
    // convert to each other, so swapped arguments still compile.
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars(Vec2 offset);
    void UpdateScrollbarVisibility();
    void SetDirty();
    void SetDirtyCaching();
    ScrollCore core_;
    Handle<RectTransform> content_, viewport_;
    Handle<Scrollbar> hbar_, vbar_;
    int hbarListener_ = 0, vbarListener_ = 0;
    bool hasRebuiltLayout_ = false;
    bool hExpand_ = false, vExpand_ = false;
    float hbarHeight_ = 0, vbarWidth_ = 0;
    Event<Vec2> onValueChanged_;
};

}  // namespace engine::ui

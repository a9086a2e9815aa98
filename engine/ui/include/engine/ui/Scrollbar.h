/*
 * Turns presses and drags on a track into a number and draws that number as the handle's place and
 * length. Value changes from code pass through Set, whose flag says whether listeners hear of
 * them, while a new size or handle only refreshes the visuals. The direction is reduced to an axis
 * and a reversed flag, worked out afresh on each call.
 */
#pragma once
// A scrollbar: a handle of `size` (0..1 of the track) at `value` (0..1) along the track. Dragging
// the handle or pressing the track moves the value; scroll views listen to onValueChanged.
#include "engine/ui/Pressable.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Pressable, public DragStartReceiver, public DragReceiver, public DragArmReceiver {
public:
    RectTransform* handleRect() const { return handle_.Get(); }
    void SetHandleRect(RectTransform* r) {
        handle_ = Handle<RectTransform>(r);
        UpdateVisuals();
    }
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;

    float value() const;
    void SetValue(float v) { Set(v, true); }
    // Lets an owner mirror its own position in the bar without its onValueChanged listener being
    // told to move the owner again.
    void SetValueQuietly(float v) { Set(v, false); }
    float size() const { return size_; }
    // Clamped to 0..1, so 1.3 is stored as 1. No value event is raised from here.
    void SetSize(float s) {
        size_ = math::ClampUnit(s);
        UpdateVisuals();
    }
    int numberOfSteps() const { return steps_; }
    // Sends the stored value through Set again, with notification, so that it meets the new step
    // count at once.
    void SetNumberOfSteps(int n) {
        steps_ = n;
        Set(value_, true);
    }
    Event<float>& onValueChanged() { return onValueChanged_; }

    void OnPress(PointerInfo& e) override;
    void OnBeginDrag(PointerInfo& e) override;
    void OnDrag(PointerInfo& e) override;
    // With the threshold off, the handle follows the pointer from the first small movement.
    void OnInitializePotentialDrag(PointerInfo& e) override { e.dragThresholdOn = false; }
    void OnActivate() override;
    void OnRectResized() override { UpdateVisuals(); }

private:
    int AxisIndex() const {
        return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft
                   ? 0
                   : 1;
    }
    bool Reversed() const {
        return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
    }
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(PointerInfo& e);
    RectTransform* Container() const;
    Handle<RectTransform> handle_;
    float value_ = 0, size_ = 0.2f;
    int steps_ = 0;
    Vec2 offset_{};
    bool dragging_ = false;
    Event<float> onValueChanged_;
};

}  // namespace engine::ui

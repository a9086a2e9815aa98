/*
 * Keeps a number within a range and shows it through two optional rectangles, the fill and the
 * handle. Changes to the value, the limits or the integer mode all go through Set, so a new rule
 * is applied to the stored value straight away. Quiet changes differ only in the notify flag.
 */
#pragma once
// A slider: a value between min and max shown by a fill rectangle and a handle, set by pressing
// or dragging anywhere on it (no drag threshold).
#include "engine/ui/Pressable.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Pressable, public DragReceiver, public DragArmReceiver {
public:
    RectTransform* fillRect() const { return fill_.Get(); }
    void SetFillRect(RectTransform* r) {
        fill_ = Handle<RectTransform>(r);
        UpdateVisuals();
    }
    RectTransform* handleRect() const { return handle_.Get(); }
    void SetHandleRect(RectTransform* r) {
        handle_ = Handle<RectTransform>(r);
        UpdateVisuals();
    }
    SliderDirection direction = SliderDirection::LeftToRight;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // The limits change one at a time and Set runs after each. To go from 0..1 to 10..20, call
    // SetMaxValue(20) first, since starting with the minimum would run Set on a range from 10 down
    // to 1.
    void SetMinValue(float v) {
        min_ = v;
        Set(value_, true);
    }
    void SetMaxValue(float v) {
        max_ = v;
        Set(value_, true);
    }
    bool integersOnly() const { return whole_; }
    // The present value is set again with notification, so listeners can hear of a change that
    // only the mode caused.
    void SetIntegersOnly(bool v) {
        whole_ = v;
        Set(value_, true);
    }
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueQuietly(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    Event<float>& onValueChanged() { return onValueChanged_; }

    void OnPress(PointerInfo& e) override;
    void OnDrag(PointerInfo& e) override;
    void OnInitializePotentialDrag(PointerInfo& e) override { e.dragThresholdOn = false; }
    void OnActivate() override;
    void OnRectResized() override { UpdateVisuals(); }

private:
    // Both horizontal directions give 0 and both vertical ones 1; which end the value starts from
    // is left to Reversed.
    int AxisIndex() const {
        return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    }
    bool Reversed() const {
        return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    }
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(PointerInfo& e, const Camera* cam);
    Handle<RectTransform> fill_, handle_;
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    Vec2 offset_{};
    Event<float> onValueChanged_;
};

}  // namespace engine::ui

#pragma once
// Base of the toolkit's components: the hooks the UI sends besides the engine's own.
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine::ui {

class RectTransform;
class Canvas;

class UiComponent : public Component {
public:
    // Active object and enabled component.
    bool IsActive() const { return IsLiveAndEnabled(); }
    // The rect transform of this object (looked up once).
    RectTransform* rectTransform() const;
    // The nearest canvas at or above this object.
    Canvas* GetCanvas() const;

    // The object's rectangle changed size (or pivot).
    virtual void OnRectResized() {}
    // A canvas group at or above this object changed (interactable, blocks raycasts, alpha).
    virtual void OnFadeGroupChanged() {}
    // The visibility hooks: the object's graphic starts or stops being drawn on screen (active,
    // not fully transparent, and inside the screen and its masks).
    virtual void OnShownOnScreen() {}
    virtual void OnHiddenFromScreen() {}

private:
    mutable Handle<RectTransform> rect_;
};

}  // namespace engine::ui

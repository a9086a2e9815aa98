#pragma once
// The layout system. Elements report sizes (min, preferred, flexible); controllers set
// rectangles. A rebuild runs on one layout root: the horizontal inputs bottom-up (children before
// parents), the horizontal sizes top-down (self-fitters before groups), then the same for the
// vertical axis, so widths are known when heights (a wrapping text, a flexible grid) are asked.
//
// Marking an element dirty finds its layout root: the highest ancestor chain of layout groups
// above it. The rebuild queue (CanvasUpdateRegistry) runs the marked roots in the layout phase of
// the frame, or at once in ForceUpdateCanvases / LayoutRebuilder::ForceRebuildLayoutImmediate.
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

class RectTransform;

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // Negative: no opinion.
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller of its children (layout groups).
class ILayoutGroup : public ILayoutController {};
// A controller of its own rectangle (size fitters, aspect fitters).
class ILayoutSelfController : public ILayoutController {};
// Tells the layout groups to leave this element alone.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

// Sizes set by hand; each value wins over the sizes other elements on the object report when
// it is set (>= 0) and its priority is higher.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return ignore_; }
    void SetIgnoreLayout(bool v) { ignore_ = v; SetDirty(); }
    float minWidth() const override { return minWidth_; }
    float minHeight() const override { return minHeight_; }
    float preferredWidth() const override { return preferredWidth_; }
    float preferredHeight() const override { return preferredHeight_; }
    float flexibleWidth() const override { return flexibleWidth_; }
    float flexibleHeight() const override { return flexibleHeight_; }
    int layoutPriority() const override { return priority_; }
    void SetMinWidth(float v) { minWidth_ = v; SetDirty(); }
    void SetMinHeight(float v) { minHeight_ = v; SetDirty(); }
    void SetPreferredWidth(float v) { preferredWidth_ = v; SetDirty(); }
    void SetPreferredHeight(float v) { preferredHeight_ = v; SetDirty(); }
    void SetFlexibleWidth(float v) { flexibleWidth_ = v; SetDirty(); }
    void SetFlexibleHeight(float v) { flexibleHeight_ = v; SetDirty(); }
    void SetLayoutPriority(int v) { priority_ = v; SetDirty(); }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void SetDirty();
    bool ignore_ = false;
    float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
    float flexibleWidth_ = -1, flexibleHeight_ = -1;
    int priority_ = 1;
};

// Reads the combined layout sizes of an element (all its enabled ILayoutElement components).
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleWidth(const RectTransform* r) { return GetFlexibleSize(r, 0); }
    static float GetFlexibleHeight(const RectTransform* r) { return GetFlexibleSize(r, 1); }
    // The winning value of one property; `fallback` when nothing has an opinion.
    using Property = float (ILayoutElement::*)() const;
    static float GetLayoutProperty(const RectTransform* rect, Property property, float fallback);
    // An element the groups lay out: active, with a rect transform, not ignoring layout.
    static bool TakesPartInLayout(const SceneObject* obj);
};

// Phases of a canvas update, in order.
enum class CanvasUpdate { Prelayout, Layout, PostLayout, PreRender, LatePreRender };

// Something that takes part in the canvas update passes.
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate phase) = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
    // Where the element sits: shallower elements update first.
    virtual SceneObject* ElementObject() const = 0;
};

// Rebuilds of layout roots.
class LayoutRebuilder {
public:
    // Queues the layout root of `rect` for the next layout pass.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the layout of `layoutRoot`'s subtree now (no root search).
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // The layout root `MarkLayoutForRebuild` would queue; none when nothing controls it.
    static RectTransform* FindLayoutRoot(RectTransform* rect);
};

// The rebuild queue: the layout pass (pre-layout, layout, post-layout) then the graphic pass.
// One per engine (it lives in the UI system).
class CanvasUpdateRegistry {
public:
    // Each returns false when the element is already queued.
    bool RegisterLayoutRebuild(ICanvasElement* element, std::shared_ptr<LifeToken> token);
    bool RegisterGraphicRebuild(ICanvasElement* element, std::shared_ptr<LifeToken> token);
    // Queues a layout root (what LayoutRebuilder::MarkLayoutForRebuild calls).
    void QueueLayoutRoot(RectTransform* root);
    bool IsRebuildingLayout() const { return rebuildingLayout_; }
    bool IsRebuildingGraphics() const { return rebuildingGraphics_; }
    // Runs every queued pass now. Elements queued while it runs are taken in the same update.
    void PerformUpdate();
    int QueuedLayoutCount() const { return static_cast<int>(layout_.size() + roots_.size()); }

private:
    struct Entry {
        ICanvasElement* element;
        std::shared_ptr<LifeToken> token;
        bool Alive() const { return token && token->alive; }
    };
    std::vector<Entry> layout_, graphic_;
    std::vector<Handle<RectTransform>> roots_;
    bool rebuildingLayout_ = false;
    bool rebuildingGraphics_ = false;
};

// Runs the layout pass and the graphic pass of every canvas now (a scroll view that must measure
// content laid out this frame, a test).
void ForceUpdateCanvases();

}  // namespace engine::ui

#pragma once
// The layout system. Elements report sizes (min, preferred, flexible); controllers set
// rectangles. A rebuild runs on one layout root: the horizontal inputs bottom-up (children before
// parents), the horizontal sizes top-down (self-fitters before groups), then the same for the
// vertical axis, so widths are known when heights (a wrapping text, a flexible grid) are asked.
//
// Marking an element dirty finds its layout root: the highest ancestor chain of layout groups
// above it. The rebuild queue (CanvasRebuildQueue) runs the marked roots in the layout phase of
// the frame, or at once in FlushCanvases / LayoutPass::RelayoutNow.
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/ui/UiComponent.h"

namespace engine::ui {

class RectTransform;

class LayoutSizeSource {
public:
    virtual ~LayoutSizeSource() = default;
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

class LayoutDriver {
public:
    virtual ~LayoutDriver() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller of its children (layout groups).
class LayoutGroupDriver : public LayoutDriver {};
// A controller of its own rectangle (size fitters, aspect fitters).
class LayoutSelfDriver : public LayoutDriver {};
// Tells the layout groups to leave this element alone.
class LayoutOptOut {
public:
    virtual ~LayoutOptOut() = default;
    virtual bool ignoreLayout() const = 0;
};

// Sizes set by hand; each value wins over the sizes other elements on the object report when
// it is set (>= 0) and its priority is higher.
class LayoutHints : public UiComponent, public LayoutSizeSource, public LayoutOptOut {
public:
    bool ignoreLayout() const override { return ignore_; }
    void SetIgnoreLayout(bool v) {
        ignore_ = v;
        SetDirty();
    }
    float minWidth() const override { return minWidth_; }
    float minHeight() const override { return minHeight_; }
    float preferredWidth() const override { return preferredWidth_; }
    float preferredHeight() const override { return preferredHeight_; }
    float flexibleWidth() const override { return flexibleWidth_; }
    float flexibleHeight() const override { return flexibleHeight_; }
    int layoutPriority() const override { return priority_; }
    void SetMinWidth(float v) {
        minWidth_ = v;
        SetDirty();
    }
    void SetMinHeight(float v) {
        minHeight_ = v;
        SetDirty();
    }
    void SetPreferredWidth(float v) {
        preferredWidth_ = v;
        SetDirty();
    }
    void SetPreferredHeight(float v) {
        preferredHeight_ = v;
        SetDirty();
    }
    void SetFlexibleWidth(float v) {
        flexibleWidth_ = v;
        SetDirty();
    }
    void SetFlexibleHeight(float v) {
        flexibleHeight_ = v;
        SetDirty();
    }
    void SetLayoutPriority(int v) {
        priority_ = v;
        SetDirty();
    }

    void OnActivate() override { SetDirty(); }
    void OnDeactivate() override { SetDirty(); }

private:
    void SetDirty();
    bool ignore_ = false;
    float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
    float flexibleWidth_ = -1, flexibleHeight_ = -1;
    int priority_ = 1;
};

// Reads the combined layout sizes of an element (all its enabled LayoutSizeSource components).
class LayoutQuery {
public:
    static float MinOnAxis(const RectTransform* rect, int axis);
    static float PreferredOnAxis(const RectTransform* rect, int axis);
    static float FlexibleOnAxis(const RectTransform* rect, int axis);
    static float MinWidthOf(const RectTransform* r) { return MinOnAxis(r, 0); }
    static float MinHeightOf(const RectTransform* r) { return MinOnAxis(r, 1); }
    static float PreferredWidthOf(const RectTransform* r) { return PreferredOnAxis(r, 0); }
    static float PreferredHeightOf(const RectTransform* r) { return PreferredOnAxis(r, 1); }
    static float FlexibleWidthOf(const RectTransform* r) { return FlexibleOnAxis(r, 0); }
    static float FlexibleHeightOf(const RectTransform* r) { return FlexibleOnAxis(r, 1); }
    // The winning value of one property; `fallback` when nothing has an opinion.
    using Property = float (LayoutSizeSource::*)() const;
    static float GetLayoutProperty(const RectTransform* rect, Property property, float fallback);
    // An element the groups lay out: active, with a rect transform, not ignoring layout.
    static bool TakesPartInLayout(const SceneObject* obj);
};

// Phases of a canvas update, in order.
enum class CanvasPass { Prelayout, Layout, PostLayout, PreRender, LatePreRender };

// Something that takes part in the canvas update passes.
class CanvasRebuildable {
public:
    virtual ~CanvasRebuildable() = default;
    virtual void Rebuild(CanvasPass phase) = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
    // Where the element sits: shallower elements update first.
    virtual SceneObject* ElementObject() const = 0;
};

// Rebuilds of layout roots.
class LayoutPass {
public:
    // Queues the layout root of `rect` for the next layout pass.
    static void QueueRelayout(RectTransform* rect);
    // Runs the layout of `layoutRoot`'s subtree now (no root search).
    static void RelayoutNow(RectTransform* layoutRoot);
    // The layout root `QueueRelayout` would queue; none when nothing controls it.
    static RectTransform* FindLayoutRoot(RectTransform* rect);
};

// The rebuild queue: the layout pass (pre-layout, layout, post-layout) then the graphic pass.
// One per engine (it lives in the UI system).
class CanvasRebuildQueue {
public:
    // Each returns false when the element is already queued.
    bool EnqueueLayout(CanvasRebuildable* element, std::shared_ptr<LifeToken> token);
    bool QueueRedraw(CanvasRebuildable* element, std::shared_ptr<LifeToken> token);
    // Queues a layout root (what LayoutPass::QueueRelayout calls).
    void QueueLayoutRoot(RectTransform* root);
    bool IsLayingOut() const { return rebuildingLayout_; }
    bool IsRedrawing() const { return rebuildingGraphics_; }
    // Runs every queued pass now. Elements queued while it runs are taken in the same update.
    void RunCanvasPasses();
    int QueuedLayoutCount() const { return static_cast<int>(layout_.size() + roots_.size()); }

private:
    struct Entry {
        CanvasRebuildable* element;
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
void FlushCanvases();

}  // namespace engine::ui

#pragma once
// The rectangle of a UI element, laid out against its parent's rectangle.
//
// The rectangle is anchored to the parent: anchorLow/anchorHigh are fractions of the parent's
// rectangle (equal anchors pin a point, different ones stretch). The pivot is the point of the
// element's own rectangle (0..1) that sits at `anchorOffset` from the anchor reference point;
// `extraSize` is the size beyond the anchors' span. Units are canvas units (the reference
// resolution's pixels under a scaler); y points up.
//
// The scene object's local position is kept in step: it is the pivot's place in the parent's
// rectangle space. Writing the local position directly (a tween, a world move) moves the anchored
// position with it. Re-parenting keeps the anchor offset when the local position was kept
// (SetParent(p, false), the usual UI move) and the world position otherwise.
// Local scale and rotation come from the scene object (a turn about y foreshortens x).
#include <array>
#include <memory>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/ui/Event.h"
#include "engine/ui/UiComponent.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Canvas;
namespace detail {
class ComponentKinds;
struct RectAccess;
}  // namespace detail

enum class RectEdge { Left, Right, Top, Bottom };
enum class Axis { Horizontal = 0, Vertical = 1 };

class RectTransform : public UiComponent {
public:
    RectTransform() = default;
    ~RectTransform() override;

    // The rect transform of `obj`, added when it has none.
    static RectTransform* Of(SceneObject* obj);

    Vec2 anchorLow() const { return anchorLow_; }
    Vec2 anchorHigh() const { return anchorHigh_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 extraSize() const { return extraSize_; }
    Vec2 anchorOffset() const;
    void SetAnchorLow(Vec2 v);
    void SetAnchorHigh(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetExtraSize(Vec2 v);
    void SetAnchorOffset(Vec2 v);
    void SetAnchorOffsetX(float x) { SetAnchorOffset({x, anchorOffset().y}); }
    void SetAnchorOffsetY(float y) { SetAnchorOffset({anchorOffset().x, y}); }
    // Corner offsets from the anchors: lower-left and upper-right.
    Vec2 cornerLow() const;
    Vec2 cornerHigh() const;
    void SetCornerLow(Vec2 v);
    void SetCornerHigh(Vec2 v);
    // Fills the parent (anchors 0..1, zero offsets).
    void Stretch(Vec2 insetMin = {}, Vec2 insetMax = {});

    // The computed rectangle in the element's own space (origin at the pivot).
    Rect rect() const;
    Vec2 size() const {
        Rect r = rect();
        return {r.width, r.height};
    }
    void SetSizeKeepAnchors(Axis axis, float size);
    void PlaceFromParentEdge(RectEdge edge, float inset, float size);

    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> WorldCorners() const;
    std::array<Vec3, 4> LocalCorners() const;
    // The element's on-screen rectangle (game-view pixels, origin bottom-left, y up): the box
    // around its four corners as its canvas draws them. Zero outside a canvas.
    Rect ScreenRect() const;
    // Screen point to a point in this rectangle's space, through `camera` (none for overlay
    // canvases). False when the element is turned edge-on.
    bool ScreenPointToLocalPoint(Vec2 screenPoint, const Camera* camera, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screenPoint, const Camera* camera) const;

    // Raised after the size (or the pivot) changed, after the components' hooks.
    Event<>& onSizeChanged() { return onSizeChanged_; }

    // Brings this rectangle (and its parents) up to date with the parents' rectangles; the
    // toolkit calls it before it reads positions, the layout pass once per frame for a tree.
    void Refresh() const;
    // The parent's rect transform, or none.
    RectTransform* ParentRect() const;

    void OnCreate() override;

private:
    friend class Canvas;
    friend class LayoutGroup;
    friend class GridLayout;
    friend struct detail::RectAccess;
    struct Placement {
        Vec2 ref;  // anchor reference point in the parent's space
        Rect rect;
    };
    Placement Compute(RectTransform* parentRect) const;
    // Recomputes, writes the local position and tells the children when the rectangle changed.
    void Apply(bool notify = true) const;
    void SyncAnchorOffsetFromLocal() const;
    void NotifyChildren() const;
    // Anchors, size and position in one change (a layout group placing a child): one recompute
    // and one size notification instead of three.
    void SetLayoutPlacement(Vec2 anchorLow, Vec2 anchorHigh, Vec2 extraSize, Vec2 anchored);
    // True when this rectangle and every one above it are placed against their current parents
    // (no re-parenting, no parent rectangle change unseen): nothing to recompute.
    bool Placed() const;
    // Refresh for an element whose parent is known to be up to date (a walk down a tree).
    void RefreshBelowFresh() const;
    // The parent's rect transform as last seen, while the parent is the same object.
    RectTransform* CachedParentRect() const;

    Vec2 anchorLow_{0.5f, 0.5f}, anchorHigh_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 extraSize_{100, 100};
    mutable Vec2 anchored_{};
    mutable Vec2 ref_{};        // reference point the local position was written against
    mutable Vec2 lastLocal_{};  // the local position we last wrote
    mutable Rect rect_{-50, -50, 100, 100};
    mutable const SceneObject* parentSeen_ = nullptr;
    mutable unsigned parentVersion_ = 0;
    mutable unsigned version_ = 1;  // bumps when rect_ changes; children compare
    mutable bool placed_ = false;
    mutable Handle<RectTransform> parentRect_;               // the rect transform of parentSeen_
    mutable std::unique_ptr<detail::ComponentKinds> kinds_;  // this object's components, sorted
    Event<> onSizeChanged_;
};

// Screen and rectangle conversions that do not need an element.
class UiRectMath {
public:
    static bool ScreenToRectLocal(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                  Vec2& localPoint) {
        return rect && rect->ScreenPointToLocalPoint(screenPoint, camera, localPoint);
    }
    static bool RectHitByScreenPoint(const RectTransform* rect, Vec2 screenPoint,
                                     const Camera* camera = nullptr) {
        return rect && rect->ContainsScreenPoint(screenPoint, camera);
    }
    // World point of a UI element to a screen point (overlay canvases: world = screen).
    static Vec2 ScreenFromWorld(const Camera* camera, Vec3 world);
};

// A new scene object with a rect transform, on the UI layer.
SceneObject* CreateElement(std::string name, SceneObject* parent = nullptr);
constexpr int kUILayer = 5;

}  // namespace engine::ui

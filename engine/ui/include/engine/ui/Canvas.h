#pragma once
// Canvases: the drawing surfaces of UI trees. A root canvas sizes its own rectangle to the
// screen (divided by its scale factor) and decides where its tree is drawn:
//   Overlay  drawn over everything after the cameras, by sort order; world = screen pixels
//   CameraView   placed in front of `worldCamera` and drawn after that camera's sprites
//                       (cameras by depth, then sort order); its elements have world positions
//                       in that camera's world. Without a camera it behaves as an overlay.
// A nested canvas with ownDrawOrder draws its subtree as its own layer at its sort order.
#include <cstdint>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ui/UiComponent.h"

namespace engine {
class Camera;
struct Affine;
}  // namespace engine

namespace engine::ui {

enum class CanvasMode { Overlay, CameraView };

class CanvasFit;

class Canvas : public UiComponent {
public:
    CanvasMode canvasMode() const { return renderMode_; }
    void SetCanvasMode(CanvasMode mode);
    Camera* worldCamera() const { return camera_.Get(); }
    void SetCanvasCamera(Camera* camera);
    int drawOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // Nested canvases only: draw and hit-test as a layer of its own.
    bool ownDrawOrder() const { return overrideSorting_; }
    void SetOwnDrawOrder(bool v) { overrideSorting_ = v; }
    float planeDistance = 100;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Canvas units per... the other way: screen pixels per canvas unit (set by the scaler).
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float s);
    // The sort order used between layers: a nested canvas without override uses its root's.
    int EffectiveDrawOrder() const;
    // The camera its elements are seen through (none for overlay).
    Camera* PointerCamera() const;

    // The canvas rectangle on screen in game-view pixels.
    Rect pixelRect() const;
    // The size of the canvas rectangle in canvas units (the reference resolution under a scaler).
    Vec2 Size() const;
    // World space of this canvas tree to game-view pixels.
    Affine WorldToScreen() const;
    Affine ScreenToWorld() const;

    // Re-fits a root canvas to the screen and camera; the layout phase does this every frame.
    void UpdateRoot();
    // Creation order, the tie-break between equal sort orders.
    int Serial() const { return serial_; }

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    CanvasMode renderMode_ = CanvasMode::Overlay;
    Handle<Camera> camera_;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    float scaleFactor_ = 1;
    int serial_ = 0;
    // The object's CanvasFit, looked up again only after the object's components changed.
    Handle<CanvasFit> fit_;
    std::uint64_t fitLookedUp_ = 0;
};

// Scales a root canvas to the screen: with a reference resolution of 640 x 1136 and match 0
// the canvas is always 640 units wide; match 1 keeps 1136 units of height; between blends.
class CanvasFit : public UiComponent {
public:
    enum class ScaleRule { FixedPixels, FollowScreen };
    ScaleRule scaleRule = ScaleRule::FollowScreen;
    Vec2 designSize{640, 1136};
    float widthHeightBlend = 0;  // 0 width, 1 height
    float scaleFactor = 1;       // FixedPixels

    // The scale factor for a screen of this size.
    float ScaleFor(Vec2 screenSize) const;
    void OnActivate() override;
};

// Alpha and interactivity for a subtree. Groups multiply alpha down the tree; an
// ignoreOuterGroups group starts afresh.
class FadeGroup : public UiComponent {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool catchesPointer() const { return blocksRaycasts_; }
    void SetCatchesPointer(bool v);
    bool ignoreOuterGroups() const { return ignoreParentGroups_; }
    void SetIgnoreOuterGroups(bool v);

    // What the groups at and above `obj` allow.
    static float GroupAlpha(const SceneObject* obj);
    static bool GroupsAllowInteraction(const SceneObject* obj);
    static bool GroupsCatchPointer(const SceneObject* obj);

    void OnActivate() override { Changed(); }
    void OnDeactivate() override { Changed(); }

private:
    void Changed();
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine::ui

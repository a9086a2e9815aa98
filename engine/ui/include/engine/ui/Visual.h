#pragma once
// Graphics: what a canvas draws. A graphic draws into its rectangle, in its tree's draw order
// (depth first, sibling order: later siblings on top), tinted by its colour, by the cross-fade
// tint that transitions drive, and by the alpha of the canvas groups above it. Drop shadows on
// the same object draw a copy under it.
#include <optional>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiComponent.h"

namespace engine {
class Camera;
class Graphics;
}  // namespace engine

namespace engine::ui {

// Where and how a graphic is being drawn this pass.
struct DrawContext {
    Graphics* graphics = nullptr;
    Affine worldToScreen;      // the canvas tree's world space to game-view pixels
    float alpha = 1;           // canvas groups above
    std::optional<Rect> clip;  // masks above (screen pixels)
};

class Visual : public UiComponent, public LayoutSizeSource, public CanvasRebuildable {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    bool hitTarget() const { return raycastTarget_; }
    void SetHitTarget(bool v) { raycastTarget_ = v; }

    // The transition tint (multiplies the colour); cross-fades move it.
    Color tint() const { return tint_; }
    void SetTint(Color c) {
        tint_ = c;
        fadeDuration_ = 0;
    }
    // Fades the tint to `target` over `duration` seconds, on unscaled time when onRealClock.
    // useAlpha false keeps the current alpha of the tint; useRGB false keeps its colour.
    void FadeColorTo(Color target, float duration, bool onRealClock, bool useAlpha, bool useRGB = true);
    void FadeAlphaTo(float alpha, float duration, bool onRealClock);
    bool IsFading() const { return fadeDuration_ > 0; }
    // Advances a running cross-fade (the UI system calls it once a frame).
    void StepFade(float scaledDt, float realDt);

    // The colour drawn: colour x tint x `groupAlpha`.
    Color DrawColor(float groupAlpha = 1) const;
    // The draw order this graphic had in the last pass over its canvas.
    int depth() const { return depth_; }
    // True when a point lands on this graphic (its rectangle; images may refine it).
    virtual bool CastRay(Vec2 screenPoint, const Camera* eventCamera) const;

    // Marks the layout of this element dirty (a new sprite or text changes its size).
    void SetLayoutDirty();

    // Draws the graphic and its shadows.
    void Render(const DrawContext& ctx);
    // Visibility bookkeeping of the last pass.
    void SetVisible(bool visible);
    bool IsVisible() const { return visible_; }

    void Rebuild(CanvasPass) override {}
    SceneObject* ElementObject() const override { return GetObject(); }

    void OnActivate() override { SetLayoutDirty(); }
    void OnDeactivate() override;

    // Internal: the draw order, set while a canvas is walked.
    void SetDepth(int d) { depth_ = d; }

protected:
    // Draws the graphic's own shape with `color` moved by `offset` (canvas units, for shadows).
    virtual void DrawShape(const DrawContext& ctx, Color color, Vec2 offset) = 0;
    // The element's rectangle to screen: a rect in local space to the local->screen affine.
    Affine LocalToScreen(const DrawContext& ctx, Vec2 offset = {}) const;

private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
    Color fadeFrom_, fadeTo_;
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    bool fadeUnscaled_ = false;
    bool raycastTarget_ = true;
    bool visible_ = false;
    int depth_ = 0;
};

// Draws a copy of the graphic on its object moved by `shadowOffset`, in `shadowColor`.
class DropShadow : public UiComponent {
public:
    Color shadowColor = Color(0, 0, 0, 0.5f);
    Vec2 shadowOffset{1, -1};
    bool useGraphicAlpha = true;
};

// Clips the drawing of everything under it to its rectangle; points outside do not hit them.
class RectClip : public UiComponent {
public:
    Vec2 padding{0, 0};  // inset of the clip on each side
    // The clip rectangle in screen pixels.
    Rect ScreenClip() const;
};

// A graphic that draws nothing: a touch target (an invisible blocker, a drag area).
class EmptyVisual : public Visual {
protected:
    void DrawShape(const DrawContext&, Color, Vec2) override {}
};

}  // namespace engine::ui

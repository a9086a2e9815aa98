#pragma once
// Orthographic camera: looks down -z at its object's position; `viewHalfHeight` is half the
// view's height in world units. Screen points are game-view pixels, origin bottom-left, y up;
// their z is the distance in front of the camera.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {

enum class ClearMode { SolidColor, Nothing };

class Camera : public Component {
public:
    float viewHalfHeight = 5.68f;
    Color backgroundColor = Color::FromBytes(0x1e, 0x22, 0x3a);
    ClearMode clearMode = ClearMode::SolidColor;
    float nearPlane = 0.3f;
    float depth = 0;                       // cameras draw in ascending depth
    unsigned visibleLayers = 0xffffffffu;  // bit n: objects on layer n are drawn
    // Draws after the UI canvases, over them (effects that fly over the popups); such a camera
    // usually clears nothing and sees only a layer of its own.
    bool overCanvases = false;

    // The camera tagged "MainCamera", else the first active one; none without a camera.
    static Camera* Main();
    // The active and enabled cameras of the current engine, in the order they were enabled.
    static std::vector<Camera*> Enabled();

    void OnActivate() override;
    void OnDeactivate() override;

    // Game-view size the conversions use: the current window's, else the reference screen.
    static Vec2 ViewSize();
    float Aspect() const;
    float PixelDensity() const;  // screen pixels per world unit
    Vec3 ScreenFromWorld(Vec3 world) const;
    Vec3 WorldFromScreen(Vec3 screen) const;
    // World units to screen pixels as an affine map (for drawing).
    Affine WorldToScreenMatrix() const;
    // The world rectangle the camera sees.
    Rect WorldView() const;
};

}  // namespace engine

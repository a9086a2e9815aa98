/*
 * Tracks the active cameras, picks the main one and converts between world units and view pixels.
 * Activation and deactivation keep one list for all engines, which Enabled filters by the current
 * engine and Main consults before it searches the scene. The conversions share PixelDensity and
 * put the camera's object at the view's centre; a change to one must be made in the others, or
 * drawing and picking drift apart.
 */
#include "engine/media/Camera.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/media/Window.h"

namespace engine {

namespace {

// Cameras that are active and enabled, with the engine they woke in: asking for the main camera
// (every button, every frame) looks at these few instead of the whole scene.
struct EnabledCamera {
    Handle<Camera> camera;
    Engine* engine;
};
std::vector<EnabledCamera> g_enabled;

}  // namespace

void Camera::OnActivate() {
    // A camera listed twice would make Main count one tagged camera as two.
    for (auto& e : g_enabled)
        if (e.camera.Get() == this) return;
    g_enabled.push_back({Handle<Camera>(this), Engine::Current()});
}

void Camera::OnDeactivate() {
    // Also sweeps out entries whose handle has gone null.
    std::erase_if(g_enabled, [this](const EnabledCamera& e) { return !e.camera || e.camera.Get() == this; });
}

std::vector<Camera*> Camera::Enabled() {
    std::vector<Camera*> out;
    Engine* engine = Engine::Current();
    for (auto& e : g_enabled)
        if (Camera* c = e.camera.Get(); c && e.engine == engine && c->IsLiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* Camera::Main() {
    std::vector<Camera*> enabled = Enabled();
    Camera* tagged = nullptr;
    int taggedCount = 0;
    for (Camera* c : enabled)
        if (c->GetObject()->Tag() == "MainCamera" && !c->GetObject()->IsDestroying()) {
            tagged = c;
            ++taggedCount;
        }
    // One candidate is the answer; among several, the first in the scene's order wins.
    if (taggedCount == 1) return tagged;
    if (taggedCount == 0 && enabled.size() == 1) return enabled.front();
    if (taggedCount == 0 && enabled.empty()) return nullptr;
    // The list is in order of activation, not of the scene, so a tie needs this slower search.
    for (SceneObject* o : SceneObject::FindAllTagged("MainCamera"))
        if (auto* c = o->Attached<Camera>(); c && c->IsLiveAndEnabled()) return c;
    for (Camera* c : SceneObject::FindAllOfKind<Camera>())
        if (c->IsLiveAndEnabled()) return c;
    return nullptr;
}

Vec2 Camera::ViewSize() {
    if (Window* w = Window::Current(); w && w->Width() > 0 && w->Height() > 0)
        return {static_cast<float>(w->Width()), static_cast<float>(w->Height())};
    // Also covers a window of zero size, which would make Aspect divide by zero.
    return {640, 1136};
}

float Camera::Aspect() const {
    Vec2 v = ViewSize();
    return v.x / v.y;
}

// Pixels per world unit: 1136 pixels with a half height of 5.68 give 100. The fallback of 1 keeps
// the inverse conversions from dividing by zero.
float Camera::PixelDensity() const { return viewHalfHeight > 0 ? ViewSize().y / (2 * viewHalfHeight) : 1.0f; }

Vec3 Camera::ScreenFromWorld(Vec3 world) const {
    Vec2 v = ViewSize();
    Vec3 c = GetObject()->Position();
    float ppu = PixelDensity();
    // At 100 pixels a unit in a 640 x 1136 view, a point one unit right of the camera lands at
    // (420, 568). Here y is not flipped; Graphics does that when it draws.
    return {(world.x - c.x) * ppu + v.x / 2, (world.y - c.y) * ppu + v.y / 2, world.z - c.z};
}

Vec3 Camera::WorldFromScreen(Vec3 screen) const {
    Vec2 v = ViewSize();
    Vec3 c = GetObject()->Position();
    float ppu = PixelDensity();
    return {(screen.x - v.x / 2) / ppu + c.x, (screen.y - v.y / 2) / ppu + c.y, c.z + screen.z};
}

Affine Camera::WorldToScreenMatrix() const {
    Vec2 v = ViewSize();
    Vec3 c = GetObject()->Position();
    float ppu = PixelDensity();
    // ScreenFromWorld multiplied out, with the constant part as the translation.
    return {ppu, 0, 0, ppu, v.x / 2 - c.x * ppu, v.y / 2 - c.y * ppu};
}

Rect Camera::WorldView() const {
    Vec2 v = ViewSize();
    float ppu = PixelDensity();
    Vec3 c = GetObject()->Position();
    float w = v.x / ppu, h = v.y / ppu;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

}  // namespace engine

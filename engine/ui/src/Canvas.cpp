/*
 * Fits root canvases to the screen and answers what canvases and fade groups mean for the objects
 * below them. Activation and the mode, camera and scale setters end in UpdateRoot, which takes its
 * scale from an enabled CanvasFit and leaves nested canvases alone. Root, draw order and pointer
 * camera are found by walking up the parents on each call, so reparenting needs no bookkeeping
 * here. Fade group queries also walk up, while the hook for a changed group setting goes down the
 * tree.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// ---------------------------------------------------------------- Canvas

void Canvas::OnCreate() {
    RectTransform::Of(GetObject());
    if (auto* ui = UiSystem::Get()) serial_ = ui->NextCanvasSerial();
}

void Canvas::OnActivate() {
    if (auto* ui = UiSystem::Get()) ui->AddCanvas(this);
    UpdateRoot();
}

void Canvas::OnDeactivate() {
    // Find instead of Get, so that a canvas going away does not create a UI system just to leave
    // it.
    if (auto* ui = UiSystem::Find()) ui->RemoveCanvas(this);
}

void Canvas::SetCanvasMode(CanvasMode mode) {
    renderMode_ = mode;
    UpdateRoot();
}

void Canvas::SetCanvasCamera(Camera* camera) {
    camera_ = Handle<Camera>(camera);
    UpdateRoot();
}

void Canvas::SetScaleFactor(float s) {
    // Zero and negative factors are ignored because UpdateRoot divides the screen size by the
    // scale. An enabled CanvasFit replaces the value set here in the same UpdateRoot call.
    if (s <= 0) return;
    scaleFactor_ = s;
    UpdateRoot();
}

bool Canvas::isRootCanvas() const {
    for (SceneObject* o = GetObject() ? GetObject()->Parent() : nullptr; o; o = o->Parent())
        if (auto* c = o->Attached<Canvas>())
            if (c->IsEnabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // The walk goes on to the top, so the outermost enabled canvas wins; disabled ones count as
    // plain objects.
    for (SceneObject* o = GetObject() ? GetObject()->Parent() : nullptr; o; o = o->Parent())
        if (auto* c = o->Attached<Canvas>())
            if (c->IsEnabled()) root = c;
    return const_cast<Canvas*>(root);
}

int Canvas::EffectiveDrawOrder() const {
    // A nested canvas without its own sorting takes the order of its nearest enabled ancestor,
    // which may in turn pass the question further up.
    if (isRootCanvas() || overrideSorting_) return sortingOrder_;
    SceneObject* p = GetObject()->Parent();
    for (; p; p = p->Parent())
        if (auto* c = p->Attached<Canvas>())
            if (c->IsEnabled()) return c->EffectiveDrawOrder();
    return sortingOrder_;
}

Camera* Canvas::PointerCamera() const {
    const Canvas* root = rootCanvas();
    // The root decides for the whole tree. Null means overlay, or camera mode without a live
    // camera, and UpdateRoot lays both out in screen pixels.
    if (root->renderMode_ == CanvasMode::CameraView) return root->camera_.Get();
    return nullptr;
}

Affine Canvas::WorldToScreen() const {
    if (Camera* cam = PointerCamera()) return cam->WorldToScreenMatrix();
    return {};
}

Affine Canvas::ScreenToWorld() const { return WorldToScreen().Inverse(); }

Rect Canvas::pixelRect() const {
    auto* rt = rectTransform();
    return rt ? rt->ScreenRect() : Rect{};
}

Vec2 Canvas::Size() const {
    auto* rt = rectTransform();
    return rt ? rt->size() : Vec2{};
}

void Canvas::UpdateRoot() {
    SceneObject* o = GetObject();
    if (!o || !isRootCanvas()) return;
    RectTransform* rt = RectTransform::Of(o);
    Vec2 screen = Camera::ViewSize();
    // The CanvasFit lookup is kept until the object's structure changes; a stamp of 0 means it was
    // not looked up yet.
    if (fitLookedUp_ == 0 || o->StructureChangedSince(fitLookedUp_)) {
        fit_ = Handle<CanvasFit>(o->Attached<CanvasFit>());
        fitLookedUp_ = SceneObject::StructureStamp();
    }
    if (auto* scaler = fit_.Get())
        if (scaler->IsEnabled()) scaleFactor_ = scaler->ScaleFor(screen);
    float s = scaleFactor_ > 0 ? scaleFactor_ : 1;
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // Size times scale gives the screen: 1280 x 2272 pixels at s = 2 make a canvas of 640 x 1136
    // units.
    rt->SetExtraSize(screen / s);
    o->SetLocalAngles({0, 0, 0});
    Camera* cam = renderMode_ == CanvasMode::CameraView ? camera_.Get() : nullptr;
    if (!cam) {
        rt->SetAnchorOffset(screen * 0.5f);
        o->SetLocalScale({s, s, 1});
        return;
    }
    // In front of the camera: its elements live in the camera's world, one canvas unit being
    // `s` screen pixels.
    float ppu = cam->PixelDensity();
    // With s = 2 and 100 pixels per world unit, one canvas unit is 0.02 world units.
    float worldScale = ppu > 0 ? s / ppu : s;
    Vec3 centre = cam->WorldFromScreen(Vec3{screen.x * 0.5f, screen.y * 0.5f, planeDistance});
    o->SetLocalScale({worldScale, worldScale, 1});
    if (o->Parent())
        o->SetPosition({centre.x, centre.y, 0});
    else
        o->SetLocalPosition({centre.x, centre.y, 0});
    rt->Refresh();
}

// ---------------------------------------------------------------- CanvasFit

float CanvasFit::ScaleFor(Vec2 screen) const {
    if (scaleRule == ScaleRule::FixedPixels) return scaleFactor > 0 ? scaleFactor : 1;
    if (screen.x <= 0 || screen.y <= 0 || designSize.x <= 0 || designSize.y <= 0) return 1;
    // Blending logarithms makes doubling and halving cancel out: ratios of 2 and 0.5 at a blend of
    // 0.5 give 2^0 = 1, where a plain average would give 1.25.
    float logW = std::log2(screen.x / designSize.x);
    float logH = std::log2(screen.y / designSize.y);
    float m = math::ClampUnit(widthHeightBlend);
    return std::pow(2.0f, logW + (logH - logW) * m);
}

void CanvasFit::OnActivate() {
    if (auto* c = GetObject()->Attached<Canvas>()) c->UpdateRoot();
}

// ---------------------------------------------------------------- FadeGroup

void FadeGroup::SetAlpha(float a) { alpha_ = math::ClampUnit(a); }

void FadeGroup::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    Changed();
}

void FadeGroup::SetCatchesPointer(bool v) {
    if (blocksRaycasts_ == v) return;
    blocksRaycasts_ = v;
    Changed();
}

void FadeGroup::SetIgnoreOuterGroups(bool v) {
    if (ignoreParentGroups_ == v) return;
    ignoreParentGroups_ = v;
    Changed();
}

void FadeGroup::Changed() {
    SceneObject* o = GetObject();
    if (!o) return;
    o->ForEachInTree([](SceneObject* node) {
        for (auto* b : node->AllAttached<UiComponent>())
            if (b->IsActive()) Engine::Guard("OnFadeGroupChanged", b, [b] { b->OnFadeGroupChanged(); });
    });
}

namespace {
// Visits the enabled groups from the object upwards until f returns false. A group that ignores
// outer groups ends the walk only after the other groups on its own object were visited.
template <class F>
bool WalkGroups(const SceneObject* obj, F f) {
    for (const SceneObject* o = obj; o; o = o->Parent()) {
        bool stop = false;
        for (auto* g : o->AllAttached<FadeGroup>()) {
            if (!g->IsEnabled()) continue;
            if (!f(g)) return false;
            if (g->ignoreOuterGroups()) stop = true;
        }
        if (stop) break;
    }
    return true;
}
}  // namespace

float FadeGroup::GroupAlpha(const SceneObject* obj) {
    float a = 1;
    WalkGroups(obj, [&](const FadeGroup* g) {
        a *= g->alpha();
        return true;
    });
    return a;
}

bool FadeGroup::GroupsAllowInteraction(const SceneObject* obj) {
    return WalkGroups(obj, [](const FadeGroup* g) { return g->interactable(); });
}

bool FadeGroup::GroupsCatchPointer(const SceneObject* obj) {
    return WalkGroups(obj, [](const FadeGroup* g) { return g->catchesPointer(); });
}

}  // namespace engine::ui

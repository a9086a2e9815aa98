/*
 * Runs the user interface through three engine phases: input events, layout and drawing. One
 * instance, reached through a global handle, keeps lists of handles to canvases, running fades and
 * layout groups, so destroyed objects show up as null handles and are skipped or dropped. Layout
 * refreshes canvases and transforms before fades, group checks and layout passes. Drawing then
 * sorts the canvases into layers, flattens each into a list of graphics and renders that list back
 * to front.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "ComponentKinds.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/Graphics.h"
#include "engine/media/Input.h"
#include "engine/media/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Visual.h"

namespace engine::ui {

namespace {
// The UI system of the running engine; null once it (and its engine) is gone.
Handle<UiSystem> g_system;
bool g_creating = false;

// An empty first argument means no clip yet, so the second is returned whole. Rects that do not
// meet give a size of zero, not a negative one: 0..10 against 20..30 gives x 20 and width 0.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The box around a graphic's four corners on screen (RectTransform::ScreenRect without the canvas search).
Rect ScreenBox(const Affine& worldToScreen, const Visual& g) {
    Rect lr = g.rectTransform()->rect();
    Affine m = worldToScreen * g.GetObject()->WorldMatrix();
    Vec2 c[4] = {m.Apply({lr.x, lr.y}), m.Apply({lr.x, lr.yMax()}), m.Apply({lr.xMax(), lr.yMax()}),
                 m.Apply({lr.xMax(), lr.y})};
    Vec2 mn = c[0], mx = c[0];
    // All four corners are compared because a rotated graphic can have its extremes at any of
    // them.
    for (auto& p : c) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
}  // namespace

UiSystem* UiSystem::Find() { return g_system.Get(); }

UiSystem* UiSystem::Get() {
    if (auto* s = g_system.Get()) return s;
    // While creation is under way a nested call gets null, or the instance once OnCreate has
    // stored it, rather than starting a second one. Callers must cope with null, as they must when
    // no engine is running.
    if (!Engine::Current() || g_creating) return nullptr;
    g_creating = true;
    SceneObject* obj = SceneObject::Create("UISystem");
    SceneObject::KeepAcrossScenes(obj);
    auto* s = obj->Attach<UiSystem>();
    g_system = Handle<UiSystem>(s);
    g_creating = false;
    return s;
}

void UiSystem::OnCreate() {
    g_system = Handle<UiSystem>(this);
    RegisterSystems();
}

void UiSystem::OnTeardown() {
    UnregisterSystems();
    if (auto* input = Input::Current()) input->SetUiHitTest({});
}

void UiSystem::RegisterSystems() {
    Engine* eng = Engine::Current();
    if (!eng) return;
    inputId_ = eng->AddSystem(FramePhase::Input, [this] { InputPhase(); });
    layoutId_ = eng->AddSystem(FramePhase::Layout, [this] { LayoutPhase(); });
    renderId_ = eng->AddSystem(FramePhase::Render, [this] { RenderPhase(); });
    windowSeen_ = Window::Current();
    if (auto* input = Input::Current()) {
        Handle<UiSystem> self(this);
        // The callback captures a handle rather than the bare pointer, so a call after the system
        // is destroyed answers false instead of reaching a dead object.
        input->SetUiHitTest([self](Vec2 p) { return self && self->events_.ObjectUnderPoint(p) != nullptr; });
    }
}

void UiSystem::UnregisterSystems() {
    Engine* eng = Engine::Current();
    if (!eng) return;
    // An id of 0 marks a phase that is not registered, and the reset below makes a second call
    // remove nothing.
    for (int id : {inputId_, layoutId_, renderId_})
        if (id) eng->RemoveSystem(id);
    inputId_ = layoutId_ = renderId_ = 0;
}

void UiSystem::InputPhase() { events_.Tick(); }

void UiSystem::LayoutPhase() {
    if (Window::Current() != windowSeen_) {
        // A window opened after the UI: its input and drawing come first, the UI's after them.
        UnregisterSystems();
        RegisterSystems();
    }
    RefreshCanvases();
}

void UiSystem::RenderPhase() {
    Window* w = Window::Current();
    if (!w || !w->IsOpen()) return;
    DrawCanvases(w->GetGraphics());
}

void UiSystem::AddCanvas(Canvas* c) {
    for (auto& h : canvases_)
        if (h.Get() == c) return;
    canvases_.emplace_back(c);
}

void UiSystem::RemoveCanvas(Canvas* c) {
    std::erase_if(canvases_, [c](const Handle<Canvas>& h) { return !h || h.Get() == c; });
}

void UiSystem::AddFading(Visual* g) {
    for (auto& h : fading_)
        if (h.Get() == g) return;
    fading_.emplace_back(g);
}

void UiSystem::AddLayoutGroup(LayoutGroup* g) {
    for (auto& h : groups_)
        if (h.Get() == g) return;
    groups_.emplace_back(g);
}

std::vector<Canvas*> UiSystem::Canvases() const {
    std::vector<Canvas*> out;
    for (auto& h : canvases_)
        if (h && h->IsActive()) out.push_back(h.Get());
    return out;
}

// Lists the layers in drawing order, the last on top. Canvases with a pointer camera come first,
// by camera depth, and those without one follow; then draw order decides and the serial settles
// ties. Of two canvases without cameras, one of order 10 lands above one of order 0.
std::vector<Canvas*> UiSystem::CanvasLayers() const {
    std::vector<Canvas*> layers;
    for (auto* c : Canvases())
        if (c->isRootCanvas() || c->ownDrawOrder()) layers.push_back(c);
    struct Key {
        int overlay;
        float cameraDepth;
        int order;
        int serial;
    };
    auto key = [](Canvas* c) {
        Camera* cam = c->PointerCamera();
        return Key{cam ? 0 : 1, cam ? cam->depth : 0.0f, c->EffectiveDrawOrder(), c->Serial()};
    };
    std::stable_sort(layers.begin(), layers.end(), [&](Canvas* a, Canvas* b) {
        Key ka = key(a), kb = key(b);
        if (ka.overlay != kb.overlay) return ka.overlay < kb.overlay;
        if (ka.cameraDepth != kb.cameraDepth) return ka.cameraDepth < kb.cameraDepth;
        if (ka.order != kb.order) return ka.order < kb.order;
        return ka.serial < kb.serial;
    });
    return layers;
}

void UiSystem::RefreshCanvases() {
    for (auto* c : Canvases())
        if (c->isRootCanvas()) {
            c->UpdateRoot();
            // Re-parented or directly moved elements catch up before layout reads them.
            detail::RefreshTree(c->GetObject());
        }
    float dt = Time::deltaTime(), udt = Time::realDeltaTime();
    // A fade that ends in the step below stays listed until the next refresh, when it is dropped
    // here.
    std::erase_if(fading_, [](const Handle<Visual>& h) { return !h || !h->IsFading(); });
    // Stepping a copy keeps the loop valid if a step adds to the list.
    auto fading = fading_;
    for (auto& h : fading)
        if (h) h->StepFade(dt, udt);
    std::erase_if(groups_, [](const Handle<LayoutGroup>& h) { return !h; });
    auto groups = groups_;
    for (auto& h : groups)
        if (h) h->CheckChildren();
    registry_.RunCanvasPasses();
}

// Walks the tree depth first, parents before children, so an entry's index is its draw position
// and becomes the graphic's depth. Alpha, pointer blocking and clip are passed down by value, so
// what one child changes does not reach its siblings.
void UiSystem::CollectLayer(Canvas* layer, std::vector<LayerVisual>& out) const {
    SceneObject* root = layer->GetObject();
    if (!root->IsLive()) return;
    struct Walker {
        std::vector<LayerVisual>& out;
        Canvas* layer;
        void Visit(SceneObject* o, float alpha, bool blocks, std::optional<Rect> clip) {
            if (!o->IsLive()) return;
            detail::ComponentKinds scratch;
            const detail::ComponentKinds& kinds = detail::KindsOf(o, scratch);
            RectClip* mask = nullptr;
            for (auto& k : kinds.All())
                if (k.canvas) {
                    // A nested canvas with its own draw order is a separate layer in CanvasLayers;
                    // walking into it here would draw its graphics twice.
                    if (k.canvas != layer && k.canvas->IsEnabled() && k.canvas->ownDrawOrder()) return;
                    break;
                }
            for (auto& k : kinds.All()) {
                FadeGroup* g = k.canvasGroup;
                if (!g || !g->IsEnabled()) continue;
                // A group normally multiplies what it inherits: 0.5 under 0.5 gives 0.25. One that
                // ignores outer groups starts afresh and gives 0.5, and it can make its subtree
                // catch the pointer again.
                if (g->ignoreOuterGroups()) {
                    alpha = g->alpha();
                    blocks = g->catchesPointer();
                } else {
                    alpha *= g->alpha();
                    blocks = blocks && g->catchesPointer();
                }
            }
            for (auto& k : kinds.All()) {
                if (Visual* g = k.graphic; g && g->IsEnabled()) {
                    g->SetDepth(static_cast<int>(out.size()));
                    out.push_back({g, alpha, clip, blocks});
                }
                if (k.mask && !mask) mask = k.mask;
            }
            // The clip is narrowed after this object's own graphics are listed, so a mask cuts its
            // children but not itself.
            if (mask && mask->IsEnabled()) clip = Intersect(clip, mask->ScreenClip());
            for (int i = 0; i < o->ChildCount(); ++i) Visit(o->GetChild(i), alpha, blocks, clip);
        }
    };
    // Groups above the layer's own object count too (a popup's canvas under a faded parent).
    SceneObject* parent = root->Parent();
    float alpha = parent ? FadeGroup::GroupAlpha(parent) : 1.0f;
    bool blocks = parent ? FadeGroup::GroupsCatchPointer(parent) : true;
    Walker{out, layer}.Visit(root, alpha, blocks, std::nullopt);
}

void UiSystem::DrawLayer(Canvas* layer, Graphics& graphics, bool visibility) {
    std::vector<LayerVisual> list;
    CollectLayer(layer, list);
    DrawContext ctx;
    ctx.graphics = &graphics;
    ctx.worldToScreen = layer->WorldToScreen();
    Rect screen{0, 0, static_cast<float>(graphics.Width()), static_cast<float>(graphics.Height())};
    std::optional<Rect> currentClip;
    for (auto& lg : list) {
        Handle<Visual> alive(lg.graphic);
        ctx.alpha = lg.alpha;
        ctx.clip = lg.clip;
        if (lg.clip != currentClip) {
            graphics.SetClip(lg.clip);
            currentClip = lg.clip;
        }
        bool shown = lg.graphic->DrawColor(lg.alpha).a > 0.001f;
        if (shown) {
            // The layer's own screen map: every graphic of a layer is seen through its root.
            Rect r = lg.graphic->rectTransform() ? ScreenBox(ctx.worldToScreen, *lg.graphic) : Rect{};
            Rect bounds = lg.clip ? *Intersect(lg.clip, screen) : screen;
            // A zero-sized rect at x = 0 fails the strict overlap with the screen, as 0 < 0 is
            // false, so its centre is tested as a point as well.
            shown = Overlaps(r, bounds) || (r.width == 0 && r.height == 0 && bounds.Contains(r.Center()));
        }
        if (shown) Engine::Guard("UI draw", lg.graphic, [&] { lg.graphic->Render(ctx); });
        // Render may run code that destroys the graphic, so the handle is checked before the
        // graphic is told whether it was shown.
        if (visibility && alive) lg.graphic->SetVisible(shown);
    }
    // Whatever is drawn next must not inherit the last mask's clip.
    if (currentClip) graphics.SetClip(std::nullopt);
}

void UiSystem::DrawCanvases(Graphics& graphics) {
    for (auto* layer : CanvasLayers()) DrawLayer(layer, graphics);
}

}  // namespace engine::ui

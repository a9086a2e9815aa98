/*
 * Decides what each camera draws and in which order. For every camera the live scene tree is
 * gathered into a tree of sort items, sorted by layer and order, and flattened into the list of
 * renderers to run. Draw groups keep their contents together in that sort. Layer names live in one
 * global list, whose generation number tells cached indices when to look themselves up again.
 * Cameras run in two passes, split by overCanvases, and by rising depth within each.
 */
#include "engine/media/Renderer.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Graphics.h"
#include "engine/media/SpriteView.h"

namespace engine {
namespace {

std::vector<std::string> g_layers{"Default"};
long long g_layersGeneration = 0;

// A node of the draw order: a renderer is a leaf, while a group holds in children whatever is
// sorted inside it.
struct SortItem {
    int layer = 0;
    int order = 0;
    Renderer* renderer = nullptr;  // or a group when null
    std::vector<SortItem> children;
};

// An object that is not live hides its whole subtree, but one masked out by layer hides only its
// own renderers: its children are still visited and tested by their own layers.
void Collect(SceneObject* obj, unsigned mask, std::vector<SortItem>& out) {
    if (!obj->IsLive()) return;
    std::vector<SortItem>* target = &out;
    const int count = obj->ComponentCount();
    // The object's first group (as Attached<DrawGroup> finds it), if enabled.
    for (int i = 0; i < count; ++i) {
        Component* c = obj->AttachedAt(i);
        if (c->GetDrawRole() != Component::DrawRole::Group || c->IsDestroying()) continue;
        if (auto* g = static_cast<DrawGroup*>(c); g->IsEnabled()) {
            out.push_back({g->DrawLayerIndex(), g->DrawOrder(), nullptr, {}});
            // This points into the last element of out, so nothing may be added to out itself for
            // the rest of this call; renderers and children go through target.
            target = &out.back().children;
        }
        // Only the first group not being destroyed counts; if it is disabled, the contents join
        // the enclosing list.
        break;
    }
    // Layers outside 0 to 31 have no bit in the mask and are seen by every camera; testing the
    // range first also keeps the shift valid.
    bool visible = obj->Layer() < 0 || obj->Layer() >= 32 || (mask >> obj->Layer()) & 1u;
    if (visible) {
        for (int i = 0; i < count; ++i) {
            Component* c = obj->AttachedAt(i);
            if (c->GetDrawRole() != Component::DrawRole::Renderer) continue;
            auto* r = static_cast<Renderer*>(c);
            if (r->IsEnabled() && r->IsAlive())
                target->push_back({r->DrawLayerIndex(), r->DrawOrder(), r, {}});
        }
    }
    for (int i = 0; i < obj->ChildCount(); ++i) Collect(obj->GetChild(i), mask, *target);
}

// Orders inside a group never compete with those outside: a renderer of order 99 in a group of
// order 0 still draws before a sibling of that group with order 1 on the same layer. The stable
// sort leaves ties in hierarchy order.
void SortAndFlatten(std::vector<SortItem>& items, std::vector<Renderer*>& out) {
    std::stable_sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    for (auto& it : items) {
        if (it.renderer)
            out.push_back(it.renderer);
        else
            SortAndFlatten(it.children, out);
    }
}

}  // namespace

void DrawLayers::SetLayers(std::vector<std::string> names) {
    // Default must exist because IndexOf falls back to it; a list that already names it keeps its
    // place.
    if (std::find(names.begin(), names.end(), "Default") == names.end())
        names.insert(names.begin(), "Default");
    g_layers = std::move(names);
    ++g_layersGeneration;
}

long long DrawLayers::Generation() { return g_layersGeneration; }

namespace {
// A layer index looked up again only when the name or the list of layers changed.
int CachedIndex(const std::string& name, int& index, long long& generation) {
    if (generation != g_layersGeneration) {
        index = DrawLayers::IndexOf(name);
        generation = g_layersGeneration;
    }
    return index;
}
}  // namespace

int Renderer::DrawLayerIndex() const { return CachedIndex(sortingLayer_, layerIndex_, layerGeneration_); }
int DrawGroup::DrawLayerIndex() const { return CachedIndex(sortingLayer_, layerIndex_, layerGeneration_); }

const std::vector<std::string>& DrawLayers::Layers() { return g_layers; }

// An unknown name gets the index of Default: 1 in the list Background, Default, Front.
int DrawLayers::IndexOf(const std::string& name) {
    int def = 0;
    for (int i = 0; i < static_cast<int>(g_layers.size()); ++i) {
        if (g_layers[i] == name) return i;
        if (g_layers[i] == "Default") def = i;
    }
    return def;
}

std::vector<Renderer*> CollectRenderers(const Camera& camera) {
    std::vector<SortItem> items;
    if (Engine* eng = Engine::Current())
        for (SceneObject* root : eng->Scenes().AllRoots()) Collect(root, camera.visibleLayers, items);
    std::vector<Renderer*> out;
    SortAndFlatten(items, out);
    return out;
}

namespace {

// The enabled cameras of one pass, in drawing order.
std::vector<Camera*> CamerasOfPass(bool overCanvases) {
    auto other = [overCanvases](Camera* c) { return c->overCanvases != overCanvases; };
    // Cameras of equal depth draw in the scene's order: with one camera there is no order to find.
    std::vector<Camera*> cams = Camera::Enabled();
    std::erase_if(cams, other);
    if (cams.size() > 1) {
        cams.clear();
        for (Camera* c : SceneObject::FindAllOfKind<Camera>())
            if (c->IsLiveAndEnabled() && !other(c)) cams.push_back(c);
    }
    // Lower depths draw first, so higher ones paint over them.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

void DrawViews(Graphics& graphics, const std::vector<Camera*>& cams) {
    for (Camera* cam : cams) {
        // In other clear modes the camera draws over what is already there.
        if (cam->clearMode == ClearMode::SolidColor) graphics.Clear(cam->backgroundColor);
        for (Renderer* r : CollectRenderers(*cam)) r->Render(graphics, *cam);
    }
}

}  // namespace

void RenderCameras(Graphics& graphics) {
    std::vector<Camera*> cams = CamerasOfPass(false);
    // With no camera in this pass, nothing else here would clear the view.
    if (cams.empty()) {
        graphics.Clear(Color::FromBytes(0x1e, 0x22, 0x3a));
        return;
    }
    DrawViews(graphics, cams);
}

void RenderCamerasOverCanvases(Graphics& graphics) { DrawViews(graphics, CamerasOfPass(true)); }

// ---------------------------------------------------------------- SpriteView

void SpriteView::Render(Graphics& graphics, const Camera& camera) {
    if (!sprite_) return;
    graphics.DrawSprite(*sprite_, camera.WorldToScreenMatrix() * GetObject()->WorldMatrix(), color_, flipX_,
                        flipY_);
}

// The axis-aligned box around the four transformed corners: a unit square turned by 45 degrees
// gives sides of about 1.41. Without a sprite it is an empty rectangle at the object's position.
Rect SpriteView::Bounds() const {
    if (!sprite_) {
        Vec2 p = GetObject()->Position().xy();
        return {p.x, p.y, 0, 0};
    }
    Rect l = sprite_->LocalBounds();
    Affine m = GetObject()->WorldMatrix();
    Vec2 c[4] = {m.Apply({l.x, l.y}), m.Apply({l.xMax(), l.y}), m.Apply({l.xMax(), l.yMax()}),
                 m.Apply({l.x, l.yMax()})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine

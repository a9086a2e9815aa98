#pragma once
// What the cameras draw: renderers sorted back to front by sorting layer, then sorting order;
// equal keys keep the hierarchy's order (depth first, sibling order). A DrawGroup on an
// object makes its subtree one unit that sorts by the group's key among its neighbours, while
// the renderers inside sort among themselves.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera;
class Graphics;

// The ordered list of sorting layer names; "Default" is always there (first unless placed).
// Renderers on an unknown layer draw with "Default".
class DrawLayers {
public:
    static void SetLayers(std::vector<std::string> namesBackToFront);
    static const std::vector<std::string>& Layers();
    static int IndexOf(const std::string& name);  // the Default layer's index when unknown
    static long long Generation();                // counts SetLayers calls
};

class Renderer : public Component {
public:
    Renderer() : Component(DrawRole::Renderer) {}
    const std::string& DrawLayerName() const { return sortingLayer_; }
    void SetDrawLayerName(std::string name) {
        sortingLayer_ = std::move(name);
        layerGeneration_ = -1;
    }
    int DrawLayerIndex() const;  // DrawLayers::IndexOf(DrawLayerName()), kept until either changes
    int DrawOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // Draws through the camera; called only when the renderer is active and enabled.
    virtual void Render(Graphics& graphics, const Camera& camera) = 0;

private:
    std::string sortingLayer_ = "Default";
    int sortingOrder_ = 0;
    mutable int layerIndex_ = 0;
    mutable long long layerGeneration_ = -1;
};

class DrawGroup : public Component {
public:
    DrawGroup() : Component(DrawRole::Group) {}
    const std::string& DrawLayerName() const { return sortingLayer_; }
    void SetDrawLayerName(std::string name) {
        sortingLayer_ = std::move(name);
        layerGeneration_ = -1;
    }
    int DrawLayerIndex() const;
    int DrawOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

private:
    std::string sortingLayer_ = "Default";
    int sortingOrder_ = 0;
    mutable int layerIndex_ = 0;
    mutable long long layerGeneration_ = -1;
};

// The renderers a camera draws this frame, back to front (tests and the editor read it).
std::vector<Renderer*> CollectRenderers(const Camera& camera);
// Draws the view of every camera but those over the canvases; the Render phase calls it.
void RenderCameras(Graphics& graphics);
// Draws the views of the cameras over the canvases; the window calls it once the Render phase
// is done, before the frame is shown or read back.
void RenderCamerasOverCanvases(Graphics& graphics);

}  // namespace engine

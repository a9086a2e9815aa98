#pragma once
// The UI service of one engine: the event system, the rebuild queue, the canvases, and the three
// frame systems it adds to the engine:
//   FramePhase::Input   the event system reads the pointer (after the window polled the device)
//   FramePhase::Layout  root canvases fit the screen, cross-fades step, layout groups check their
//                       children, then the rebuild queue runs (layout pass, graphic pass)
//   FramePhase::Render  canvases draw after the cameras' sprites: screen-space-camera canvases by
//                       camera depth then sort order, then overlay canvases by sort order;
//                       cameras marked overCanvases draw over them all at the window's end of frame
// It lives on a kept scene object "UISystem" made at the first use of the toolkit (the first
// canvas), and goes with the engine. The window should be opened first; when one opens later
// the UI's systems move behind the window's so the UI keeps drawing on top.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/Layout.h"

namespace engine {
class Graphics;
}

namespace engine::ui {

class Canvas;
class Visual;
class LayoutGroup;

class UiSystem : public Component {
public:
    // The UI system of the current engine, made on first use (none without an engine).
    static UiSystem* Get();
    // The existing one, without making it.
    static UiSystem* Find();

    InputRouter& Events() { return events_; }
    CanvasRebuildQueue& Registry() { return registry_; }

    // Canvases that are enabled on active objects, in creation order.
    std::vector<Canvas*> Canvases() const;
    // Canvas layers in drawing order (first drawn first): roots and override-sorting canvases.
    std::vector<Canvas*> CanvasLayers() const;
    int NextCanvasSerial() { return ++canvasSerial_; }

    // The layout phase's work, now: root canvases fitted, fades stepped, the rebuild queue run.
    void RefreshCanvases();
    // Draws every canvas layer (the Render phase).
    void DrawCanvases(Graphics& graphics);
    // Draws one canvas layer: its tree without the nested layers; `visibility` updates the
    // graphics' visible flags and hooks.
    void DrawLayer(Canvas* layer, Graphics& graphics, bool visibility = true);
    // Graphics of one layer in draw order with their group alpha (what raycasts and draws walk).
    struct LayerVisual {
        Visual* graphic;
        float alpha;
        std::optional<Rect> clip;
        bool catchesPointer;
    };
    void CollectLayer(Canvas* layer, std::vector<LayerVisual>& out) const;

    // --- bookkeeping used by the toolkit's components
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void AddFading(Visual* g);
    void AddLayoutGroup(LayoutGroup* g);

    void OnCreate() override;
    void OnTeardown() override;

private:
    void RegisterSystems();
    void UnregisterSystems();
    void InputPhase();
    void LayoutPhase();
    void RenderPhase();

    InputRouter events_;
    CanvasRebuildQueue registry_;
    std::vector<Handle<Canvas>> canvases_;
    std::vector<Handle<Visual>> fading_;
    std::vector<Handle<LayoutGroup>> groups_;
    int canvasSerial_ = 0;
    int inputId_ = 0, layoutId_ = 0, renderId_ = 0;
    const void* windowSeen_ = nullptr;
};

}  // namespace engine::ui

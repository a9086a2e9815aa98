#pragma once
// Builders of the standard elements, wired the usual way (what a UI editor's "create" menu makes).
// Sprites are optional: without one an element draws a plain colour.
#include <string>

#include "engine/media/Sprite.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

class Image;
class Text;
class Button;
class Toggle;
class Slider;
class Scrollbar;
class ScrollView;

struct ControlSprites {
    SpritePtr button{};      // sliced
    SpritePtr background{};  // sliced; toggle box, slider track, scrollbar track
    SpritePtr checkmark{};
    SpritePtr knob{};
};

class StandardControls {
public:
    // A root canvas with a 640 x 1136 reference scaler and a raycaster.
    static Canvas* CreateCanvas(std::string name, CanvasMode mode = CanvasMode::Overlay, int drawOrder = 0,
                                Camera* camera = nullptr);
    static Image* CreateImage(std::string name, SceneObject* parent, SpritePtr sprite = nullptr,
                              Color color = Color::White());
    static Text* CreateText(std::string name, SceneObject* parent, std::string text, float fontSize = 30,
                            Color color = Color::White());
    // Button "name" with an image and a child "Text".
    static Button* CreateButton(std::string name, SceneObject* parent, std::string label,
                                const ControlSprites& s = {});
    // Toggle with "Background" / "Checkmark" and a "Label".
    static Toggle* CreateToggle(std::string name, SceneObject* parent, std::string label,
                                const ControlSprites& s = {});
    // Slider with "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
    static Slider* CreateSlider(std::string name, SceneObject* parent, const ControlSprites& s = {});
    static Scrollbar* CreateScrollbar(std::string name, SceneObject* parent, bool vertical,
                                      const ControlSprites& s = {});
    // "name" with "Viewport" (RectClip) and "Viewport/Content"; a vertical scroll view's content
    // is anchored to the top, full width, with a vertical layout group sized by a fitter.
    static ScrollView* CreateScrollView(std::string name, SceneObject* parent, bool vertical = true,
                                        const ControlSprites& s = {});
};

}  // namespace engine::ui

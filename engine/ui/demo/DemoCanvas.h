#pragma once
// The demonstration canvas: a panel with Chinese texts, buttons, a toggle, a slider, a vertical
// list in a scroll view and a grid. Tests take its screenshot; the benchmark times it.
#include "engine/ui/Canvas.h"

namespace engine::ui::demo {

// Registers the demo's sprites and builds the canvas with `rows` list rows.
Canvas* BuildDemoCanvas(int rows = 20);

}  // namespace engine::ui::demo

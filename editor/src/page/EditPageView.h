#pragma once
// Builds the edit page's scene: camera, board and minimap in the world, the tool panels on a
// screen canvas (top bar of actions, palette, level fields, statistics, status line).
namespace engine {
class SceneObject;
}

namespace Quill {

class EditPage;

// The page object is made under `parent` (the page manager) and named "EditPage".
EditPage* BuildEditPage(engine::SceneObject* parent);

}  // namespace Quill

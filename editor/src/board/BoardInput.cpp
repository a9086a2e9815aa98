// The pointer and the keys over the board: painting, row focus, scrolling.
#include <algorithm>
#include <cmath>

#include "BoardLayout.h"
#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/Input.h"

namespace Quill {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using namespace layout;

// ---- pointer and keys ----

EditTile* EditorManager::CellUnderPointer() const {
    // Turns the pointer's place into fractional column and row by undoing the cell spacing. With
    // the default gaps, local.x = -7.12 gives (-7.12 + 1.7 + 6.4) / 0.49 = 2, so column 2.
    engine::InputSystem* input = engine::Input::Current();
    engine::Camera* cam = cam_.Get();
    SceneObject* parent = tiles.Get();
    if (!input || !cam || !parent || tileList.empty()) return nullptr;
    const Vec2 m = input->MousePosition();
    const Vec3 w = cam->WorldFromScreen({m.x, m.y, 0});
    const Vec2 local = parent->WorldToLocal({w.x, w.y});
    const float cx = (local.x + widthGap + kCellsLeft) / widthDis;
    const float cy = local.y / kRowPitch;
    const int c = static_cast<int>(std::lround(cx)), r = static_cast<int>(std::lround(cy));
    // Leaves a dead strip between neighbours, a tenth of a step wide: 2.47 rounds to column 2 but
    // lies 0.47 from its centre, so no cell is hit.
    if (std::fabs(cx - static_cast<float>(c)) > 0.45f || std::fabs(cy - static_cast<float>(r)) > 0.45f)
        return nullptr;
    return TileAt(c, r);
}

void EditorManager::HandleKeys() {
    engine::InputSystem* input = engine::Input::Current();
    if (!input) return;
    const float wheel = input->WheelDelta().y;
    // Only the wheel's sign counts; the speed is 10 units per second, about 0.17 in a frame of
    // 1/60 s. Wheel up lowers the board, which brings higher rows into view.
    if (SceneObject* t = tiles.Get(); t && wheel != 0)
        t->SetLocalPosition(t->LocalPosition() +
                            Vec3{0, (wheel > 0 ? -10.0f : 10.0f) * engine::Time::deltaTime(), 0});
    if (lineList.empty() || !input->KeyReleased(engine::KeyId::Tab)) return;
    // The index is static and can outlive a taller board, so it is clamped before the step as well
    // as after: 20 on a board of 12 rows becomes 11, and Shift+Tab then goes to 10.
    const int before = std::clamp(lineIndex, 0, static_cast<int>(lineList.size()) - 1);
    const bool down = input->GetKey(engine::KeyId::LeftShift);
    lineIndex = std::clamp(before + (down ? -1 : 1), 0, static_cast<int>(lineList.size()) - 1);
    if (LineTile* l = LineAt(lineIndex); l && l->field()) l->field()->Focus();
}

void EditorManager::Update() {
    HandleKeys();
    engine::InputSystem* input = engine::Input::Current();
    if (!input || input->PointerClaimedByUi()) {
        // Dropping the hold here makes the next press on the board act at once instead of
        // continuing an old repeat. The wheel and Tab were already handled above, so they work
        // over the UI too.
        if (EditTile* held = held_.Get()) held->ReleaseHold();
        held_ = {};
        return;
    }
    // A click on a row handle focuses its life field.
    if (input->MouseReleased(engine::MouseButton::Left) && cam_ && tiles) {
        const Vec2 m = input->MousePosition();
        const Vec3 w = cam_->WorldFromScreen({m.x, m.y, 0});
        const Vec2 local = tiles->WorldToLocal({w.x, w.y});
        for (auto& h : lineList) {
            LineTile* l = h.Get();
            if (!l) continue;
            const Vec3 p = l->GetObject()->LocalPosition();
            if (std::fabs(local.x - p.x) < 0.3f && std::fabs(local.y - p.y) < 0.2f) {
                // Tab then steps on from the clicked row.
                lineIndex = l->index;
                if (l->field()) l->field()->Focus();
            }
        }
    }
    EditTile* cell = CellUnderPointer();
    // A hold belongs to one cell: passing on to the next one presses that one afresh.
    if (EditTile* held = held_.Get(); held && held != cell) held->ReleaseHold();
    held_ = engine::Handle<EditTile>(cell);
    if (!cell) return;
    // Read before the focus may be cleared below, so a key released in that same frame still
    // counts as typing and does not change the cell.
    const bool typing = EditorField::Focused() != nullptr;
    CellInput in;
    in.left = input->MouseHeld(engine::MouseButton::Left);
    in.middle = input->MouseHeld(engine::MouseButton::Middle);
    in.right = input->MouseHeld(engine::MouseButton::Right);
    // "[" and "]" are not on every keyboard map of the engine: "," and "." stand beside them.
    in.moveLess = !typing && input->KeyReleased(engine::KeyId::Comma);
    in.moveMore = !typing && input->KeyReleased(engine::KeyId::Period);
    in.rotLess = !typing && input->KeyReleased(engine::KeyId::Q);
    in.rotMore = !typing && input->KeyReleased(engine::KeyId::W);
    // Painting or erasing ends any other field's editing, but a click on the cell whose own life
    // field is open must not close it.
    if ((in.left || in.right) && EditorField::Focused() && !cell->IsLifeFieldOpen())
        EditorField::ClearFocus();
    // Type and life are compared around the input, so a changed move range or rotation alone does
    // not raise onEdited.
    const int before = cell->tileData.type;
    const int life = cell->tileData.life;
    cell->HandleInput(in, paintType ? paintType() : 0);
    if (onEdited && (before != cell->tileData.type || life != cell->tileData.life)) onEdited();
}

}  // namespace Quill

/*
 * Keeps the edited board as two parallel lists, one of cells in row order and one of row handles,
 * and builds, grows, cuts and widens them. A cell's place follows from its index: row times width
 * plus column, with row 0 at the bottom, so the width must match the list whenever an index is
 * turned into a place. The building methods create cells, place them, fill them, lock the
 * footprints of large tiles, and then link the row handles. A completed change to the board's
 * shape ends by rebuilding the minimap.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "../HandleOf.h"
#include "BoardLayout.h"
#include "CellLook.h"
#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "data/LevelBounds.h"
#include "data/TileType.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"

namespace Quill {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using TT = Data::TileType;

// Static, so it is shared by all boards; it goes back to 0 with RemoveBoard and is clamped after
// rows are cut.
int EditorManager::lineIndex = 0;
namespace {

using namespace layout;

// Offsets from the lower left cell of a two by two tile to the three cells it covers besides its
// own.
const Vec2 kTxtFootprint[] = {{0, 1}, {1, 1}, {1, 0}};
// The same for a three by three tile: eight covered cells, the tile's own cell {0, 0} left out.
const Vec2 kAllBombFootprint[] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};

engine::SpriteView* Picture(SceneObject* parent, const char* name, const char* sprite, int order,
                            Vec3 scale = {1, 1, 1}) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLocalScale(scale);
    auto* r = o->Attach<engine::SpriteView>();
    r->SetSprite(std::string_view(sprite));
    r->SetSortingOrder(order);
    return r;
}

engine::WorldText* Label(SceneObject* parent, const char* name, float size, int order) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* t = o->Attach<engine::WorldText>();
    t->SetFontSize(size);
    t->SetSortingOrder(order);
    return t;
}

}  // namespace
// ---- lookups ----

EditTile* EditorManager::TileAt(int column, int row) const {
    // The column needs its own check: on a board nine wide, column 9 of row 0 would otherwise give
    // index 9, the first cell of row 1. The list size is checked as well, because the height is
    // set before the cells are appended.
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return nullptr;
    const std::size_t i = static_cast<std::size_t>(row * width_ + column);
    return i < tileList.size() ? tileList[i].Get() : nullptr;
}

LineTile* EditorManager::LineAt(int row) const {
    if (row < 0 || row >= static_cast<int>(lineList.size())) return nullptr;
    return lineList[static_cast<std::size_t>(row)].Get();
}

std::vector<Data::TileData> EditorManager::TileDatas() const {
    std::vector<Data::TileData> out;
    out.reserve(tileList.size());
    for (auto& h : tileList)
        if (EditTile* c = h.Get()) out.push_back(c->tileData);
    return out;
}

// Passing null leaves no cell out, so the call then tells whether the board holds a key at all.
bool EditorManager::HasKeyOtherThan(const EditTile* except) const {
    for (auto& h : tileList)
        if (EditTile* c = h.Get(); c && c != except && c->tileData.type == static_cast<int>(TT::KEY))
            return true;
    return false;
}

// Cells past the end of the list are left out, while an empty handle comes back as a null entry,
// so users of the result must check each pointer.
std::vector<EditTile*> EditorManager::RowCells(int row) const {
    std::vector<EditTile*> cells;
    for (int c = 0; c < width_; ++c) {
        const std::size_t i = static_cast<std::size_t>(row * width_ + c);
        if (i < tileList.size()) cells.push_back(tileList[i].Get());
    }
    return cells;
}

// ---- making cells and handles ----

EditTile* EditorManager::CreateEditTile() {
    // The new cell is not yet in the list and has no column, row or tile data; the caller must add
    // it, place it and call Init. The sorting orders stack its parts: frame 1, picture 2, move
    // marker 3, life text 4, turn icon 5, and the input field with its text on top at 6 and 7.
    SceneObject* o = SceneObject::Create("cell", tiles.Get() ? tiles.Get() : GetObject());
    o->SetLocalScale({kCellScale, kCellScale, 1});
    auto* cell = o->Attach<EditTile>();
    cell->SetBoard(this);
    cell->frameRenderer = HandleOf(Picture(o, "frame", "obj_brick_white", 1, {1.12f, 1.2f, 1}));
    cell->spriteRenderer = HandleOf(Picture(o, "picture", "obj_brick_1", 2));
    cell->textLife = HandleOf(Label(o, "life", 20, 4));
    auto* line = Picture(o, "move", "obj_brick_white", 3);
    line->SetColor({1.0f, 0.85f, 0.25f, 1});
    cell->lineRenderer = HandleOf(line->GetObject());
    auto* rot = Picture(o, "rot", "icon_undo", 5, {0.35f, 0.35f, 1});
    rot->GetObject()->SetLocalPosition({0.22f, 0.17f, 0});
    cell->rotSprite = HandleOf(rot);
    SceneObject* fieldObject = SceneObject::Create("lifeField", o);
    fieldObject->SetLocalScale({1.3f, 1.3f, 1});
    auto* fieldBack = Picture(fieldObject, "back", "obj_brick_white", 6, {0.9f, 0.7f, 1});
    fieldBack->SetColor({0.95f, 0.95f, 0.75f, 1});
    auto* field = fieldObject->Attach<EditorField>();
    auto* fieldText = Label(fieldObject, "text", 22, 7);
    fieldText->SetColor({0.1f, 0.1f, 0.1f, 1});
    field->worldText = HandleOf(fieldText);
    // The callbacks hold a handle instead of a raw pointer, so one that fires after the cell is
    // destroyed finds null and does nothing.
    field->onValueChanged = [h = engine::Handle<EditTile>(cell)](const std::string& t) {
        if (EditTile* c = h.Get()) c->OnValueCanged(t);
    };
    field->onEndEdit = [h = engine::Handle<EditTile>(cell)](const std::string&) {
        if (EditTile* c = h.Get()) c->OnEndEvent();
    };
    cell->inputField = HandleOf(field);
    // The field starts switched off, otherwise its backing would cover the picture of each new
    // cell.
    fieldObject->SetLive(false);
    return cell;
}

// Unlike a cell, a row has its field on its own object and switched on from the start. Only the
// end of an edit is wired, so half-typed numbers never reach the cells.
LineTile* EditorManager::CreateLineTile() {
    SceneObject* o = SceneObject::Create("row", tiles.Get() ? tiles.Get() : GetObject());
    o->SetLocalScale({kLineScale, kLineScale, 1});
    auto* line = o->Attach<LineTile>();
    auto* back = Picture(o, "back", "obj_brick_white", 1, {0.85f, 0.62f, 1});
    back->SetColor({0.22f, 0.25f, 0.31f, 1});
    auto* field = o->Attach<EditorField>();
    field->worldText = HandleOf(Label(o, "life", 16, 2));
    field->onEndEdit = [h = engine::Handle<LineTile>(line)](const std::string& t) {
        if (LineTile* l = h.Get()) l->OnEndEdit(t);
    };
    line->inputField = HandleOf(field);
    return line;
}

// Splits the index by the current width: on a board nine wide, index 20 is column 2 of row 2. The
// width must therefore already be the one the list is laid out for. Scale and angles are reset
// too, so a cell can be placed again at any time.
void EditorManager::PlaceCell(EditTile* cell, int index, bool merged) {
    const int c = index % width_, r = index / width_;
    cell->SetPosition(c, r);
    const float left = merged ? widthGap : widthGap + kCellsLeft;
    cell->GetObject()->SetLocalPosition(
        {widthDis * static_cast<float>(c) - left, static_cast<float>(r) * kRowPitch, 0});
    cell->GetObject()->SetLocalScale({kCellScale, kCellScale, 1});
    cell->GetObject()->SetLocalAngles({0, 0, 0});
}

void EditorManager::PlaceLine(LineTile* line, int row, bool merged) {
    line->GetObject()->SetLocalPosition({merged ? -2.4f : kLineX, static_cast<float>(row) * kRowPitch, 0});
    line->GetObject()->SetLocalScale({kLineScale, kLineScale, 1});
    line->GetObject()->SetLocalAngles({0, 0, 0});
    line->GetObject()->SetName("row/" + std::to_string(row));
}

// Brings places, names and links back in step after indexes have shifted. It uses the Init without
// a life value, because the other one writes its life into the cells of the row and would wipe out
// lives set one by one. The handle then shows the life of the row's first cell.
void EditorManager::Relink() {
    for (std::size_t i = 0; i < tileList.size(); ++i)
        if (EditTile* c = tileList[i].Get()) PlaceCell(c, static_cast<int>(i));
    for (std::size_t r = 0; r < lineList.size(); ++r)
        if (LineTile* l = lineList[r].Get()) {
            PlaceLine(l, static_cast<int>(r));
            l->Init(cam_.Get(), static_cast<int>(r), RowCells(static_cast<int>(r)));
            if (EditTile* first = TileAt(0, static_cast<int>(r))) l->SetLife(first->tileData.life);
        }
}

// Erasing moves each later cell down by one index, so loops that call this must take cells from
// the front at 0 or walk backwards.
void EditorManager::DestroyCell(std::size_t i) {
    if (EditTile* c = tileList[i].Get()) SceneObject::DestroyNow(c->GetObject());
    tileList.erase(tileList.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---- building ----

int EditorManager::FitWidth(int width) { return std::clamp(width, 1, Data::LevelBounds::kMaxWidth); }

// The height is limited both by the row limit and by how many full rows the tile limit allows at
// this width. It is taken as a long long so that callers can add two heights without overflow. A
// negative height becomes 0, which is a valid board without rows.
int EditorManager::FitHeight(int width, long long height) {
    const long long most = std::min<long long>(
        Data::LevelBounds::kMaxHeight,
        static_cast<long long>(Data::LevelBounds::kMaxTiles) / std::max(FitWidth(width), 1));
    return static_cast<int>(std::clamp<long long>(height, 0, most));
}

// Focus is dropped first, while the field that may hold it still exists. The width is left as it
// was; callers that build a new board set it next.
void EditorManager::RemoveBoard() {
    EditorField::ClearFocus();
    for (auto& h : tileList)
        if (EditTile* c = h.Get()) SceneObject::DestroyNow(c->GetObject());
    for (auto& h : lineList)
        if (LineTile* l = h.Get()) SceneObject::DestroyNow(l->GetObject());
    tileList.clear();
    lineList.clear();
    height_ = 0;
    lineIndex = 0;
    EditTile::hasKeyBlock = false;
}

void EditorManager::MakeBoard(engine::Camera* camera, int width, int height) {
    cam_ = HandleOf(camera);
    GetObject()->SetLocalScale({1, 1, 1});
    RemoveBoard();
    width_ = FitWidth(width);
    height_ = FitHeight(width_, height);
    // All cells must exist before the row handles are made, since RowCells collects them from the
    // list.
    for (int i = 0; i < width_ * height_; ++i) {
        EditTile* cell = CreateEditTile();
        tileList.emplace_back(cell);
        PlaceCell(cell, i);
        cell->Init(camera, static_cast<int>(TT::NONE), kCellNewLife, 0, 0);
    }
    UpdateTileInfo();
    for (int r = 0; r < height_; ++r) {
        LineTile* line = CreateLineTile();
        lineList.emplace_back(line);
        PlaceLine(line, r);
        // This Init also writes the starting life into the row's cells.
        line->Init(camera, r, kCellNewLife, RowCells(r));
    }
    UpdateMiniMap();
}

void EditorManager::MakeBoard(engine::Camera* camera, int width, int height,
                              const std::vector<Data::TileData>& data) {
    cam_ = HandleOf(camera);
    GetObject()->SetLocalScale({1, 1, 1});
    RemoveBoard();
    // The height depends on the fitted width, so the width has to be settled first.
    width_ = FitWidth(width);
    height_ = FitHeight(width_, height);
    // A short tile list would leave the board half-built: the missing cells come empty.
    for (int i = 0; i < width_ * height_; ++i) {
        EditTile* cell = CreateEditTile();
        tileList.emplace_back(cell);
        PlaceCell(cell, i);
        const std::size_t k = static_cast<std::size_t>(i);
        const Data::TileData t =
            k < data.size() ? data[k] : Data::TileData(static_cast<int>(TT::NONE), kCellNewLife, 0, 0);
        cell->Init(camera, t.type, t.life, t.moveRange, t.rotDir);
    }
    // Locking waits until all cells are filled, because a footprint reaches cells with higher
    // indexes than its own tile.
    UpdateTileInfo();
    for (int r = 0; r < height_; ++r) {
        LineTile* line = CreateLineTile();
        lineList.emplace_back(line);
        PlaceLine(line, r);
        // The Init without a life keeps the loaded lives, which may differ within a row; the
        // handle only shows the first one.
        line->Init(camera, r, RowCells(r));
        if (EditTile* first = TileAt(0, r)) line->SetLife(first->tileData.life);
    }
    UpdateMiniMap();
}

void EditorManager::MultiMakeBoard(engine::Camera* camera, int height,
                                   const std::vector<Data::TileData>& data) {
    cam_ = HandleOf(camera);
    // A merge stacks nine-wide levels; a board of another width is first made nine wide.
    if (width_ != 9 && !tileList.empty()) ChangeBoard(camera, 9, height_);
    width_ = 9;
    GetObject()->SetLocalScale({1, 1, 1});
    // Both counts are read after the possible change of width, which can also cut rows to stay
    // within the tile limit.
    const int c0 = static_cast<int>(tileList.size());
    const int h0 = height_;
    // Only the rows that still fit are added. If 60 rows were the limit, a board of 40 merged with
    // 30 more would give h = 20, and the upper 10 rows of the added level would be dropped.
    const int h = FitHeight(9, static_cast<long long>(h0) + height) - h0;
    if (h <= 0) return;
    height_ = h0 + h;
    for (int i = 0; i < 9 * h; ++i) {
        EditTile* cell = CreateEditTile();
        tileList.emplace_back(cell);
        // Places go on from the old cells, while the added level's data is read from its own index
        // 0.
        PlaceCell(cell, c0 + i);
        const std::size_t k = static_cast<std::size_t>(i);
        const Data::TileData t =
            k < data.size() ? data[k] : Data::TileData(static_cast<int>(TT::NONE), kCellNewLife, 0, 0);
        cell->Init(camera, t.type, t.life, t.moveRange, t.rotDir);
    }
    UpdateTileInfo();
    for (int r = 0; r < h; ++r) {
        LineTile* line = CreateLineTile();
        lineList.emplace_back(line);
        PlaceLine(line, h0 + r);
        line->Init(camera, h0 + r, RowCells(h0 + r));
        if (EditTile* first = TileAt(0, h0 + r)) line->SetLife(first->tileData.life);
    }
    UpdateMiniMap();
}

void EditorManager::AddUnderLine(engine::Camera* camera, int width, int rows) {
    cam_ = HandleOf(camera);
    // The width passed in counts only for an empty board; otherwise the new rows take the width
    // the board already has.
    if (tileList.empty()) width_ = FitWidth(width);
    rows = FitHeight(width_, static_cast<long long>(height_) + rows) - height_;
    if (rows <= 0) return;
    std::vector<engine::Handle<EditTile>> cells;
    for (int i = 0; i < width_ * rows; ++i) cells.emplace_back(CreateEditTile());
    // Inserting at the front pushes the old cells up: with nine columns and two new rows, the cell
    // at index 0 moves to 18, which is column 0 of row 2.
    tileList.insert(tileList.begin(), cells.begin(), cells.end());
    std::vector<engine::Handle<LineTile>> lines;
    for (int r = 0; r < rows; ++r) lines.emplace_back(CreateLineTile());
    lineList.insert(lineList.begin(), lines.begin(), lines.end());
    height_ += rows;
    // Every cell gets its new column and row before the locking below, which works from those
    // values.
    for (std::size_t i = 0; i < tileList.size(); ++i) PlaceCell(tileList[i].Get(), static_cast<int>(i));
    for (auto& h : cells) h->Init(camera, static_cast<int>(TT::NONE), kCellNewLife, 0, 0);
    UpdateTileInfo();
    Relink();
    UpdateMiniMap();
}

// Takes rows from the bottom. A count above the height removes the whole board, and zero or less
// does nothing.
void EditorManager::RemoveUnderLine(int, int rows) {
    rows = std::min(rows, height_);
    if (rows <= 0) return;
    // This must be looked up before the cells are destroyed; the shared key flag is worked out
    // again only if a key was among them.
    const bool keyGoes = [&] {
        for (int i = 0; i < width_ * rows && i < static_cast<int>(tileList.size()); ++i)
            if (tileList[static_cast<std::size_t>(i)]->tileData.type == static_cast<int>(TT::KEY))
                return true;
        return false;
    }();
    // Always index 0, as each erase moves the next cell to the front.
    for (int i = 0; i < width_ * rows && !tileList.empty(); ++i) DestroyCell(0);
    for (int r = 0; r < rows && !lineList.empty(); ++r) {
        if (LineTile* l = lineList.front().Get()) SceneObject::DestroyNow(l->GetObject());
        lineList.erase(lineList.begin());
    }
    height_ -= rows;
    if (keyGoes) EditTile::hasKeyBlock = HasKeyOtherThan(nullptr);
    // The inner max keeps the clamp's range valid when no rows are left.
    lineIndex = std::clamp(lineIndex, 0, std::max(height_ - 1, 0));
    Relink();
    UpdateMiniMap();
}

// Works in two steps, first the height at the old width, then the width. Until the second step the
// width member keeps its old value, so placing cells and collecting rows still agree with the
// list.
void EditorManager::ChangeBoard(engine::Camera* camera, int W, int H) {
    cam_ = HandleOf(camera);
    W = FitWidth(W);
    H = FitHeight(W, H);
    const int w0 = width_, h0 = height_;
    if (H < h0) {
        // Rows go from the top, which is the end of the list: from ten rows to eight at nine
        // columns, indexes 89 down to 72 are destroyed, and the remaining cells keep their places.
        for (int i = 0; i < (h0 - H) * w0 && !tileList.empty(); ++i) DestroyCell(tileList.size() - 1);
        for (int r = 0; r < h0 - H && !lineList.empty(); ++r) {
            if (LineTile* l = lineList.back().Get()) SceneObject::DestroyNow(l->GetObject());
            lineList.pop_back();
        }
        height_ = H;
    } else if (H > h0) {
        height_ = H;
        // Cells added by resizing are normal blocks, not the empty tiles that a new board gets.
        for (int i = h0 * w0; i < H * w0; ++i) {
            EditTile* cell = CreateEditTile();
            tileList.emplace_back(cell);
            PlaceCell(cell, i);
            cell->Init(camera, static_cast<int>(TT::NORMAL), kCellNewLife, 0, 0);
        }
        UpdateTileInfo();
        for (int r = h0; r < H; ++r) {
            LineTile* line = CreateLineTile();
            lineList.emplace_back(line);
            PlaceLine(line, r);
            line->Init(camera, r, kCellNewLife, RowCells(r));
        }
    }
    if (W < w0) {
        // Walks backwards so that an erase does not shift indexes still to be tested. From nine
        // columns to six, index 17 is column 8 and goes, while index 14 is column 5 and stays.
        for (std::size_t i = tileList.size(); i-- > 0;)
            if (static_cast<int>(i) % w0 >= W) DestroyCell(i);
    } else if (W > w0) {
        // The list is woven anew row by row, as each row needs its extra cells at its own end:
        // from six columns to nine, the first cell of row 1 moves from index 6 to 9. New cells are
        // remembered and filled only once the list and width are final.
        std::vector<engine::Handle<EditTile>> rebuilt;
        std::vector<EditTile*> fresh;
        for (int r = 0; r < height_; ++r)
            for (int c = 0; c < W; ++c) {
                if (c < w0) {
                    rebuilt.push_back(tileList[static_cast<std::size_t>(r * w0 + c)]);
                } else {
                    EditTile* cell = CreateEditTile();
                    rebuilt.emplace_back(cell);
                    fresh.push_back(cell);
                }
            }
        tileList = std::move(rebuilt);
        width_ = W;
        for (EditTile* cell : fresh) {
            const auto it =
                std::find_if(tileList.begin(), tileList.end(), [&](auto& h) { return h.Get() == cell; });
            PlaceCell(cell, static_cast<int>(it - tileList.begin()));
            cell->Init(camera, static_cast<int>(TT::NORMAL), kCellNewLife, 0, 0);
        }
    }
    const bool widthChanged = W != w0;
    width_ = W;
    height_ = H;
    // A change of height alone has already placed and linked its new rows, and the old ones kept
    // their indexes.
    if (widthChanged) Relink();
    // Cutting rows or columns may have removed the key, so the flag is read from what is left.
    EditTile::hasKeyBlock = HasKeyOtherThan(nullptr);
    lineIndex = std::clamp(lineIndex, 0, std::max(height_ - 1, 0));
    UpdateMiniMap();
}

// Goes through the row handles, so the tile types they skip keep their life here too.
void EditorManager::ChangeAllLife(int value) {
    for (auto& h : lineList)
        if (LineTile* l = h.Get()) l->ChangeLife(value);
}

void EditorManager::MoveTilesUp() {
    // Moves the parent of the cells and row handles, so the board shifts as one and no cell's
    // column or row changes.
    if (SceneObject* t = tiles.Get()) t->SetLocalPosition(t->LocalPosition() + Vec3{0, heightGap, 0});
}

void EditorManager::MoveTilesDown() {
    if (SceneObject* t = tiles.Get()) t->SetLocalPosition(t->LocalPosition() - Vec3{0, heightGap, 0});
}

// ---- footprints ----

void EditorManager::Lock(bool isLock, int x, int y, const Vec2* offsets, int count) {
    // Parts beyond the right or top edge are skipped: a three by three tile at column 7 of a
    // nine-wide board locks five cells, not eight, when there is height enough.
    for (int k = 0; k < count; ++k) {
        const int cx = x + static_cast<int>(offsets[k].x), cy = y + static_cast<int>(offsets[k].y);
        if (cx >= width_ || cy >= height_) continue;
        if (EditTile* c = TileAt(cx, cy)) c->SetLock(isLock);
    }
}

// The count must match the length of the footprint array; Lock has no other way to know where it
// ends.
void EditorManager::SetTxTTileLock(bool isLock, int x, int y) { Lock(isLock, x, y, kTxtFootprint, 3); }

void EditorManager::SetAllBombTileLock(bool isLock, int x, int y) {
    Lock(isLock, x, y, kAllBombFootprint, 8);
}

// A locked cell lies under another tile's footprint, so it does not spread one of its own. Cells
// are visited in index order, so of two overlapping tiles the one with the lower index wins. Locks
// are only set here, not cleared.
void EditorManager::UpdateTileInfo() {
    for (std::size_t i = 0; i < tileList.size(); ++i) {
        EditTile* c = tileList[i].Get();
        if (!c || c->isLock) continue;
        if (c->tileData.type == static_cast<int>(TT::TXT))
            SetTxTTileLock(true, c->x, c->y);
        else if (c->tileData.type == static_cast<int>(TT::ALLBOMB))
            SetAllBombTileLock(true, c->x, c->y);
    }
}

}  // namespace Quill

#pragma once
// The editor board: one EditTile per board position (the TileData that will be saved) and one
// LineTile per row (the row's life), under the parent `tiles`; beside them the minimap, the same
// board built from the play field's pooled blocks.
//
// The authoring rules live in EditTile::ChangeType, in this order:
//   1. CHAIN and FIXED stand only in rows 0 to 8;  2. at most one KEY on the board;
//   3. a TXT cell locks its 2 x 2 footprint (up and right), 4. an ALLBOMB cell its 3 x 3 one;
//   5. the new type and its picture;  6. FCO and FCC show blue;
//   7. life: ball-add cells 1, 2, 3; a new type takes the row's life; the same type keeps its life.
// A locked cell is NONE and ignores the pointer until its footprint goes.
//
// Main thread only; the pointer and the keys are read in the board's Update.
#include <functional>
#include <string>
#include <vector>

#include "data/Contracts.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class Camera;
class SceneObject;
class SpriteView;
class WorldText;
}  // namespace engine
class CBlock;

namespace Quill {

class EditorManager;
class EditorField;

// What the pointer and the keys do to the cell under the pointer this frame.
struct CellInput {
    bool left = false, middle = false, right = false;  // buttons held
    bool moveLess = false, moveMore = false;           // move range keys released ("[" / "]")
    bool rotLess = false, rotMore = false;             // rotation keys released ("q" / "w")
};

class EditTile : public engine::Component {
public:
    // --- scene links (made by EditorManager::CreateEditTile; any may be missing in tests)
    engine::Handle<engine::SpriteView> spriteRenderer;
    engine::Handle<engine::SpriteView> frameRenderer;  // the cell's frame: red, white, grey, blue
    engine::Handle<engine::WorldText> textLife;
    engine::Handle<engine::SceneObject> lineRenderer;  // the move-range line
    engine::Handle<engine::SpriteView> rotSprite;
    engine::Handle<EditorField> inputField;  // the life field, hidden until opened

    Data::TileData tileData;
    int baseLife = 0;
    int mulCount = 1;
    bool isRemove = false;
    bool isLock = false;
    bool isRefused = false;  // set up from data that the rules refuse (the data keeps its type)
    int x = 0, y = 0;
    float deltaTime = 0.2f;
    // Seconds the left button has been held over this cell; below 0 while it is not. A press acts
    // at once; a hold repeats the action only after kRepeatAfter, then every kRepeatEvery.
    float holdTime = -1;
    static constexpr float kRepeatAfter = 0.4f, kRepeatEvery = 0.1f;
    // Why the last type change was refused (empty after an accepted one).
    std::string refusal;

    // True while a cell of the board is KEY (rule 2).
    static bool hasKeyBlock;

    void SetBoard(EditorManager* board);
    EditorManager* Board() const { return board_.Get(); }

    void SetPosition(int column, int row);
    void Init(engine::Camera* camera, int type, int life, int moveRange, int rotDir);
    // Applies a type under the authoring rules; false when refused.
    bool ChangeType(int type);
    void ChangeLife(int life);
    void SetLock(bool lock);
    void UpdateMoveRender();
    void UpdateRot();
    void OnValueCanged(const std::string& text);
    void OnEndEvent();
    bool IsLifeFieldOpen() const;

    // One frame of the pointer over this cell (after deltaTime grew).
    void HandleInput(const CellInput& in, int paintType);
    // The pointer left the cell or let go of the button: the next press acts at once.
    void ReleaseHold() { holdTime = -1; }
    void Update() override;  // deltaTime grows up to 0.2

private:
    void Refresh();  // picture, frame colour and life text from the data and the marks
    engine::Handle<EditorManager> board_;
};

class LineTile : public engine::Component {
public:
    engine::Handle<EditorField> inputField;
    int index = 0;
    std::vector<engine::Handle<EditTile>> editTiles;

    int Life() const { return life_; }
    EditorField* field() const { return inputField.Get(); }

    void Init(engine::Camera* camera, int row, int life, std::vector<EditTile*> cells);
    void Init(engine::Camera* camera, int row, std::vector<EditTile*> cells);
    void SetLife(int value);
    void ChangeLife(int value);
    void ChangeLinkTiles(int value);
    void OnEndEdit(const std::string& text);
    void OnChanged(const std::string&) {}

private:
    void ShowLife();
    int life_ = 10;
};

class EditorManager : public engine::Component {
public:
    // --- scene links
    engine::Handle<engine::SceneObject> tiles;    // parent of cells and row handles
    engine::Handle<engine::SceneObject> minimap;  // parent of the minimap blocks

    std::vector<engine::Handle<EditTile>> tileList;  // row by row from the bottom, each from the left
    std::vector<engine::Handle<LineTile>> lineList;  // bottom row first
    std::vector<engine::Handle<CBlock>> blockList;   // minimap blocks in cell order

    float widthDis = 0.49f;
    float widthGap = 1.7f;
    float heightGap = 0.43f;
    // The minimap's own left offset (the cells' 6.4 further left is their place on the page).
    static int lineIndex;
    // The view size the minimap's blocks are made for; 0: the camera's.
    float blockViewSize = 0;

    int Width() const { return width_; }
    int Height() const { return height_; }
    engine::Camera* Camera() const { return cam_.Get(); }
    EditTile* TileAt(int column, int row) const;
    LineTile* LineAt(int row) const;
    // Every cell's data in board order (what Save writes).
    std::vector<Data::TileData> TileDatas() const;
    // Whether a cell other than `except` is KEY.
    bool HasKeyOtherThan(const EditTile* except) const;

    void MakeBoard(engine::Camera* camera, int width, int height);
    void MakeBoard(engine::Camera* camera, int width, int height, const std::vector<Data::TileData>& tiles);
    void MultiMakeBoard(engine::Camera* camera, int height, const std::vector<Data::TileData>& tiles);
    void AddUnderLine(engine::Camera* camera, int width, int rows);
    void RemoveUnderLine(int width, int rows);
    void ChangeBoard(engine::Camera* camera, int width, int height);
    void ChangeAllLife(int value);
    void RemoveBoard();
    void MoveTilesUp();
    void MoveTilesDown();
    void SetTxTTileLock(bool isLock, int x, int y);
    void SetAllBombTileLock(bool isLock, int x, int y);
    void UpdateTileInfo();
    void UpdateMiniMap();
    CBlock* CreateBlock(int index, Data::TileData& data);
    EditTile* CreateEditTile();
    LineTile* CreateLineTile();

    // The minimap template of a tile code; empty for a code without a block.
    static const char* BlockTemplateName(int code);

    // The paint type for the pointer (the page's palette); NORMAL without one.
    std::function<int()> paintType;
    // Raised after every change of the board's cells by the pointer (the page recounts anyway).
    std::function<void()> onEdited;
    // Raised when the pointer's paint is refused by a rule, with the cell and the reason.
    std::function<void(const EditTile&, const std::string&)> onRefused;
    // The largest board the game can lay out (its level bounds): builds and resizes stay inside.
    static int FitWidth(int width);
    static int FitHeight(int width, long long height);

    void Update() override;

private:
    void PlaceCell(EditTile* cell, int index, bool merged = false);
    void PlaceLine(LineTile* line, int row, bool merged = false);
    std::vector<EditTile*> RowCells(int row) const;
    void Relink();  // every cell placed and named by its index, every handle relinked to its row
    void Lock(bool isLock, int x, int y, const engine::Vec2* offsets, int count);
    void DestroyCell(std::size_t i);
    void HandleKeys();
    EditTile* CellUnderPointer() const;

    engine::Handle<engine::Camera> cam_;
    engine::Handle<EditTile> held_;  // the cell under the held left button last frame
    int width_ = 9;
    int height_ = 0;
};

}  // namespace Quill

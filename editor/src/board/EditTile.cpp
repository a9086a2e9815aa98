/*
 * Carries one board cell from pointer input to its saved data and its picture. Init loads a cell
 * and HandleInput edits it; both pass the type to ChangeType, which checks the rules, has the
 * board lock or free footprints, settles the life and redraws through Refresh. SetLock clears a
 * cell through the same ChangeType. Update only advances the two timers that HandleInput reads.
 * SetBoard and SetPosition belong before Init, since the rules read the board and the row.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "CellLook.h"
#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "data/TileType.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"

namespace Quill {

using TT = Data::TileType;

// Shared by all cells and recomputed at the end of each accepted ChangeType. The KEY rule itself
// asks the board, not this flag.
bool EditTile::hasKeyBlock = false;

namespace {

constexpr int kTopChainRow = 8;   // CHAIN and FIXED stand in rows 0 to 8 only
constexpr int kPaintedLife = 10;  // a new cell's life

bool Is(int code, TT t) { return code == static_cast<int>(t); }

}  // namespace

void EditTile::SetBoard(EditorManager* board) { board_ = engine::Handle<EditorManager>(board); }

void EditTile::SetPosition(int column, int row) {
    x = column;
    y = row;
    GetObject()->SetName(std::to_string(column) + "/" + std::to_string(row));
}

void EditTile::Init(engine::Camera*, int type, int life, int moveRange, int rotDir) {
    if (EditorField* f = inputField.Get()) f->GetObject()->SetLive(false);
    // The data is filled before ChangeType runs, so old and new type are equal there: the file's
    // life stays and no footprint is locked from here. Ball-add cells are the exception, as
    // BALLADD2 with life 5 still gets 2.
    tileData = Data::TileData(type, life, moveRange, rotDir);
    isRemove = false;
    isLock = false;
    isRefused = false;
    mulCount = 1;
    baseLife = life;
    if (Is(type, TT::NONE)) isRemove = true;
    // Set-up keeps what the file says even where the rules would refuse it; the cell then shows it.
    isRefused = !ChangeType(type);
    UpdateMoveRender();
    UpdateRot();
    Refresh();
}

// Both refusals return before the data is touched, so a refused cell keeps its type and life and
// only `refusal` changes. Row 8 accepts CHAIN, row 9 does not.
bool EditTile::ChangeType(int t) {
    const int o = tileData.type;
    EditorManager* board = Board();
    if ((Is(t, TT::CHAIN) || Is(t, TT::FIXED)) && y > kTopChainRow) {
        refusal = std::string(Data::TileTypeName(t)) + " stands only in rows 0 to " +
                  std::to_string(kTopChainRow) + "; this is row " + std::to_string(y);
        return false;
    }
    // This cell is left out of the search, so a KEY cell can be given KEY again.
    if (Is(t, TT::KEY) && board && board->HasKeyOtherThan(this)) {
        refusal = "the board already holds a KEY; a level holds one at most";
        return false;
    }
    refusal.clear();
    // The data changes before a footprint locks: a nested footprint then reads this cell's new type.
    tileData.type = t;
    // Only entering or leaving the type touches the locks; setting the same type again leaves the
    // footprint alone.
    if (Is(t, TT::TXT) && !Is(o, TT::TXT) && board)
        board->SetTxTTileLock(true, x, y);
    else if (Is(o, TT::TXT) && !Is(t, TT::TXT) && board)
        board->SetTxTTileLock(false, x, y);
    if (Is(t, TT::ALLBOMB) && !Is(o, TT::ALLBOMB) && board)
        board->SetAllBombTileLock(true, x, y);
    else if (Is(o, TT::ALLBOMB) && !Is(t, TT::ALLBOMB) && board)
        board->SetAllBombTileLock(false, x, y);
    if (Is(t, TT::BALLADD))
        ChangeLife(1);
    else if (Is(t, TT::BALLADD2))
        ChangeLife(2);
    else if (Is(t, TT::BALLADD3))
        ChangeLife(3);
    else if (t != o) {
        LineTile* line = board ? board->LineAt(y) : nullptr;
        // A row life of 25 gives the new block 25; a row life of 0 is raised to 10 just below.
        if (line) ChangeLife(line->Life());
        // Empty cells of a level file often carry life 0, and so does their row: a block painted
        // there still needs a life the game can count down.
        if (t >= 0 && tileData.life < 1) ChangeLife(kPaintedLife);
    }
    if (t != o) mulCount = 1;
    // No cell is exempt here, and this cell's new type is already written, so painting over the
    // last KEY clears the flag.
    hasKeyBlock = board ? board->HasKeyOtherThan(nullptr) : Is(t, TT::KEY);
    isRefused = false;
    Refresh();
    return true;
}

void EditTile::ChangeLife(int life) {
    // The base follows the life because repeated clicks multiply baseLife, not the life shown.
    baseLife = life;
    tileData.life = life;
    Refresh();
}

void EditTile::SetLock(bool lock) {
    if (lock) {
        isLock = true;
        isRemove = true;
        // Going through ChangeType also frees a footprint that this cell held itself.
        ChangeType(static_cast<int>(TT::NONE));
    } else {
        // The cell stays NONE and marked removed, so it shows red and the next left press paints
        // it.
        isLock = false;
    }
    Refresh();
}

void EditTile::UpdateMoveRender() {
    engine::SceneObject* line = lineRenderer.Get();
    if (!line) return;
    line->SetLive(tileData.moveRange != 0);
    // From the cell's centre to the patrol's far end, in the cell's own units.
    const float length = static_cast<float>(tileData.moveRange) * 0.7f;
    engine::SpriteView* r = line->Attached<engine::SpriteView>();
    const float spriteWidth = r && r->GetSprite() ? r->GetSprite()->WorldSize().x : 1.0f;
    line->SetLocalPosition({length / 2, 0, 0});
    line->SetLocalScale({std::fabs(length) / spriteWidth, 0.08f, 1});
}

void EditTile::UpdateRot() {
    engine::SpriteView* r = rotSprite.Get();
    if (!r) return;
    r->GetObject()->SetLive(tileData.rotDir == -1 || tileData.rotDir == 1);
    r->SetFlipX(tileData.rotDir == 1);
}

void EditTile::OnValueCanged(const std::string& text) {
    int value = 0;
    // Text that is no whole number, such as an emptied field, leaves the last life in place.
    if (ParseWholeNumber(text, value)) tileData.life = value;
    Refresh();
}

void EditTile::OnEndEvent() {
    if (EditorField* f = inputField.Get()) f->GetObject()->SetLive(false);
}

bool EditTile::IsLifeFieldOpen() const {
    const EditorField* f = inputField.Get();
    return f && f->GetObject()->IsLiveSelf();
}

void EditTile::HandleInput(const CellInput& in, int paintType) {
    if (isLock) return;
    if (in.left) {
        if (IsLifeFieldOpen()) return;
        // A click acts once; only a hold repeats, so that a normal click is never taken twice.
        const bool press = holdTime < 0;
        if (press) holdTime = 0;
        // A press acts at 0 s, then again from 0.4 s on, at least 0.1 s apart; deltaTime is the
        // time since the last action.
        if (press || (holdTime >= kRepeatAfter && deltaTime >= kRepeatEvery)) {
            deltaTime = 0;
            bool refused = false;
            if (isRemove) {
                // A refused type leaves the cell as it was: still marked removed.
                isRemove = false;
                if (!ChangeType(paintType)) isRemove = refused = true;
            } else if (tileData.type == paintType) {
                // The factor runs 1, 2, 3 and back to 1: with base life 10, further clicks give
                // 20, 30, then 10.
                mulCount = mulCount % 3 + 1;
                tileData.life = baseLife * mulCount;
            } else {
                refused = !ChangeType(paintType);
            }
            Refresh();
            if (refused && Board() && Board()->onRefused) Board()->onRefused(*this, refusal);
        }
    } else {
        holdTime = -1;
        if (in.middle && deltaTime >= 0.1f) {
            deltaTime = 0;
            if (EditorField* f = inputField.Get()) {
                f->GetObject()->SetLive(true);
                f->SetText(std::to_string(tileData.life));
                f->Focus();
                f->SelectAll();  // typing replaces the life shown
            }
        }
    }
    // Once the cell is removed and NONE, a held right button does nothing more.
    if (in.right && !(isRemove && Is(tileData.type, TT::NONE))) {
        isRemove = true;
        ChangeType(static_cast<int>(TT::NONE));
        Refresh();
    }
    if (in.moveLess) {
        --tileData.moveRange;
        // Steps first and takes the step back if the patrol would leave the board: in column 2, -3
        // reaches column -1, so the range returns to -2.
        if (x + tileData.moveRange < 0) ++tileData.moveRange;
    } else if (in.moveMore) {
        ++tileData.moveRange;
        // The patrol stays on this board's columns (nine on every shipped level).
        const int columns = Board() ? Board()->Width() : 9;
        if (x + tileData.moveRange >= columns) --tileData.moveRange;
    }
    if (in.moveLess || in.moveMore) UpdateMoveRender();
    if (in.rotLess)
        tileData.rotDir = std::max(tileData.rotDir - 1, -1);
    else if (in.rotMore)
        tileData.rotDir = std::min(tileData.rotDir + 1, 1);
    if (in.rotLess || in.rotMore) UpdateRot();
}

void EditTile::Update() {
    const float dt = engine::Time::deltaTime();
    if (deltaTime < 0.2f) deltaTime += dt;
    // A negative holdTime means "not held" and must not grow, or it would climb past 0 and swallow
    // the next press.
    if (holdTime >= 0 && holdTime < 60) holdTime += dt;
}

void EditTile::Refresh() {
    const int t = tileData.type;
    if (engine::SpriteView* r = spriteRenderer.Get()) {
        const char* picture = look::TilePicture(t);
        r->GetObject()->SetLive(*picture != 0);
        if (*picture) {
            r->SetSprite(std::string_view(picture));
            // Every picture fits its cell; the big blocks' reach shows as their locked cells.
            if (const engine::SpritePtr& sp = r->GetSprite()) {
                const engine::Vec2 size = sp->WorldSize();
                // The tighter side decides: a 1.16 by 0.44 sprite gets min(0.5, 1) = 0.5. The
                // floor of 0.01 avoids dividing by zero.
                const float fit = std::min(0.58f / std::max(size.x, 0.01f), 0.44f / std::max(size.y, 0.01f));
                r->GetObject()->SetLocalScale({fit, fit, 1});
            }
        }
        r->SetColor(isLock ? look::kLocked : isRemove ? look::kRemoved : look::kNormal);
    }
    if (engine::SpriteView* f = frameRenderer.Get()) {
        engine::Color c = look::kEmptySlot;
        // Locked is tested before removed because SetLock sets both marks. Blue cannot hide a
        // refusal, since only CHAIN, FIXED and KEY are ever refused.
        if (isLock)
            c = look::kLocked;
        else if (isRemove)
            c = look::kRemoved;
        else if (Is(t, TT::FCO) || Is(t, TT::FCC))
            c = look::kBlue;
        else if (isRefused)
            c = look::kRefused;
        else if (t >= 0)
            c = {0.30f, 0.33f, 0.40f, 1};
        f->SetColor(c);
    }
    if (engine::WorldText* text = textLife.Get()) {
        const bool shown = !isLock && t >= 0;
        text->GetObject()->SetLive(shown);
        text->SetText(std::to_string(tileData.life));
    }
}

}  // namespace Quill

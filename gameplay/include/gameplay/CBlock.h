#pragma once
// The block base: everything that stands in a board cell (numbered blocks, obstacles, items).
// A block is a pooled scene object whose component derives from CBlock; it reaches the board
// only through the one GameManager. A removed block keeps its place in the board's lists with
// its removed flag and goes back to the pool; it is never destroyed during a level.
//
// Geometry: a cell is 0.62 x 0.47 unscaled world units; rows count from 0 at the bottom; rows at
// and above the visible height wait hidden above the board without collisions.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Contracts.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/physics/ContactHandler.h"

namespace engine {
class Hitbox;
class ParticleEmitter;
class SpriteView;
class WorldText;
}  // namespace engine

using TileType = Data::TileType;

class CBlock;
class GameManager;

// One cell of the visible board: index = column + row x width, row 0 at the bottom.
struct BlockSlot {
    engine::Handle<CBlock> Block;      // the block resting in the cell
    engine::Handle<CBlock> MoveBlock;  // the patrolling block that currently covers the cell
    // Per-cell undo memory (kept for the undo booster's bookkeeping).
    int PrevLife = 0;
    int PrevIndex = -1;
    int PrevMoveLife = 0;
    int PrevMoveIndex = -1;

    bool HasBlock() const;
};

class CBlock : public engine::Component, public engine::ContactHandler {
public:
    static constexpr int spriteCount = 50;
    static constexpr float kCellWidth = 0.62f;
    static constexpr float kCellHeight = 0.47f;

    CBlock() = default;

    // --- state, read by the board, the boosters and the effects
    int Index = 0;              // the tile's index in the level
    bool IsWillRemove = false;  // marked by a pending effect (the random bomb's aim)
    std::string MOVESIDEID;     // tween id of the side patrol
    std::string ROTATIONID;     // tween id of the endless turning
    int bgIndex = 0;            // colour band 1..6; 0 = not coloured yet
    int PrevLife = -1;          // life at the start of the shot; -1 after the tile is copied

    int X() const { return x; }
    int BaseX() const { return baseX; }
    int BaseHeight() const { return baseHeight; }
    int Height() const { return height; }
    bool IsRemove() const { return isRemove; }
    int BaseLife() const { return baseLife; }
    int Life() const { return life; }
    TileType TT() const { return tileType; }
    int MoveRange() const { return moveRange; }
    int RotDir() const { return rotDir; }
    bool HasMoveRange() const { return moveRange != 0; }
    bool HasRotationDir() const { return rotDir != 0; }
    // The board gave this block back to the pool (it is removed from play).
    bool IsReleased() const { return released_; }

    // --- overridable operations, in slot order
    virtual void ChangeInfoPerTurn(int info);
    virtual void SetSprite(int index);
    virtual void SetInfo();  // after every block of the level exists
    virtual void SetLayer();
    virtual void SetInfo(const Data::TileData& tileData);
    virtual void ShowFireCrackerDamage();
    virtual void ChangeOrderInLayer(int layer);
    virtual void RemoveBlock();  // removal by an effect; a second removal does nothing
    virtual void DecreaseLife(int count);
    virtual void HitBlock();
    virtual engine::Routine CoShowDamageEffect();
    virtual void OnCollision(const engine::ContactInfo& collision);
    virtual void OnTrigger(engine::Hitbox& other);
    virtual void Init(float camSize, int index, int x, int height, int visibleHeight);
    virtual void SetCollider(bool isOn);
    virtual void RotateBlock();
    virtual void MoveUp(int count);
    virtual void MoveDown();
    virtual void SetUndoData();
    virtual void Undo();
    virtual void Hide();
    virtual void Show();
    virtual void CreateBlockCrashEffect(CBlock* cb);

    // --- further operations
    void ShowDamageEffect();
    void BoosterHit();  // the power ball's 3 x 3 splash
    void Crosslaser();  // the laser's row and column
    static engine::Vec3 GetSize() { return {kCellWidth, kCellHeight, 0}; }
    void MoveSide();
    void ForceToMoveDown();
    void MoveAnimation();
    void PlayAnimation();
    void PauseAnimation();
    void KillAnimation();
    void SetTextSize(float blockScale);
    // Whether a sweep from cell (cx, cy) may touch this block (multi-cell kinds answer per cell).
    virtual bool AcceptsCell(int cx, int cy) const;

    // --- parts of the block's own object tree, set by its template (they live and die with it)
    engine::SpriteView* spriteRenderer = nullptr;
    std::vector<engine::SpriteView*> damageSpriteRenderer;  // 0 hit flash, 1 power flash, 2 firecracker
    engine::WorldText* textLife = nullptr;
    engine::Hitbox* collider2D = nullptr;

    void OnContact(const engine::ContactInfo& collision) override;
    void OnOverlap(engine::Hitbox& other) override;

protected:
    friend class GameManager;

    // The base hit up to the death check: sound, one point, idle timer, text, flash, colour.
    // False when the block had no life left.
    bool TakeHit();
    // Damage outside a hit (blasts, thunder): takes `count` life and shows it. False when the block
    // is out of reach (above the visible rows) or already removed.
    bool LoseLife(int count);
    // The standard end of a death by hit or damage: removed, scored, crash effect, the kind's own
    // last act (a blast, opened locks), off the board.
    void Die(bool crashEffect = true, const std::function<void()>& lastAct = {});
    // Base removal without the kinds' extras: life 0, removed, scored, off the board.
    bool BaseRemove();
    void SetLifeText(int value);
    void LeaveCell();  // frees the cell at (x, height), giving its resting block its collider back
    void EnterCell();  // becomes the resting block of (x, height) unless it patrols
    void TrackPatrolCell();
    // Multi-cell kinds: the cells (column offset, row offset) of the footprint.
    bool CellsFreeBelow(int cellsWide) const;
    void LeaveFootprint(const std::pair<int, int>* cells, int count);
    void EnterFootprint(const std::pair<int, int>* cells, int count);
    void FootprintMove(const std::pair<int, int>* cells, int count, int rows);
    void SetBodyAlpha(float a);
    void FadeIn(float seconds);
    engine::Vec3 WorldPosition() const;

    float scaleRatio = 1;
    int baseX = 0;
    int x = 0;
    int baseHeight = 0;
    int height = 0;
    bool isRemove = false;
    int baseLife = 0;
    int life = 0;
    TileType tileType = TileType::NONE;
    int moveRange = 0;
    int rotDir = 0;
    std::vector<float> patrolList_;
    bool released_ = false;
};

// The colour-matched crash burst (pooled as "BlockCrash").
class BlockCrashEffect : public engine::Component {
public:
    // Colour texts in band order (band i uses entry i - 1).
    std::vector<std::string> Colors{"#fda203", "#51bf00", "#0084ff", "#a800e6", "#ea286d", "#ff5b1b"};
    std::vector<engine::ParticleEmitter*> particles;  // parts of its own tree

    void SetColor(int index);
    void Play();
    // "#rrggbb" (or "#rrggbbaa"); false when the text does not parse.
    static bool ParseHtmlColor(const std::string& text, engine::Color& out);
};

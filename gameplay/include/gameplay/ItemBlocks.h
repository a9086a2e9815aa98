#pragma once
// Pick-up items: they sit in board cells like blocks, but their colliders are triggers, so balls
// fly through them and they act when a ball enters. A ball contact never damages them, none of
// them counts toward clearing, and an item that descends onto the removal row
// (GameManager::GAMEOVER_HEIGHT) leaves the board there.
#include "gameplay/CBlock.h"

namespace engine {
class SceneObject;
}

// What every item shares: no layer change, no damage, the removal row.
class ItemBlock : public CBlock {
public:
    void SetLayer() override {}
    void HitBlock() override {}
    void OnCollision(const engine::ContactInfo&) override {}

protected:
    // The base descent, then removal on the removal row (or below the board).
    void DescendAndCheckRow();
    // Removed without score.
    void RemoveItem();
};

// Items with a hit mark: touched by a ball during this turn.
class MarkedItemBlock : public ItemBlock {
public:
    bool IsHit() const { return isHit; }
    void SetInfo() override { prevHit = isHit = false; }
    using CBlock::SetInfo;
    void SetUndoData() override;
    void Undo() override;

protected:
    bool prevHit = false;
    bool isHit = false;
};

// ROWHIT: strikes every block of its row, life times per turn.
class RowHitBlock : public MarkedItemBlock {
public:
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override;
};

// COLUMNHIT: strikes its column from row 0 to the top visible row.
class ColumnHitBlock : public MarkedItemBlock {
public:
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override;
};

// MOVEUP: one time in two, kicks the ball upwards.
class MoveUpBlock : public MarkedItemBlock {
public:
    void SetInfo() override;
    using CBlock::SetInfo;
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override;
    void Undo() override;
    void AnimationScaleUpDown();
};

// BALLADD, BALLADD2, BALLADD3: one, two or three extra balls for the next volley.
class BallAddBlock : public ItemBlock {
public:
    void SetInfo() override;
    using CBlock::SetInfo;
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override { DescendAndCheckRow(); }
};

// BALLCOPY: the first pass of each ball makes one copy ball.
class BallCopyBlock : public MarkedItemBlock {
public:
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override;
    void AnimationScaleUpDown();
};

// PORTALIN / PORTALOUT: the entry sends a ball on from the exit along the exit's up direction.
class PortalBlock : public MarkedItemBlock {
public:
    engine::SceneObject* portanIn = nullptr;

    void SetInfo() override;
    using CBlock::SetInfo;
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override;
    void RemoveBlock() override;
    void RemovePair();
};

// BOOSTER: a charge of the power-ball gauge.
class BoosterBlock : public ItemBlock {
public:
    void SetInfo() override;
    using CBlock::SetInfo;
    void OnTrigger(engine::Hitbox& other) override;
    void MoveDown() override { DescendAndCheckRow(); }
};

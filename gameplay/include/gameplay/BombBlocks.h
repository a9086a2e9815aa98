#pragma once
// Blocks that explode when they die: BombBlock clears its row, its column, both, or the 3 x 3
// square around it; RandomBombBlock fires up to five projectiles at random blocks to clear. A
// removal by another effect sets them off as well, so explosions chain; a block reached twice in
// one chain is removed once.
#include <cstdint>

#include "engine/Tween.h"
#include "gameplay/CBlock.h"

namespace engine {
class SceneObject;
}

class BombBlock : public CBlock {
public:
    engine::SceneObject* sparks[4] = {};  // BOMB, COLUMNBOMB, CROSSBOMB, AROUNDBOMB

    void SetInfo() override;
    using CBlock::SetInfo;
    void RemoveBlock() override;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void Hide() override;
    void Show() override;

    void RemoveRowLine();
    void RemoveColumnLine();
    void RemoveAround();
    bool CanRemoveBlock(int index, CBlock* cb) const;

private:
    void Blast();
    void SweepCell(int index);
};

class RandomBombBlock : public CBlock {
public:
    engine::SceneObject* icon = nullptr;
    int RemoveBlockCountLeft() const { return removeBlockCount; }

    void SetInfo() override;
    using CBlock::SetInfo;
    void RemoveBlock() override;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void Hide() override;
    void Show() override;
    void RemoveRandomBlock();

private:
    int removeBlockCount = 5;
};

// One projectile (component of the pooled "RandomAim").
class RandomBombBullet : public engine::Component {
public:
    engine::SceneObject* bullet = nullptr;  // the child that flies
    engine::Handle<CBlock> cblock;          // the target

    void SetAim(CBlock* startBlock, CBlock* endBlock);
    static float CalcAngle(engine::Vec3 from, engine::Vec3 to);
    // Back in the pool before it landed (the level was released): the flight ends, nothing lands.
    void OnDeactivate() override;

private:
    engine::Tween flight_;
    std::uint64_t levelSerial_ = 0;  // the level that fired it
};

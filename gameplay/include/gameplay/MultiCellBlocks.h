#pragma once
// Blocks over several cells. AllBlock (3 x 3): destroyed, it stops the volley, sweeps the board
// in rings growing outward and finally removes every block still to clear. TxTBlock (2 x 2): only
// its active quarter takes hits; the active quarter moves on clockwise at every descent.
#include <utility>
#include <vector>

#include "gameplay/CBlock.h"

namespace engine {
class SceneObject;
}

class AllBlock : public CBlock {
public:
    static constexpr std::pair<int, int> dir[9] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2},
                                                   {1, 0}, {2, 0}, {2, 1}, {2, 2}};

    void SetInfo() override;
    using CBlock::SetInfo;
    void RemoveBlock() override;
    void HitBlock() override;
    void MoveUp(int count) override;
    void MoveDown() override;
    bool IsHit(int cx, int cy) const;
    bool AcceptsCell(int cx, int cy) const override { return IsHit(cx, cy); }
    void RemoveAllBlock();
};

class TxTBlock : public CBlock {
public:
    static constexpr std::pair<int, int> dir[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    engine::Hitbox* collider2Ds[4] = {};
    engine::SpriteView* spriteRenderers[4] = {};
    engine::SpriteView* textBg = nullptr;

    int CurIndex() const { return curIndex; }

    void ChangeInfoPerTurn(int info) override;
    void SetSprite(int index) override;
    void SetInfo() override;
    using CBlock::SetInfo;
    void ShowFireCrackerDamage() override;
    void ChangeOrderInLayer(int layer) override;
    void HitBlock() override;
    engine::Routine CoShowDamageEffect() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void MoveUp(int count) override;
    void MoveDown() override;
    void Hide() override;
    void Show() override;
    void SetCollider(bool isOn) override;
    bool IsHit(int cx, int cy) const;
    bool AcceptsCell(int cx, int cy) const override { return IsHit(cx, cy); }

private:
    int curIndex = 0;
};

#pragma once
// Block kinds with a state of their own: open and closed (ChangeBlock, FixedChangeBlock,
// GhostBlock), lock and key, lock-drop, chain, and the coin block that pays once per level.
#include <string>

#include "gameplay/CBlock.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

// CO / CC: open and closed in turn at each descent below the top visible row.
class ChangeBlock : public CBlock {
public:
    engine::Animator* animator = nullptr;
    engine::SpriteView* metalBody = nullptr;
    bool IsOpen() const { return isOpen; }

    void ChangeInfoPerTurn(int info) override;
    void SetSprite(int index) override;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void MoveDown() override;
    void Hide() override;
    void Show() override;

private:
    bool isOpen = false;
    std::string lastAnimation;
};

// FCO / FCC: never descends and toggles at every descent call.
class FixedChangeBlock : public CBlock {
public:
    engine::Animator* animator = nullptr;
    bool IsOpen() const { return isOpen; }

    void ChangeInfoPerTurn(int info) override;
    void SetSprite(int index) override;
    void SetInfo() override {}
    using CBlock::SetInfo;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void MoveDown() override;

private:
    bool isOpen = false;
    std::string lastAnimation;
};

// GO / GC: a closed ghost has no collider and no life text.
class GhostBlock : public CBlock {
public:
    engine::SpriteView* ghost = nullptr;
    bool IsOpen() const { return isOpen; }

    void ChangeInfoPerTurn(int info) override;
    void SetSprite(int index) override;
    void SetInfo() override;
    using CBlock::SetInfo;
    void ChangeOrderInLayer(int layer) override;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void SetCollider(bool isOn) override;
    void MoveUp(int count) override;
    void MoveDown() override;
    void Show() override;

private:
    void ApplyState();
    bool isOpen = false;
};

class LockBlock : public CBlock {
public:
    engine::SceneObject* img_lock = nullptr;
    engine::SceneObject* lockAnimation = nullptr;
    bool IsLocked() const { return isLock; }

    void SetSprite(int index) override;
    void SetInfo() override;
    using CBlock::SetInfo;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void Hide() override;
    void Show() override;
    void Lock();
    void UnLock();

private:
    bool isLock = true;
};

// KEY: its death opens every lock of the board.
class KeyBlock : public CBlock {
public:
    void RemoveBlock() override;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void Undo() override;

private:
    void OpenLocks();
};

// LOCKDROP1..3: opens after that many qualifying descents.
class LockDropBlock : public CBlock {
public:
    engine::SpriteView* lockdrop = nullptr;
    bool IsOpen() const { return isOpen; }
    int DownCount() const { return downCount; }

    void ChangeInfoPerTurn(int info) override;
    void SetSprite(int index) override;
    void SetInfo() override;
    using CBlock::SetInfo;
    void DecreaseLife(int count) override;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void MoveDown() override;
    void Hide() override;
    void Show() override;

private:
    bool isOpen = false;
    int downCount = 3;
};

// CHAIN: the first contact breaks the chain; chained, it keeps its cell.
class ChainBlock : public CBlock {
public:
    engine::SpriteView* chain = nullptr;
    bool IsLocked() const { return isLock; }

    void SetSprite(int index) override;
    void SetInfo() override;
    using CBlock::SetInfo;
    void HitBlock() override;
    void OnCollision(const engine::ContactInfo& c) override;
    void MoveUp(int count) override;
    void MoveDown() override;
    void SetUndoData() override;
    void Undo() override;

private:
    void BreakChain();
    bool isLock = true;
    bool prevIsLock = true;
};

// COINADD: pays coinCount coins once per level, recorded in the global save record.
class CoinAddBlock : public CBlock {
public:
    static constexpr int coinCount = 2;
    engine::SceneObject* goEffect = nullptr;

    void ChangeOrderInLayer(int layer) override;
    void RemoveBlock() override;
    void HitBlock() override;
    void Hide() override;
    void Show() override;
    // Records the tile as taken and pays its coins together; the flight is only the picture.
    void GainCoin();
};

// GameManager's board: the block factory, the list of blocks to clear, descent, rise, colouring,
// removal and the cell queries.
#include <algorithm>
#include <cmath>

#include "Quorvane/ObjectPoolManager.h"
#include "data/Contracts.h"
#include "data/TileType.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"

namespace {

// The pooled template (and class) that builds each tile code, indexed by code + 1.
const char* const kKindOfCode[] = {
    "EmptyBlock",
    "BoxBlock",
    "LDBlock",
    "LUBlock",
    "RDBlock",
    "RUBlock",
    "RowHitBlock",
    "ColumnHitBlock",
    "MoveUpBlock",
    "FixedBlock",
    "InfinityFixedBlock",
    "ChangeBlock",
    "ChangeBlock",
    "FixedChangeBlock",
    "FixedChangeBlock",
    "BombBlock",
    "BallAddBlock",
    "BoosterBlock",
    "CoinAddBlock",
    "KeyBlock",
    "LockBlock",
    "GhostBlock",
    "GhostBlock",
    "ChainBlock",
    "TxTBlock",
    "BallAddBlock",
    "BallAddBlock",
    "BombBlock",
    "BombBlock",
    "BombBlock",
    "RotBlock",
    "AllBlock",
    "RandomBombBlock",
    "LockDropBlock",
    "BallCopyBlock",
    "LockDropBlock",
    "LockDropBlock",
    "PortalBlock",
    "PortalBlock",
};
// This checks the length of the table and not its order: two swapped rows would still compile and
// build the wrong class. A new tile code needs its row at position code + 1.
static_assert(std::size(kKindOfCode) == Data::kLastTileCode - Data::kFirstTileCode + 1);

bool CoinTaken(const Data::GameData* gameData, int index) {
    if (!gameData) return false;
    // The cast is there to reach record() from a const pointer; the list is just searched, not
    // changed.
    auto& list = const_cast<Data::GameData*>(gameData)->record().coinAddBlockIndex;
    return std::find(list.begin(), list.end(), index) != list.end();
}

}  // namespace

// Turns one tile into a placed block, or returns null for an unknown code or an empty pool. The
// order is: settle the tile type, take the object, set its state, place it, and list it if it
// counts toward clearing.
CBlock* GameManager::CreateBlock(int index, Data::TileData& tileData, bool isClear) {
    if (!Data::IsTileCode(tileData.type)) {
        engine::Log::Warning("GameManager.CreateBlock: tile " + std::to_string(index) +
                             " has the unknown code " + std::to_string(tileData.type) + "; no block");
        return nullptr;
    }
    // The new type is written into the caller's tile data, so later readers of that tile also see
    // a plain block.
    if (tileData.type == static_cast<int>(TileType::COINADD) &&
        (isClear || CoinTaken(GameDataHolder(), index)))
        tileData.type =
            static_cast<int>(TileType::NORMAL);  // its coin is taken: a plain block for this level

    const char* kind = kKindOfCode[tileData.type + 1];
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    engine::SceneObject* obj = pool ? pool->GetObject(kind) : nullptr;
    CBlock* block = obj ? obj->Attached<CBlock>() : nullptr;
    if (!block) {
        // An object without a block on it goes back to the pool, or it would be lost to later
        // requests.
        if (obj) Quorvane::ObjectPoolManager::Release(obj);
        engine::Log::Error(std::string("GameManager.CreateBlock: no block from the pool for ") + kind);
        return nullptr;
    }
    // Open and closed variants share one template, and a pooled block may still carry the state of
    // its last use, so the state is set explicitly here.
    switch (static_cast<TileType>(tileData.type)) {
        case TileType::CO:
        case TileType::FCO: block->ChangeInfoPerTurn(1); break;
        case TileType::CC:
        case TileType::FCC:
        case TileType::TXT: block->ChangeInfoPerTurn(0); break;
        default: break;
    }
    obj->SetParent(blockParent.Get(), false);
    // Tiles are numbered row by row from the bottom: with width 9, index 20 is column 2, row 2.
    const int column = index % width;
    const int row = index / width;
    block->SetLayer();
    block->SetInfo(static_cast<const Data::TileData&>(tileData));
    block->Init(CamSize(), index, column, row, visibleHeight);
    engine::Vec3 s = obj->LocalScale();
    obj->SetLocalScale({s.x * blockScale, s.y * blockScale, s.z * blockScale});
    // Moving blocks get their own depth, since one can share a cell with a standing block.
    obj->SetLocalPosition({blockScale * CBlock::kCellWidth * static_cast<float>(column) - widthGap,
                           blockScale * CBlock::kCellHeight * static_cast<float>(row),
                           block->HasMoveRange() ? -1.0f : 0.0f});
    AddRemoveBlocks(block);
    return block;
}

void GameManager::AddRemoveBlocks(CBlock* cBlock) {
    if (!cBlock || !Data::CountsTowardClear(static_cast<int>(cBlock->TT()))) return;
    // Undo adds revived blocks that may still be listed, so duplicates are refused here.
    for (auto& h : removeBlocks)
        if (h.Get() == cBlock) return;
    removeBlocks.emplace_back(cBlock);
}

void GameManager::MoveBlocks() {
    // Walks a copy, so changes to the list made during a move do not disturb the loop. The handles
    // in it still turn null if a block disappears.
    for (auto& h : std::vector<engine::Handle<CBlock>>(blocks)) {
        CBlock* b = h.Get();
        if (!b || b->IsRemove()) continue;
        b->MoveDown();
        // A block in the top visible row has just come into view, or is still standing there: with
        // 10 visible rows that is height 9.
        if (b->Height() + 1 == visibleHeight && !b->IsRemove()) b->Show();
    }
    SetBlockBG(true);
}

void GameManager::MoveLineUp(int count) {
    GameSound::Play("up");
    // Goes from the back of the list, where the higher rows are, so an upper block leaves its
    // cells before the one below moves in.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        CBlock* b = it->Get();
        if (!b || b->IsRemove()) continue;
        b->MoveUp(count);
        if (b->Height() >= visibleHeight) b->Hide();
    }
}

// Colours blocks by their share of the largest life. With resetRange that largest value is
// measured again; without it, the old one stays the yardstick.
void GameManager::SetBlockBG(bool resetRange) {
    if (removeBlocks.empty()) return;
    if (resetRange) {
        CBlock* first = removeBlocks.front().Get();
        blockMaxLife = first ? first->Life() : 0;
        for (std::size_t i = 1; i < removeBlocks.size(); ++i)
            if (CBlock* b = removeBlocks[i].Get(); b && b->Height() < visibleHeight)
                blockMaxLife = std::max(blockMaxLife, b->Life());
    }
    for (auto& h : removeBlocks)
        if (CBlock* b = h.Get(); b && b->Height() < visibleHeight)
            b->SetSprite(GetSpriteIndex(static_cast<float>(b->Life()) / static_cast<float>(blockMaxLife)));
}

int GameManager::GetSpriteIndex(float rate) {
    const float percent = rate * 100.0f;
    // Cuts to two decimals so thirds and sixths land on the right side of the limits. A life of 10
    // out of 30 is 33.333 percent, cut to 33.33, which is band 2; uncut it would exceed 33.33 and
    // become band 3.
    const double cut = std::trunc(static_cast<double>(percent) * 100.0);
    const float p = static_cast<float>(cut) / 100.0f;
    if (!(p >= 0)) return 1;  // below 0 or not a number
    if (p <= 16.67f) return 1;
    if (p <= 33.33f) return 2;
    if (p <= 50.0f) return 3;
    if (p <= 66.67f) return 4;
    if (p <= 83.33f) return 5;
    if (p <= 100.0f) return 6;
    // Reached above 100 percent, for instance when a life exceeds a maximum that was not measured
    // again.
    return 1;
}

void GameManager::RemoveBlock(CBlock* cBlock) {
    if (!cBlock || cBlock->released_) return;  // a block leaves the board once
    // Set before anything else, so a second call made from a listener returns at once. Undo clears
    // it again.
    cBlock->released_ = true;
    cBlock->PauseAnimation();
    // The standing block in the same cell gets its hitbox back once the moving one in front of it
    // leaves.
    if (cBlock->HasMoveRange())
        if (BlockSlot* slot = SlotAt(cBlock->X(), cBlock->Height()); slot && slot->Block)
            slot->Block->SetCollider(true);
    // Listeners run before the release, while the block still holds its own data.
    OnBlockRemoved.Invoke(*cBlock);
    Quorvane::ObjectPoolManager::Release(cBlock->GetObject());
}

// Covers the visible rows alone and returns null elsewhere, so callers must test the result. With
// width 9, cell (2, 3) is slot 29.
BlockSlot* GameManager::SlotAt(int x, int y) {
    if (x < 0 || x >= width || y < 0 || y >= visibleHeight) return nullptr;
    const std::size_t i = static_cast<std::size_t>(x + y * width);
    return i < slots.size() ? &slots[i] : nullptr;
}

const BlockSlot* GameManager::SlotAt(int x, int y) const {
    return const_cast<GameManager*>(this)->SlotAt(x, y);
}

CBlock* GameManager::TargetAt(int x, int y) const {
    const BlockSlot* slot = SlotAt(x, y);
    if (!slot) return nullptr;
    // A moving block is preferred over the standing one in the same cell.
    if (CBlock* m = slot->MoveBlock.Get()) return m;
    return slot->Block.Get();
}

bool GameManager::IsExistBlock(int x, int y) const {
    const BlockSlot* slot = SlotAt(x, y);
    return slot && slot->HasBlock();
}

// Reads the block list instead of the slots, so rows above the visible ones can be asked for too.
CBlock* GameManager::GetBlock(int x, int y) const {
    if (x < 0 || x >= width || y < 0) return nullptr;
    const std::size_t i = static_cast<std::size_t>(x + y * width);
    return i < blocks.size() ? blocks[i].Get() : nullptr;
}

// True when each block still to clear is a closed ghost above WARNING_HEIGHT. An empty list gives
// false, and removed entries are passed over.
bool GameManager::CheckGhostBlock() const {
    if (removeBlocks.empty()) return false;
    for (auto& h : removeBlocks) {
        CBlock* b = h.Get();
        if (!b || b->IsRemove()) continue;
        if (b->TT() != TileType::GC || b->Height() <= WARNING_HEIGHT) return false;
    }
    return true;
}

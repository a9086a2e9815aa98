/*
 * Implements two block kinds that cover several board cells, and the sweep one of them sets off.
 * AllBlock covers nine cells and, once destroyed, starts a routine on the manager that clears the
 * board ring by ring while the turn is held. TxTBlock covers four cells, of which one at a time is
 * lit and can be hit; curIndex names it and advances as the block descends or rises. Both test
 * hits against offsets from their anchor cell and move their whole footprint at once. In both
 * HitBlock methods the block is marked removed first and given back to the manager last.
 */
#include "gameplay/MultiCellBlocks.h"

#include "Quorvane/ObjectPoolManager.h"
#include "data/TileType.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/GameSprites.h"
#include "gameplay/ScoreHandler.h"

namespace {

// The ring sweep of a destroyed all-clear block: rings grow outward from its square, one ring
// every frame or two, then every block still to clear goes.
engine::Routine CoRemoveBlock(engine::Handle<GameManager> manager, engine::Handle<CBlock> self, int bx,
                              int bh) {
    // The manager and blocks are held by handle and fetched again after each wait, because either
    // may be gone by the next frame.
    GameManager* gm = manager.Get();
    if (!gm) co_return;
    const int visibleHeight = gm->VisibleHeight();
    const int width = gm->Width();
    // The first ring lies one cell outside a three by three square whose lower left cell is (bx,
    // bh). For bx 4 and bh 5 it spans columns 3 to 7 and rows 4 to 8.
    int minC = bx - 1, topR = bh + 3, maxC = bx + 3, botR = bh - 1;
    const auto clamp = [&] {
        if (minC <= 0) minC = 0;
        if (topR >= visibleHeight) topR = visibleHeight - 1;
        if (maxC >= width) maxC = width - 1;
        if (botR <= 0) botR = 0;
    };
    // Clamping keeps the ring on the board, so a side that has reached the edge stays there while
    // the others still grow. With bx 0, bh 0, width 9 and 10 visible rows, the first ring is
    // columns 0 to 3 and rows 0 to 3.
    clamp();
    bool isDone = false;
    std::vector<engine::Handle<CBlock>> ring;
    while (!isDone) {
        gm = manager.Get();
        if (!gm) co_return;
        ring.clear();
        const auto collect = [&](int c, int r) {
            if (BlockSlot* slot = gm->SlotAt(c, r)) {
                if (slot->Block) ring.push_back(slot->Block);
                if (slot->MoveBlock) ring.push_back(slot->MoveBlock);
            }
        };
        // Corners are collected twice, and a block covering several cells can be too; the IsRemove
        // test below skips entries that are already removed.
        for (int c = minC; c <= maxC; ++c) collect(c, topR), collect(c, botR);
        for (int r = topR; r >= botR; --r) collect(minC, r), collect(maxC, r);
        if (!ring.empty()) {
            for (auto& h : ring) {
                CBlock* b = h.Get();
                // Blocks that do not count toward clearing the level are left standing by the
                // sweep.
                if (!b || b->IsRemove() || !Data::CountsTowardClear(static_cast<int>(b->TT()))) continue;
                b->CreateBlockCrashEffect(b);
                b->RemoveBlock();
            }
            co_await engine::FrameEnd();
        }
        // Tested before the ring grows, so the ring that touches all four edges is still swept
        // before the loop ends.
        isDone = minC == 0 && topR == visibleHeight - 1 && maxC == width - 1 && botR == 0;
        minC -= 1, topR += 1, maxC += 1, botR -= 1;
        clamp();
        co_await engine::FrameEnd();
    }
    gm = manager.Get();
    if (!gm) co_return;
    // Catches what the rings could not reach, such as blocks above the visible rows, for which
    // SlotAt returns null. The count is read again at each step so that a list that shrinks during
    // the loop is not read past its end.
    for (int i = gm->leftRemoveBlockCount() - 1; i >= 0; --i) {
        if (i >= gm->leftRemoveBlockCount()) continue;
        CBlock* b = gm->RemoveBlocks()[static_cast<std::size_t>(i)].Get();
        if (!b || b == self.Get() || b->IsRemove()) continue;
        b->CreateBlockCrashEffect(b);
        b->RemoveBlock();
    }
}

// Holds the turn while the sweep runs; on the manager, which outlives the pooled block.
engine::Routine CoWaitAnimation(engine::Handle<GameManager> manager, engine::Handle<CBlock> self, int bx,
                                int bh) {
    GameManager* gm = manager.Get();
    if (!gm) co_return;
    // The hold is taken before the sweep and given back after one extra frame. Each path that
    // still has a manager must reach ReleaseTurn, or the turn stays held.
    gm->HoldTurn();
    gm->StopAllBall();
    co_await CoRemoveBlock(manager, self, bx, bh);
    co_await engine::FrameEnd();
    if ((gm = manager.Get())) {
        if (gm->scoreHandler) gm->scoreHandler->SkipUpdateScore();
        gm->ReleaseTurn();
    }
}

}  // namespace

// ---------------------------------------------------------------- AllBlock

void AllBlock::SetInfo() { EnterFootprint(dir + 1, 8); }

// Compares the cell with each offset added to the anchor: anchor (2, 5) and offset (1, 1) cover
// cell (3, 6).
bool AllBlock::IsHit(int cx, int cy) const {
    for (auto [dx, dy] : dir)
        if (x + dx == cx && height + dy == cy) return true;
    return false;
}

// Cell coordinates are passed by value, so the sweep keeps its starting point after this block has
// gone back to the pool.
void AllBlock::RemoveAllBlock() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    gm->StartRoutine(
        CoWaitAnimation(engine::Handle<GameManager>(gm), engine::Handle<CBlock>(this), x, height));
}

// BaseRemove decides whether this call really removes the block; if it refuses, neither the sound
// nor a sweep starts.
void AllBlock::RemoveBlock() {
    if (!BaseRemove()) return;
    GameSound::Play("dynamite");
    RemoveAllBlock();
}

// A refused hit or one that leaves life changes nothing more here. On the last hit the score,
// crash effect and sweep all read this block's place, so they come before the manager releases it.
void AllBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    GameSound::Play("dynamite");
    isRemove = true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->scoreHandler) gm->scoreHandler->UpdateScore(WorldPosition());
    CreateBlockCrashEffect(this);
    RemoveAllBlock();
    if (gm) gm->RemoveBlock(this);
}

// The side movement is paused before the cells change. If the three cells below are not free, the
// block stays where it is.
void AllBlock::MoveDown() {
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    if (CellsFreeBelow(3)) FootprintMove(dir, 9, -1);
}

// Rising makes no check for free cells; MoveLineUp walks the list backwards so that blocks further
// up move out of the way first.
void AllBlock::MoveUp(int count) {
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    FootprintMove(dir, 9, count);
}

// ---------------------------------------------------------------- TxTBlock

bool TxTBlock::IsHit(int cx, int cy) const {
    // Just the lit cell counts as hit; the other three cells of the footprint answer false.
    return x + dir[curIndex].first == cx && height + dir[curIndex].second == cy;
}

// The double modulo keeps the index within 0 to 3 even for negative input, since % keeps the sign
// in C++: 5 becomes 1, and -1 becomes 3.
void TxTBlock::ChangeInfoPerTurn(int info) {
    curIndex = ((info % 4) + 4) % 4;
    for (int i = 0; i < 4; ++i)
        if (spriteRenderers[i])
            spriteRenderers[i]->SetSprite(i == curIndex ? GameSprites::Format("obj_brick_{0}", bgIndex)
                                                        : std::string("obj_brick_disable"));
}

// The colour is kept in bgIndex so that ChangeInfoPerTurn can paint the next cell when the light
// moves on.
void TxTBlock::SetSprite(int index) {
    bgIndex = index;
    if (spriteRenderers[curIndex])
        spriteRenderers[curIndex]->SetSprite(GameSprites::Format("obj_brick_{0}", index));
}

void TxTBlock::SetInfo() { EnterFootprint(dir + 1, 3); }

// Damage sprites lie in groups of four, one per cell: 0 to 3 for plain hits, 4 to 7 with a
// booster, and from 8 for this effect. With curIndex 2 the entry is 10; a shorter list shows
// nothing.
void TxTBlock::ShowFireCrackerDamage() {
    const std::size_t k = static_cast<std::size_t>(curIndex + 8);
    if (k < damageSpriteRenderer.size() && damageSpriteRenderer[k])
        damageSpriteRenderer[k]->GetObject()->SetLive(true);
}

// Blocks anchored in the top visible row or above keep their order: with 10 visible rows this acts
// on heights 0 to 8.
void TxTBlock::ChangeOrderInLayer(int layer) {
    GameManager* gm = GameManager::Current();
    if (!gm || height >= gm->VisibleHeight() - 1) return;
    for (auto* r : spriteRenderers)
        if (r) r->SetSortingOrder(layer);
    if (textLife) textLife->SetSortingOrder(layer);
    if (textBg) textBg->SetSortingOrder(layer);
}

// Effect positions are read from the cells before the block is released. A pool with no effect to
// give skips that effect, and the removal still goes on.
void TxTBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    isRemove = true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->scoreHandler) gm->scoreHandler->UpdateScore(WorldPosition());
    for (int q = 1; q <= 3; ++q) {
        auto* fx = GameManager::TakeEffect<BlockCrashEffect>("BlockCrash");
        if (!fx) continue;
        fx->SetColor(bgIndex);
        if (spriteRenderers[q]) fx->GetObject()->SetPosition(spriteRenderers[q]->GetObject()->Position());
        fx->Play();
    }
    if (gm) gm->RemoveBlock(this);
}

engine::Routine TxTBlock::CoShowDamageEffect() {
    GameManager* gm = GameManager::Current();
    const bool power = gm && gm->boosterHandler && gm->boosterHandler->UseBooster();
    // The entry is chosen before the first wait, so the same sprite is switched on and off even if
    // the lit cell changes meanwhile. Cell 3 with a booster gives 7.
    const std::size_t k = static_cast<std::size_t>(curIndex + (power ? 4 : 0));
    for (auto* d : damageSpriteRenderer)
        if (d) d->GetObject()->SetLive(false);
    co_await engine::FrameEnd();
    if (k >= damageSpriteRenderer.size() || !damageSpriteRenderer[k]) co_return;
    damageSpriteRenderer[k]->GetObject()->SetLive(true);
    co_await engine::FrameEnd();
    damageSpriteRenderer[k]->GetObject()->SetLive(false);
}

// All four hitboxes may be enabled, so contacts with unlit cells are filtered out here.
void TxTBlock::OnCollision(const engine::ContactInfo& c) {
    if (c.otherHitbox.Get() == collider2Ds[curIndex]) CBlock::OnCollision(c);
}

void TxTBlock::MoveDown() {
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    bool moved = false;
    if (CellsFreeBelow(2)) {
        FootprintMove(dir, 4, -1);
        moved = true;
    }
    GameManager* gm = GameManager::Current();
    // The light moves on even when the block is blocked and cannot descend. The exception is a
    // step that ends in the top visible row or above: with 10 visible rows, moving from 10 to 9
    // keeps the cell, and 9 to 8 advances it.
    if (!(moved && gm && height >= gm->VisibleHeight() - 1)) ChangeInfoPerTurn(curIndex + 1);
}

void TxTBlock::MoveUp(int count) {
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    FootprintMove(dir, 4, count);
    ChangeInfoPerTurn(curIndex + 1);
}

void TxTBlock::SetCollider(bool isOn) {
    for (auto* c : collider2Ds)
        if (c) c->SetEnabled(isOn);
}

void TxTBlock::Hide() {
    SetCollider(false);
    for (auto* r : spriteRenderers)
        if (r) {
            // Alpha goes to 0 as well as the renderer being disabled, so that the fade in Show
            // starts from transparent.
            engine::Color c = r->GetColor();
            c.a = 0;
            r->SetColor(c);
            r->SetEnabled(false);
        }
    if (textBg) {
        engine::Color c = textBg->GetColor();
        c.a = 0;
        textBg->SetColor(c);
    }
    if (textLife) {
        engine::Color c = textLife->GetColor();
        c.a = 0;
        textLife->SetColor(c);
        textLife->SetEnabled(false);
    }
}

void TxTBlock::Show() {
    SetCollider(true);
    for (auto* r : spriteRenderers)
        if (r) {
            r->SetEnabled(true);
            engine::TweenFade(r, 1.0f, 0.5f);
        }
    if (textBg) {
        engine::Color c = textBg->GetColor();
        c.a = 1;
        textBg->SetColor(c);
    }
    if (textLife) {
        textLife->SetEnabled(true);
        engine::TweenFade(textLife, 1.0f, 0.5f);
    }
    // Side movement and rotation start again when the block comes into view, and just for blocks
    // set up with them.
    if (moveRange != 0) MoveSide();
    if (rotDir != 0) RotateBlock();
}

/*
 * Applies the effects of item blocks when a ball passes through them: row and column strikes,
 * deflection, copies, extra balls, portals and booster charge. Strikers, deflector, copier and
 * portals set isHit in OnTrigger and leave at their next MoveDown, or descend if unmarked and
 * leave at the game-over row or below the board. Extra-ball and booster items are used up at the
 * first touch. Removal ends in the manager's RemoveBlock, with isRemove set beforehand so that
 * later triggers do nothing.
 */
#include "gameplay/ItemBlocks.h"

#include <random>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameRandom.h"
#include "gameplay/GameSound.h"

namespace {

std::mt19937& Random() { return GameRandom::Generator(); }

// The ball of the volley, or the copy ball, behind a collider; none for anything else.
Ball* BallOf(engine::Hitbox& other) {
    // Balls are looked up by scene object in the manager's two maps, the volley first. An entry
    // whose handle no longer resolves also gives null.
    GameManager* gm = GameManager::Current();
    engine::SceneObject* o = other.GetObject();
    if (!gm || !o) return nullptr;
    if (auto it = gm->Balls().find(o); it != gm->Balls().end()) return it->second.Get();
    if (auto it = gm->CopyBalls().find(o); it != gm->CopyBalls().end()) return it->second.Get();
    return nullptr;
}

void Pulse(CBlock& block) {
    engine::SceneObject* o = block.GetObject();
    const std::string id = std::to_string(o->InstanceId()) + "_copyball";
    // Several balls can arrive within the 0.2 seconds of a pulse. Finishing the old one first
    // makes the scale read below the resting scale, so repeated hits do not make the block grow.
    engine::tweens::Complete(id);
    const engine::Vec3 s = o->LocalScale();
    engine::tweens::Sequence()
        .SetId(id)
        .BindLifetime(o)
        .Append(engine::TweenScale(o, engine::Vec3{s.x * 1.2f, s.y * 1.2f, s.z * 1.2f}, 0.1f))
        .Append(engine::TweenScale(o, s, 0.1f));
}

void LineEffect(engine::Vec3 at, float angle) {
    if (engine::SceneObject* fx = GameManager::TakeEffect("ItemLine")) {
        fx->SetPosition(at);
        fx->SetLocalAngles({0, 0, angle});
    }
}

}  // namespace

// ---------------------------------------------------------------- shared

void ItemBlock::RemoveItem() {
    // An item with released_ set is not handed to the manager a second time.
    if (released_) return;
    isRemove = true;
    if (GameManager* gm = GameManager::Current()) gm->RemoveBlock(this);
}

void ItemBlock::DescendAndCheckRow() {
    // The base version is named outright because overrides of MoveDown call this method; a virtual
    // call would come straight back here.
    CBlock::MoveDown();
    GameManager* gm = GameManager::Current();
    // Below the board there is no cell: an item that gets there leaves as it would on the row.
    if (gm && (height == gm->GAMEOVER_HEIGHT || height < 0)) RemoveItem();
}

void MarkedItemBlock::SetUndoData() {
    CBlock::SetUndoData();
    // The mark is saved beside the life, so undoing a turn can also take back the hit that would
    // remove the item.
    prevHit = isHit;
}

void MarkedItemBlock::Undo() {
    CBlock::Undo();
    isHit = prevHit;
}

// ---------------------------------------------------------------- row and column strikes

void RowHitBlock::OnTrigger(engine::Hitbox& other) {
    GameManager* gm = GameManager::Current();
    if (!gm || isRemove || !BallOf(other)) return;
    // The mark makes the next MoveDown remove the item even if it has life left.
    isHit = true;
    bool allBombHit = false;
    for (int c = 0; c < gm->Width(); ++c) {
        CBlock* t = gm->TargetAt(c, height);
        if (!t || t == this || t->IsRemove() || !t->AcceptsCell(c, height)) continue;
        if (t->TT() == TileType::ALLBOMB) {
            if (allBombHit) continue;  // one hit per sweep for the all-clear blocks together
            allBombHit = true;
        }
        t->HitBlock();
    }
    GameSound::Play("line");
    LineEffect(WorldPosition(), 0);
    // Each ball costs one life after the sweep: with life 2 the first ball leaves 1, and the
    // second removes the item at once.
    life -= 1;
    SetLifeText(life);
    if (life <= 0) RemoveItem();
}

void RowHitBlock::MoveDown() {
    if (isHit) {
        life = 0;
        RemoveItem();
        return;
    }
    DescendAndCheckRow();
}

void ColumnHitBlock::OnTrigger(engine::Hitbox& other) {
    GameManager* gm = GameManager::Current();
    if (!gm || isRemove || !BallOf(other)) return;
    isHit = true;
    bool allBombHit = false;
    // Climbs from row 0 until the manager has no slot; the first block at or above the visible
    // height also ends the sweep, so hidden rows are not struck.
    for (int r = 0; gm->SlotAt(x, r); ++r) {
        CBlock* t = gm->TargetAt(x, r);
        if (!t) continue;
        if (t->Height() >= gm->VisibleHeight()) break;
        if (t == this || t->IsRemove() || !t->AcceptsCell(x, r)) continue;
        if (t->TT() == TileType::ALLBOMB) {
            // Later all-clear blocks in the column are passed over, but the sweep goes on to the
            // blocks above them.
            if (allBombHit) continue;
            allBombHit = true;
        }
        t->HitBlock();
    }
    GameSound::Play("line");
    LineEffect(WorldPosition(), 90);
    life -= 1;
    SetLifeText(life);
    if (life <= 0) RemoveItem();
}

void ColumnHitBlock::MoveDown() {
    if (isHit) {
        life = 0;
        RemoveItem();
        return;
    }
    DescendAndCheckRow();
}

// ---------------------------------------------------------------- deflector and copier

void MoveUpBlock::SetInfo() {
    MarkedItemBlock::SetInfo();
    life = 1;
}

void MoveUpBlock::OnTrigger(engine::Hitbox& other) {
    if (isRemove) return;
    isHit = true;
    // Both ends of the range are included, so 0 and 1 are equally likely and about half the
    // triggers deflect. The mark is already set, so the item leaves at the next descent either
    // way.
    if (std::uniform_int_distribution<int>(0, 1)(Random()) != 1) return;
    if (Ball* ball = BallOf(other)) {
        ball->MoveToUp();
        AnimationScaleUpDown();
    }
}

void MoveUpBlock::MoveDown() {
    if (isHit) {
        RemoveItem();
        return;
    }
    DescendAndCheckRow();
}

void MoveUpBlock::Undo() {
    CBlock::Undo();
    isHit = false;
}

void MoveUpBlock::AnimationScaleUpDown() { Pulse(*this); }

void BallCopyBlock::OnTrigger(engine::Hitbox& other) {
    if (isRemove) return;
    // Only the mark is set and the item stays on the board, so further balls can be copied until
    // the next descent.
    isHit = true;
    if (GameManager* gm = GameManager::Current()) gm->CreateCopyBall(other.GetObject());
    AnimationScaleUpDown();
}

void BallCopyBlock::MoveDown() {
    if (isHit) {
        life = 0;
        RemoveItem();
        return;
    }
    DescendAndCheckRow();
}

void BallCopyBlock::AnimationScaleUpDown() { Pulse(*this); }

// ---------------------------------------------------------------- extra balls

void BallAddBlock::SetInfo() {
    life = 1;
    // The sprite follows the tile type. An unexpected type is logged and keeps the one-ball
    // sprite.
    const char* sprite = "item_addball_1";
    if (tileType == TileType::BALLADD2)
        sprite = "item_addball_2";
    else if (tileType == TileType::BALLADD3)
        sprite = "item_addball_3";
    else if (tileType != TileType::BALLADD)
        engine::Log::Error("BallAddBlock has wrong life.");
    if (spriteRenderer) spriteRenderer->SetSprite(sprite);
}

void BallAddBlock::OnTrigger(engine::Hitbox& other) {
    GameManager* gm = GameManager::Current();
    if (isRemove || !gm || !BallOf(other)) return;
    life = 0;
    // Set before any ball is created, so another trigger on this item adds nothing.
    isRemove = true;
    GameSound::Play("addball");
    const int n = tileType == TileType::BALLADD2 ? 2 : tileType == TileType::BALLADD3 ? 3 : 1;
    // Read before RemoveBlock, because the pickup effect is placed only after the block has been
    // handed back.
    const engine::Vec3 at = WorldPosition();
    for (int i = 0; i < n; ++i) gm->CreateBallItem(at);
    gm->RemoveBlock(this);
    if (engine::SceneObject* fx = GameManager::TakeEffect("BallAddGet")) fx->SetPosition(at);
}

// ---------------------------------------------------------------- portals

void PortalBlock::SetInfo() {
    MarkedItemBlock::SetInfo();
    engine::SceneObject* o = GetObject();
    // The entrance shows its child object in place of the sprite and has its collider on. The exit
    // does the reverse: visible sprite, collider off, so balls pass it without a trigger.
    if (tileType == TileType::PORTALIN) {
        if (collider2D) collider2D->SetEnabled(true);
        if (spriteRenderer) {
            spriteRenderer->SetSprite("item_in");
            spriteRenderer->SetEnabled(false);
        }
        if (portanIn) portanIn->SetLive(true);
        return;
    }
    if (portanIn) portanIn->SetLive(false);
    if (spriteRenderer) spriteRenderer->SetEnabled(true);
    engine::tweens::Kill("portalout");
    if (collider2D) collider2D->SetEnabled(false);
    if (spriteRenderer) spriteRenderer->SetSprite("item_out");
    // A full turn ends at the angle where it began; FastBeyond360 makes the tween travel all 360
    // degrees instead of standing still. One turn takes 2 seconds.
    engine::TweenLocalRotate(o, {0, 0, -360}, 2, engine::RotateMode::FastBeyond360)
        .WithEase(engine::Ease::Linear)
        .Repeat(-1, engine::LoopType::Accumulate)
        .SetId("portalout");
}

void PortalBlock::OnTrigger(engine::Hitbox& other) {
    GameManager* gm = GameManager::Current();
    Ball* ball = BallOf(other);
    if (!gm || !ball || isRemove) return;
    isHit = true;
    if (tileType != TileType::PORTALIN) return;
    // Only the first exit in the list is considered: if it cannot be used, the search ends and the
    // ball flies on.
    for (auto& h : gm->Blocks()) {
        CBlock* exit = h.Get();
        if (!exit || exit->TT() != TileType::PORTALOUT) continue;
        // An exit that is gone, or not on the board, sends nothing anywhere.
        if (exit->IsRemove() || !exit->GetObject()->IsLive() || exit->Height() >= gm->VisibleHeight()) return;
        engine::SceneObject* eo = exit->GetObject();
        ball->GetObject()->SetPosition(eo->Position());
        // The ball leaves along the exit's own up direction, which turns with the spin: 0 degrees
        // gives (0, 1), and 90 degrees gives (-1, 0).
        const float a = eo->Rotation() * engine::math::kDeg2Rad;
        ball->Move({-std::sin(a), std::cos(a), 0});
        return;
    }
}

void PortalBlock::MoveDown() {
    GameManager* gm = GameManager::Current();
    if (isHit) {
        life = 0;
        RemoveItem();
    } else {
        CBlock::MoveDown();
        if (gm && (height == gm->GAMEOVER_HEIGHT || height < 0)) RemoveItem();
    }
    // Reached both by a used portal and by one that got to the bottom, so either way the partner
    // goes too and no half is left alone.
    if (isRemove) {
        RemovePair();
        engine::tweens::Kill("portalout");
        return;
    }
    // The base move may switch the collider on when it leaves the old cell, so an exit has to
    // switch it off again after each descent.
    if (tileType == TileType::PORTALOUT && collider2D) collider2D->SetEnabled(false);
}

// Does not call RemovePair, so removing a partner does not bounce back to the portal that started
// it. An already removed portal is left alone.
void PortalBlock::RemoveBlock() {
    if (isRemove) return;
    life = 0;
    isRemove = true;
    if (GameManager* gm = GameManager::Current()) gm->RemoveBlock(this);
}

void PortalBlock::RemovePair() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const TileType partner = tileType == TileType::PORTALIN ? TileType::PORTALOUT : TileType::PORTALIN;
    for (auto& h : gm->Blocks())
        if (CBlock* b = h.Get(); b && b->TT() == partner) {
            b->RemoveBlock();
            return;
        }
}

// ---------------------------------------------------------------- power-ball charge

void BoosterBlock::SetInfo() { life = 1; }

void BoosterBlock::OnTrigger(engine::Hitbox& other) {
    GameManager* gm = GameManager::Current();
    if (isRemove || !gm || !BallOf(other)) return;
    life = 0;
    // Set before the gauge is charged, so a second ball touching the item adds no second charge.
    isRemove = true;
    GameSound::Play("powerget");
    if (gm->boosterHandler) gm->boosterHandler->UpdateGauge();
    // The effect takes its position from the block, so it is started before the manager removes
    // the block.
    if (auto* item = GameManager::TakeEffect<BoosterItem>("BoosterItemGet")) item->Init(WorldPosition());
    gm->RemoveBlock(this);
}

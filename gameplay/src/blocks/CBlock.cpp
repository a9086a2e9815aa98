/*
 * Drives a block on the board from set-up through hits, moves and undo to removal. SetInfo loads
 * the tile data, and Init ends in Show, which reads moveRange and rotDir, so the data must be
 * loaded first. Ball contacts lead to HitBlock, which spends life and may end in Die; power and
 * laser balls spread further hits through the manager's slots. Blocks share those slots, so a move
 * clears the old cell, changes height, fills the new cell and then animates. Tweens carry ids
 * built from the object's instance id, which lets later calls pause, finish or kill them.
 */
#include "gameplay/CBlock.h"

#include <cmath>
#include <cstdio>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Particles.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/GameSprites.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TurnAids.h"

using engine::Vec3;

namespace GameSprites {
// Only the first mark is replaced: "a{0}_{0}" with 5 gives "a5_{0}". A pattern without the mark
// comes back unchanged.
std::string Format(std::string_view pattern, int value) {
    std::string out(pattern);
    const auto at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, std::to_string(value));
    return out;
}

// Falls back to obj_ball when there are no preferences, the stored name is empty, or no sprite is
// found under it, so the result is never empty.
std::string BallSkin() {
    auto* prefs = engine::Preferences::Current();
    const std::string name = prefs ? prefs->TextValue("SELECT_BALL_NAME", "obj_ball") : "obj_ball";
    if (name.empty() || name == "obj_ball" || !engine::Sprites::Get(name)) return "obj_ball";
    return name;
}
}  // namespace GameSprites

// A slot counts as occupied only while its handle resolves, the tile has a type and the block is
// not marked removed. A block flagged by Die therefore stops counting even before its slot is
// reset.
bool BlockSlot::HasBlock() const {
    CBlock* b = Block.Get();
    return b && b->TT() != TileType::NONE && !b->IsRemove();
}

// ---------------------------------------------------------------- set-up

void CBlock::ChangeInfoPerTurn(int) {}

void CBlock::SetSprite(int index) { bgIndex = index; }

void CBlock::SetInfo() {}

void CBlock::SetLayer() {
    const int layer = engine::PhysicsQueries::LayerIndex("block");
    // A negative index leaves the layers as they were; otherwise the layer goes to the whole
    // object tree, children included.
    if (layer < 0) return;
    GetObject()->ForEachInTree([layer](engine::SceneObject* o) { o->SetLayer(layer); });
}

void CBlock::SetInfo(const Data::TileData& tileData) {
    baseLife = life = tileData.life;
    tileType = static_cast<TileType>(tileData.type);
    moveRange = tileData.moveRange;
    rotDir = tileData.rotDir;
    SetLifeText(life);
    isRemove = false;
    IsWillRemove = false;
    // Until SetUndoData stores a life this stays -1, and Undo would then mark the block removed.
    PrevLife = -1;
    // RemoveItem returns at once while released_ is set, so a reused block needs it cleared.
    released_ = false;
}

void CBlock::ShowFireCrackerDamage() {
    // The third overlay is optional; indices 0 and 1 are the ones CoShowDamageEffect flashes on
    // hits.
    if (damageSpriteRenderer.size() >= 3 && damageSpriteRenderer[2])
        damageSpriteRenderer[2]->GetObject()->SetLive(true);
}

void CBlock::ChangeOrderInLayer(int layer) {
    if (spriteRenderer) spriteRenderer->SetSortingOrder(layer);
    if (textLife) textLife->SetSortingOrder(layer);  // the number rises with its block
}

void CBlock::Init(float camSize, int index, int cx, int row, int visibleHeight) {
    // The scale follows the camera size but is capped at 1: a camSize of 2.84 gives 0.5, and 8
    // gives 1.
    scaleRatio = std::min(camSize / 5.68f, 1.0f);
    engine::SceneObject* o = GetObject();
    o->SetLocalScale({scaleRatio, scaleRatio, scaleRatio});
    o->SetLocalAngles({0, 0, 0});
    if (textLife) {
        textLife->GetObject()->SetLocalAngles({0, 0, 0});
        textLife->SetSortingOrder(0);
    }
    // Zero means no crash colour: CreateBlockCrashEffect does nothing until SetSprite stores a
    // positive index.
    bgIndex = 0;
    if (spriteRenderer) spriteRenderer->SetColor(engine::Color::White());
    Index = index;
    // baseX stays the column where the patrol starts, while x follows the block as TrackPatrolCell
    // runs.
    baseX = x = cx;
    baseHeight = height = row;
    o->SetName(std::to_string(x) + "/" + std::to_string(baseHeight));
    for (auto* d : damageSpriteRenderer)
        if (d) d->GetObject()->SetLive(false);
    // Row numbers fall as blocks descend, so a block starting at visibleHeight or higher waits
    // hidden, with its collider off.
    if (height < visibleHeight)
        Show();
    else
        Hide();
}

// ---------------------------------------------------------------- hits, damage, removal

void CBlock::SetLifeText(int value) {
    if (textLife) textLife->SetText(std::to_string(value));
}

Vec3 CBlock::WorldPosition() const { return GetObject()->Position(); }

// The removed mark is set first, so HasBlock and the checks in the hit sweeps already see the
// block as gone while score, effect and callback run. The manager's RemoveBlock comes last, after
// the position and bgIndex have been read.
void CBlock::Die(bool crashEffect, const std::function<void()>& lastAct) {
    isRemove = true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->scoreHandler) gm->scoreHandler->UpdateScore(WorldPosition());
    if (crashEffect) CreateBlockCrashEffect(this);
    if (lastAct) lastAct();
    if (gm) gm->RemoveBlock(this);
}

// Damages only blocks in visible rows and reports whether it did, which lets DecreaseLife skip
// both death and pulse. Life may drop below zero: 3 less 5 leaves -2.
bool CBlock::LoseLife(int count) {
    GameManager* gm = GameManager::Current();
    if (!gm || height >= gm->VisibleHeight() || isRemove) return false;
    life -= count;
    SetLifeText(life);
    return true;
}

bool CBlock::BaseRemove() {
    if (isRemove) return false;  // removed once: a second removal does nothing
    life = 0;
    // No crash effect is made on this path, but Die still updates the score.
    Die(false);
    return true;
}

void CBlock::RemoveBlock() { BaseRemove(); }

void CBlock::DecreaseLife(int count) {
    if (!LoseLife(count)) return;
    if (life <= 0) Die(true);
    if (!textLife) return;
    const std::string id = std::to_string(GetObject()->InstanceId()) + "_thunder";
    // Finishing an earlier pulse puts the text back at its resting scale before that scale is read
    // below. Read in mid-pulse, an enlarged size would be taken as the resting one.
    engine::tweens::Complete(id);
    engine::SceneObject* t = textLife->GetObject();
    const Vec3 s = t->LocalScale();
    engine::tweens::Sequence()
        .SetId(id)
        .BindLifetime(t)
        .AddGap(0.1f)
        .Append(engine::TweenScale(t, Vec3{s.x * 1.5f, s.y * 1.5f, s.z * 1.5f}, 0.25f))
        .Append(engine::TweenScale(t, s, 0.25f));
}

// Spends one life and reports whether the hit landed. A block with no life left refuses, so
// HitBlock does not call Die again for it.
bool CBlock::TakeHit() {
    if (life <= 0) return false;
    GameManager* gm = GameManager::Current();
    const bool power = gm && gm->boosterHandler && gm->boosterHandler->UseBooster();
    GameSound::Play(power ? "powerball" : "ball", true);
    life -= 1;
    if (gm && gm->stopBallHandler) gm->stopBallHandler->Reset();
    SetLifeText(life);
    ShowDamageEffect();
    // The sprite index comes from the share of life left: 5 of 20 passes 0.25. Without the casts,
    // integer division would pass 0.
    if (gm)
        SetSprite(
            GameManager::GetSpriteIndex(static_cast<float>(life) / static_cast<float>(gm->blockMaxLife)));
    return true;
}

void CBlock::HitBlock() {
    if (TakeHit() && life <= 0) Die(true);
}

void CBlock::ShowDamageEffect() {
    // No routine is started when there is nothing to flash or the object is not live.
    if (damageSpriteRenderer.empty() || !GetObject()->IsLive()) return;
    StartRoutine(CoShowDamageEffect());
}

engine::Routine CBlock::CoShowDamageEffect() {
    GameManager* gm = GameManager::Current();
    // Overlay 1 belongs to power-ball hits, overlay 0 to ordinary ones.
    const std::size_t k = gm && gm->boosterHandler && gm->boosterHandler->UseBooster() ? 1 : 0;
    if (k >= damageSpriteRenderer.size() || !damageSpriteRenderer[k]) co_return;
    engine::SceneObject* overlay = damageSpriteRenderer[k]->GetObject();
    // Switching the overlay off until the frame ends makes a new hit show as a separate flash,
    // even if an earlier one had left it on.
    overlay->SetLive(false);
    co_await engine::FrameEnd();
    overlay->SetLive(true);
    co_await engine::FrameEnd();
    overlay->SetLive(false);
}

// The block takes its own hit first, then spreads it; the power ball wins if the laser is active
// too. The spread calls HitBlock and not OnCollision, so a block struck this way does not spread
// the hit again.
void CBlock::OnCollision(const engine::ContactInfo&) {
    HitBlock();
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    if (gm->boosterHandler && gm->boosterHandler->UseBooster())
        BoosterHit();
    else if (gm->laserBallHandler && gm->laserBallHandler->UseLaser())
        Crosslaser();
}

void CBlock::OnTrigger(engine::Hitbox&) {}

void CBlock::OnContact(const engine::ContactInfo& collision) {
    engine::SceneObject* other = collision.hitObject.Get();
    if (other && other->Attached<Ball>()) OnCollision(collision);
}

void CBlock::OnOverlap(engine::Hitbox& other) { OnTrigger(other); }

// The sweeps ask this before each hit, and the base block accepts every cell. A block found in
// several cells of a sweep takes one hit for each cell it accepts.
bool CBlock::AcceptsCell(int, int) const { return true; }

void CBlock::BoosterHit() {
    GameManager* gm = GameManager::Current();
    if (!gm || gm->State() == GameManager::STATE::UNDO) return;
    // Covers the 3 by 3 cells around the block, without the block itself. At column 0 in a middle
    // row, column -1 is skipped and five neighbours remain.
    for (int c = x - 1; c <= x + 1; ++c) {
        if (c < 0 || c >= gm->Width()) continue;
        for (int r = height - 1; r <= height + 1; ++r) {
            if (r < 0 || r >= gm->Height() || !gm->SlotAt(c, r)) continue;
            CBlock* t = gm->TargetAt(c, r);
            if (!t || t == this || t->IsRemove() || !t->AcceptsCell(c, r)) continue;
            t->HitBlock();
        }
    }
}

void CBlock::Crosslaser() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (int c = 0; c < gm->Width(); ++c) {
        CBlock* t = gm->TargetAt(c, height);
        if (!t || t == this || t->IsRemove() || !t->AcceptsCell(c, height)) continue;
        t->HitBlock();
    }
    // The climb starts at row 0 and ends where the manager has no slot, so no column height is
    // needed here.
    for (int r = 0; gm->SlotAt(x, r); ++r) {
        CBlock* t = gm->TargetAt(x, r);
        if (!t) continue;
        // The block's own row is compared, not r, and the first block at or above the visible
        // height ends the sweep. Empty cells do not end it.
        if (t->Height() >= gm->VisibleHeight()) break;
        if (t == this || t->IsRemove() || !t->AcceptsCell(x, r)) continue;
        t->HitBlock();
    }
    GameSound::Play("line");
    // Two copies of the same effect, one turned by 90 degrees, form the cross.
    for (float angle : {0.0f, 90.0f})
        if (engine::SceneObject* line = GameManager::TakeEffect("ItemLine")) {
            line->SetPosition(WorldPosition());
            line->SetLocalAngles({0, 0, angle});
        }
}

void CBlock::CreateBlockCrashEffect(CBlock* cb) {
    if (!cb || cb->bgIndex <= 0) return;
    auto* fx = GameManager::TakeEffect<BlockCrashEffect>("BlockCrash");
    if (!fx) return;
    // The colour is a start colour, so it has to be set before Play emits particles.
    fx->SetColor(cb->bgIndex);
    fx->GetObject()->SetPosition(cb->WorldPosition());
    fx->Play();
}

// ---------------------------------------------------------------- cells, descent, rise

void CBlock::SetCollider(bool isOn) {
    if (collider2D) collider2D->SetEnabled(isOn);
}

void CBlock::LeaveCell() {
    GameManager* gm = GameManager::Current();
    BlockSlot* slot = gm ? gm->SlotAt(x, height) : nullptr;
    if (!slot) return;
    // A patroller passing over this cell may have switched the resident block's collider off, so
    // it is switched on again before the slot forgets both blocks.
    if (slot->HasBlock()) slot->Block->SetCollider(true);
    slot->Block.Reset();
    slot->MoveBlock.Reset();
}

void CBlock::EnterCell() {
    // A patroller does not take the Block handle; TrackPatrolCell registers it as MoveBlock, so it
    // can share a cell with a resting block.
    if (HasMoveRange()) return;
    GameManager* gm = GameManager::Current();
    if (BlockSlot* slot = gm ? gm->SlotAt(x, height) : nullptr) slot->Block = engine::Handle<CBlock>(this);
}

void CBlock::MoveDown() { ForceToMoveDown(); }

void CBlock::ForceToMoveDown() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    // A patroller pauses and descends whatever lies below, while other blocks stay where they are
    // if the next cell is taken.
    if (HasMoveRange())
        engine::tweens::Pause(MOVESIDEID);
    else if (gm->IsExistBlock(x, height - 1))
        return;
    // LeaveCell and EnterCell both find their slot from the current height, so the change must
    // stand between them: going from row 4 to 3 clears 4, then fills 3.
    LeaveCell();
    height -= 1;
    EnterCell();
    MoveAnimation();
}

void CBlock::MoveUp(int count) {
    // The callback in MoveAnimation starts the patrol again if the block ends in a visible row.
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    LeaveCell();
    height += count;
    EnterCell();
    MoveAnimation();
}

// Checks columns x to x + cellsWide - 1 in the row below. Without a manager the answer is false,
// which counts as blocked.
bool CBlock::CellsFreeBelow(int cellsWide) const {
    GameManager* gm = GameManager::Current();
    if (!gm) return false;
    for (int i = 0; i < cellsWide; ++i)
        if (gm->IsExistBlock(x + i, height - 1)) return false;
    return true;
}

// The pairs are column and row offsets from x and height: {1, 0} for a block at column 2, row 5
// means column 3, row 5. Offsets that fall where there is no slot are skipped.
void CBlock::LeaveFootprint(const std::pair<int, int>* cells, int count) {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (int i = 0; i < count; ++i) {
        BlockSlot* slot = gm->SlotAt(x + cells[i].first, height + cells[i].second);
        if (!slot) continue;
        if (slot->HasBlock()) slot->Block->SetCollider(true);
        slot->Block.Reset();
        slot->MoveBlock.Reset();
    }
}

void CBlock::EnterFootprint(const std::pair<int, int>* cells, int count) {
    GameManager* gm = GameManager::Current();
    if (!gm || HasMoveRange()) return;
    for (int i = 0; i < count; ++i)
        if (BlockSlot* slot = gm->SlotAt(x + cells[i].first, height + cells[i].second))
            slot->Block = engine::Handle<CBlock>(this);
}

// The row change is signed: -1 goes down one row, 2 goes up two. The footprint is cleared with the
// old height and entered with the new one.
void CBlock::FootprintMove(const std::pair<int, int>* cells, int count, int rows) {
    LeaveFootprint(cells, count);
    height += rows;
    EnterFootprint(cells, count);
    MoveAnimation();
}

void CBlock::MoveAnimation() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const std::string id = std::to_string(GetObject()->InstanceId()) + "_move";
    // A second move within the half second replaces the first, so the slide goes on from the
    // current position and two tweens do not pull at the same y.
    engine::tweens::Kill(id);
    const int visible = gm->VisibleHeight();
    engine::TweenLocalMoveY(GetObject(), kCellHeight * static_cast<float>(height) * gm->BlockScale(), 0.5f)
        .SetId(id)
        .WhenDone([self = engine::Handle<CBlock>(this), visible] {
            // The handle covers a block that is gone when the slide ends. Height is read now but
            // the limit was captured at the start: with 9 visible rows, row 8 resumes its patrol
            // and row 9 does not.
            CBlock* b = self.Get();
            if (b && b->height <= visible - 1 && b->HasMoveRange()) engine::tweens::Play(b->MOVESIDEID);
        });
}

// ---------------------------------------------------------------- undo, show, hide

void CBlock::SetUndoData() { PrevLife = life; }

// Restores the one saved life and derives the removed mark from it: 3 brings the block back, 0
// leaves it removed. Cell and position are not touched here.
void CBlock::Undo() {
    life = PrevLife;
    SetLifeText(life);
    isRemove = life <= 0;
}

void CBlock::SetBodyAlpha(float a) {
    if (spriteRenderer) {
        engine::Color c = spriteRenderer->GetColor();
        c.a = a;
        spriteRenderer->SetColor(c);
    }
    if (textLife) {
        engine::Color c = textLife->GetColor();
        c.a = a;
        textLife->SetColor(c);
    }
}

void CBlock::FadeIn(float seconds) {
    // Sprite and text share one id, so a single Kill stops both fades. They run from the current
    // alpha, which Hide leaves at 0.
    const std::string id = std::to_string(GetObject()->InstanceId()) + "_fade";
    engine::tweens::Kill(id);
    if (spriteRenderer) engine::TweenFade(spriteRenderer, 1.0f, seconds).SetId(id);
    if (textLife) engine::TweenFade(textLife, 1.0f, seconds).SetId(id);
}

void CBlock::Hide() {
    if (collider2D) collider2D->SetEnabled(false);
    // A fade still running would raise the alpha again after it is set to 0.
    engine::tweens::Kill(std::to_string(GetObject()->InstanceId()) + "_fade");
    SetBodyAlpha(0);
    if (spriteRenderer) spriteRenderer->SetEnabled(false);
    if (textLife) textLife->SetEnabled(false);
}

void CBlock::Show() {
    if (collider2D) collider2D->SetEnabled(true);
    if (spriteRenderer) spriteRenderer->SetEnabled(true);
    if (textLife) textLife->SetEnabled(true);
    FadeIn(0.5f);
    if (moveRange != 0) MoveSide();
    if (rotDir != 0) RotateBlock();
}

// ---------------------------------------------------------------- patrol and turning

void CBlock::MoveSide() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    MOVESIDEID = std::to_string(GetObject()->InstanceId()) + "_side";
    // Show runs again on a block that already patrols: keep the one patrol going.
    if (engine::tweens::HasRunningTween(MOVESIDEID)) {
        engine::tweens::Play(MOVESIDEID);
        return;
    }
    // The patrol runs in the board's own space, so it matches the cells at every block scale.
    const float cell = kCellWidth * gm->BlockScale();
    const int factor = moveRange < 0 ? -1 : 1;
    const int n = std::abs(moveRange);
    // Holds one x per cell of the path, counted outward from baseX: baseX 4 with moveRange -2
    // gives columns 4, 3 and 2.
    patrolList_.clear();
    for (int i = 0; i <= n; ++i) patrolList_.push_back(cell * static_cast<float>(baseX + i * factor));
    // The object's x is the cell position less this gap. The list above leaves the gap out, so
    // TrackPatrolCell adds it back before comparing.
    const float gap = gm->WidthGap();
    engine::SceneObject* o = GetObject();
    // The time grows with the distance, which keeps the speed at 0.7 seconds per cell: a range of
    // 3 takes 2.1 seconds each way.
    auto out = engine::TweenLocalMoveX(o, cell * static_cast<float>(x + moveRange) - gap, n * 0.7f)
                   .WithEase(engine::Ease::Linear);
    auto back = engine::TweenLocalMoveX(o, cell * static_cast<float>(x) - gap, n * 0.7f)
                    .WithEase(engine::Ease::Linear);
    // The sequence repeats without end, and its step callback keeps the slots in line with where
    // the block is.
    engine::tweens::Sequence()
        .SetId(MOVESIDEID)
        .BindLifetime(o)
        .Repeat(-1, engine::LoopType::Restart)
        .WithEase(engine::Ease::Linear)
        .Append(out)
        .Append(back)
        .WhenStepped([self = engine::Handle<CBlock>(this)] {
            if (CBlock* b = self.Get()) b->TrackPatrolCell();
        });
}

// Moves the patroller's claim on the board to the cell nearest its current position. With cells 1
// wide, baseX 2 and moveRange 2 the list is 2, 3, 4; a position of 3.4 is nearest to 3, so x
// becomes 3.
void CBlock::TrackPatrolCell() {
    GameManager* gm = GameManager::Current();
    if (!gm || patrolList_.empty() || isRemove) return;
    const float v = std::fabs(GetObject()->LocalPosition().x + gm->WidthGap());
    int nearest = 0;
    float best = 99;
    for (std::size_t i = 0; i < patrolList_.size(); ++i) {
        const float d = std::fabs(std::fabs(patrolList_[i]) - v);
        if (d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    const int factor = moveRange < 0 ? -1 : 1;
    // Every cell of the path is released before one is claimed, so a resting block gets its
    // collider back once the patroller has moved on.
    for (std::size_t i = 0; i < patrolList_.size(); ++i) {
        BlockSlot* slot = gm->SlotAt(baseX + static_cast<int>(i) * factor, height);
        if (!slot) continue;
        if (slot->HasBlock()) slot->Block->SetCollider(true);
        slot->MoveBlock.Reset();
    }
    if (BlockSlot* slot = gm->SlotAt(baseX + factor * nearest, height)) {
        // The resting block in the shared cell gets no contacts while the patroller is over it.
        if (slot->HasBlock()) slot->Block->SetCollider(false);
        slot->MoveBlock = engine::Handle<CBlock>(this);
    }
    // Sweeps and LeaveCell work from x, so it has to follow the patrol.
    x = baseX + factor * nearest;
}

void CBlock::RotateBlock() {
    ROTATIONID = std::to_string(GetObject()->InstanceId()) + "_rot";
    if (rotDir != 1 && rotDir != -1) return;
    if (engine::tweens::HasRunningTween(ROTATIONID)) {
        engine::tweens::Play(ROTATIONID);
        return;
    }
    const float step = -static_cast<float>(rotDir) * 150.0f;
    engine::SceneObject* o = GetObject();
    // The tween's value is unused; it serves as an endless clock whose step callback turns the
    // object. With rotDir 1 and a fixed step of 0.02 seconds, each call adds -3 degrees.
    engine::tweens::Virtual(0, 1, 1, [](float) {})
        .SetId(ROTATIONID)
        .BindLifetime(o)
        .Repeat(-1)
        .WhenStepped([h = engine::Handle<engine::SceneObject>(o), step] {
            engine::SceneObject* obj = h.Get();
            if (!obj) return;
            Vec3 e = obj->LocalAngles();
            e.z += step * engine::Time::fixedStepSeconds();
            obj->SetLocalAngles(e);
        });
}

void CBlock::PlayAnimation() {
    if (HasMoveRange()) engine::tweens::Play(MOVESIDEID);
    if (HasRotationDir()) engine::tweens::Play(ROTATIONID);
}

void CBlock::PauseAnimation() {
    if (HasMoveRange()) engine::tweens::Pause(MOVESIDEID);
    if (HasRotationDir()) engine::tweens::Pause(ROTATIONID);
}

void CBlock::KillAnimation() {
    // Both ids stay empty until MoveSide or RotateBlock has run, so a block that never did either
    // has nothing to kill here.
    if (!MOVESIDEID.empty()) engine::tweens::Kill(MOVESIDEID);
    if (!ROTATIONID.empty()) engine::tweens::Kill(ROTATIONID);
    const std::string id = std::to_string(GetObject()->InstanceId());
    engine::tweens::Kill(id + "_move");
    engine::tweens::Kill(id + "_fade");
    // The pulses end at their own end, so the next use of a pooled block keeps its sizes.
    engine::tweens::Kill(id + "_thunder", true);
    // This pulse is the one item blocks start on their whole object, not just on the text.
    engine::tweens::Kill(id + "_copyball", true);
}

void CBlock::SetTextSize(float blockScale) {
    if (textLife && blockScale <= 1) textLife->SetFontSize(textLife->FontSize() * 1.3f);
}

// ---------------------------------------------------------------- crash effect

bool BlockCrashEffect::ParseHtmlColor(const std::string& text, engine::Color& out) {
    // Takes "#RRGGBB" or "#RRGGBBAA". The result is written only after all digits have been read,
    // so a failed parse leaves out unchanged.
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    int v[4] = {0, 0, 0, 255};
    // The digits of a channel sit at i + 1 and i + 2, past the hash, and i / 2 is the channel.
    // "#FF8000" gives 255, 128, 0, with alpha left at 255.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned b = 0;
        for (std::size_t k = 1; k <= 2; ++k) {
            const char ch = text[i + k];
            b <<= 4;
            if (ch >= '0' && ch <= '9')
                b |= static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                b |= static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                b |= static_cast<unsigned>(ch - 'A' + 10);
            else
                return false;
        }
        v[i / 2] = static_cast<int>(b);
    }
    out = engine::Color::FromBytes(v[0], v[1], v[2], v[3]);
    return true;
}

// The index counts from 1, since 0 stands for no colour: 1 picks Colors[0]. An index out of range
// or a text that does not parse leaves the particles' colours as they were.
void BlockCrashEffect::SetColor(int index) {
    if (index < 1 || index > static_cast<int>(Colors.size())) return;
    engine::Color c;
    if (!ParseHtmlColor(Colors[static_cast<std::size_t>(index - 1)], c)) return;
    for (auto* p : particles)
        if (p) p->SetStartColor(c);
}

void BlockCrashEffect::Play() {
    for (auto* p : particles)
        if (p) p->Play();
}

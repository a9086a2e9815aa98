/*
 * Blows up bomb blocks, among them the random bomb that fires at up to five others. A bomb that
 * loses its last life goes through Die with its blast as the callback, while RemoveBlock, called
 * by other blasts, sets it off directly, so bombs can chain into each other. A blast turns its
 * shape into cell indices, and SweepCell clears both occupants of a cell. The random bomb marks
 * its targets, sends a bullet to each and holds the turn while they fly.
 */
#include "gameplay/BombBlocks.h"

#include <cmath>
#include <random>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameRandom.h"
#include "gameplay/GameSound.h"
#include "gameplay/GameSprites.h"
#include "gameplay/MultiCellBlocks.h"
#include "gameplay/ScoreHandler.h"

namespace {

std::mt19937& Random() { return GameRandom::Generator(); }

int SparkIndex(TileType t) {
    switch (t) {
        case TileType::BOMB: return 0;
        case TileType::COLUMNBOMB: return 1;
        case TileType::CROSSBOMB: return 2;
        case TileType::AROUNDBOMB: return 3;
        default: return -1;
    }
}

void Effect(const char* name, engine::Vec3 at, float angle) {
    // Without an effect object the blast still goes on, only unseen.
    if (engine::SceneObject* fx = GameManager::TakeEffect(name)) {
        fx->SetPosition(at);
        fx->SetLocalAngles({0, 0, angle});
    }
}

// The random bomb's hold on the end of the turn; runs on the manager, which outlives the block.
engine::Routine HoldTurn(engine::Handle<GameManager> manager) {
    if (GameManager* gm = manager.Get()) gm->HoldTurn();
    // Longer than the 0.8 second flight of a bullet, so the turn is still held when the targets
    // are hit. The handle is looked up again afterwards, since the manager may be gone by then.
    co_await engine::Sleep(1.1f);
    if (GameManager* gm = manager.Get()) gm->ReleaseTurn();
}

}  // namespace

// ---------------------------------------------------------------- BombBlock

void BombBlock::SetInfo() {
    const char* sprite = nullptr;
    switch (tileType) {
        case TileType::BOMB: sprite = "brick_bomb_horiznontal"; break;
        case TileType::COLUMNBOMB: sprite = "brick_bomb_vertical"; break;
        case TileType::CROSSBOMB: sprite = "brick_bomb_cross"; break;
        case TileType::AROUNDBOMB: sprite = "brick_bomb_around"; break;
        default: break;
    }
    if (spriteRenderer && sprite) spriteRenderer->SetSprite(sprite);
}

void BombBlock::Hide() {
    CBlock::Hide();
    for (auto* s : sparks)
        if (s) s->SetLive(false);
}

void BombBlock::Show() {
    CBlock::Show();
    // All sparks go dark first, so one lit for an earlier tile type does not stay on.
    for (auto* s : sparks)
        if (s) s->SetLive(false);
    const int k = SparkIndex(tileType);
    if (k >= 0 && sparks[k]) sparks[k]->SetLive(true);
}

void BombBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    GameSound::Play("bomb", true);
    Die(true, [this] { Blast(); });
}

void BombBlock::DecreaseLife(int count) {
    if (!LoseLife(count) || life > 0) return;
    GameSound::Play("bomb", true);
    Die(true, [this] { Blast(); });
}

// Other blasts set the bomb off through here. Blast may reach another bomb whose sweep comes back
// over this cell, so BaseRemove comes first, and a false result ends the chain.
void BombBlock::RemoveBlock() {
    if (!BaseRemove()) return;
    GameSound::Play("bomb", true);
    Blast();
}

void BombBlock::Blast() {
    switch (tileType) {
        case TileType::BOMB: RemoveRowLine(); break;
        case TileType::COLUMNBOMB: RemoveColumnLine(); break;
        case TileType::CROSSBOMB:
            RemoveRowLine();
            RemoveColumnLine();
            break;
        case TileType::AROUNDBOMB: RemoveAround(); break;
        default: break;
    }
}

bool BombBlock::CanRemoveBlock(int index, CBlock* cb) const {
    if (!cb || cb == this || cb->IsRemove()) return false;
    switch (cb->TT()) {
        case TileType::ROWHIT:
        case TileType::COLUMNHIT:
        case TileType::MOVEUP:
        case TileType::INFINITYFIXED:
        case TileType::BALLADD:
        case TileType::BOOSTER:
        case TileType::GC: return false;
        default: break;
    }
    GameManager* gm = GameManager::Current();
    // A width of 1 stands in when there is no manager, so the remainder and the division below
    // stay defined.
    const int w = gm ? gm->Width() : 1;
    return cb->AcceptsCell(index % w, index / w);
}

void BombBlock::SweepCell(int index) {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const int w = gm->Width();
    BlockSlot* slot = gm->SlotAt(index % w, index / w);
    if (!slot) return;
    // Walks the handles, not stored block pointers: removing the first occupant can set off
    // further blasts, and the second is then read as they left it.
    for (engine::Handle<CBlock>* h : {&slot->Block, &slot->MoveBlock}) {
        CBlock* cb = h->Get();
        if (!CanRemoveBlock(index, cb)) continue;
        CreateBlockCrashEffect(cb);
        cb->RemoveBlock();
    }
}

void BombBlock::RemoveRowLine() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const int w = gm->Width();
    // A bomb outside the visible rows clears nothing, but its line effect is still shown.
    if (height >= 0 && height < gm->VisibleHeight())
        for (int c = 0; c < w; ++c) SweepCell(height * w + c);
    Effect("BombLine", WorldPosition(), 0);
}

void BombBlock::RemoveColumnLine() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const int w = gm->Width();
    // Climbs from row 0 until the slots end or a block at or above the visible height turns up.
    // The height is asked of the blocks, so an empty slot does not stop the climb.
    for (int r = 0; gm->SlotAt(x, r); ++r) {
        BlockSlot* slot = gm->SlotAt(x, r);
        CBlock* rest = slot->Block.Get();
        CBlock* patrol = slot->MoveBlock.Get();
        if ((rest && rest->Height() >= gm->VisibleHeight()) ||
            (patrol && patrol->Height() >= gm->VisibleHeight()))
            break;
        SweepCell(r * w + x);
    }
    Effect("BombLine", WorldPosition(), 90);
}

void BombBlock::RemoveAround() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const int w = gm->Width();
    // Visits the 3 by 3 square around the bomb, cut off at the edges. The middle is included:
    // CanRemoveBlock refuses the bomb itself, but the slot's other occupant can still go.
    for (int c = x - 1; c <= x + 1; ++c) {
        if (c < 0 || c >= w) continue;
        for (int r = height - 1; r <= height + 1; ++r) {
            if (r < 0 || r >= gm->Height() || !gm->SlotAt(c, r)) continue;
            SweepCell(r * w + c);
        }
    }
    Effect("BombCircle", WorldPosition(), 0);
}

// ---------------------------------------------------------------- RandomBombBlock

void RandomBombBlock::SetInfo() { removeBlockCount = 5; }

void RandomBombBlock::Hide() {
    CBlock::Hide();
    if (icon) icon->SetLive(false);
}

void RandomBombBlock::Show() {
    CBlock::Show();
    if (icon) icon->SetLive(true);
}

void RandomBombBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    Die(true, [this] { RemoveRandomBlock(); });
}

void RandomBombBlock::DecreaseLife(int count) {
    if (!LoseLife(count) || life > 0) return;
    Die(true, [this] { RemoveRandomBlock(); });
}

void RandomBombBlock::RemoveBlock() {
    if (BaseRemove()) RemoveRandomBlock();
}

void RandomBombBlock::RemoveRandomBlock() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    std::vector<CBlock*> candidates;
    int bombs = 0;
    const auto& list = gm->RemoveBlocks();
    for (int i = 0; i < gm->leftRemoveBlockCount(); ++i) {
        CBlock* b = list[static_cast<std::size_t>(i)].Get();
        // Blocks already marked by another random bomb are left out, so two bombs do not spend
        // shots on the same target.
        if (!b || b->Height() >= gm->VisibleHeight() || b->HasMoveRange() || b->IsRemove() || b->IsWillRemove)
            continue;
        const TileType t = b->TT();
        if (t == TileType::ALLBOMB || t == TileType::INFINITYFIXED || t == TileType::GC || t == TileType::CC)
            continue;
        candidates.push_back(b);
        if (t == TileType::RANDOMBOMB || t == TileType::BOMB) ++bombs;
    }
    // With at least five other candidates the bombs are dropped: 8 candidates with 3 bombs leave
    // 5, enough for all five shots. With 7 and 3 only 4 would be left, so the bombs stay in.
    if (static_cast<int>(candidates.size()) - bombs > 4)
        std::erase_if(candidates,
                      [](CBlock* b) { return b->TT() == TileType::RANDOMBOMB || b->TT() == TileType::BOMB; });
    if (!candidates.empty()) GameSound::Play("firecracker");
    while (removeBlockCount > 0 && !candidates.empty()) {
        const std::size_t pick =
            std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(Random());
        CBlock* target = candidates[pick];
        // Taken out so that it cannot be drawn twice. The shot is spent even when no bullet is
        // available.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        removeBlockCount -= 1;
        auto* bullet = GameManager::TakeEffect<RandomBombBullet>("RandomAim");
        if (!bullet) continue;
        // The root has to stand on the target, because SetAim flies the inner bullet to local (0,
        // 0, 0).
        bullet->GetObject()->SetPosition(target->GetObject()->Position());
        target->IsWillRemove = true;
        bullet->SetAim(this, target);
    }
    gm->StartRoutine(HoldTurn(engine::Handle<GameManager>(gm)));
}

// ---------------------------------------------------------------- RandomBombBullet

void RandomBombBullet::OnDeactivate() {
    // Keeps a bullet that is switched off from carrying its old flight or target into its next
    // use.
    if (flight_) flight_.Kill();
    flight_ = {};
    cblock = {};
}

// Gives 0 for a target straight above, -90 for one to the right and 90 for one to the left.
float RandomBombBullet::CalcAngle(engine::Vec3 from, engine::Vec3 to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    // The turn from up (0, 1) to the direction, counter-clockwise.
    return std::atan2(-dx, dy) * engine::math::kRad2Deg;
}

void RandomBombBullet::SetAim(CBlock* startBlock, CBlock* endBlock) {
    if (!bullet || !startBlock || !endBlock) return;
    // The previous flight left the scale at 0.7.
    bullet->SetLocalScale({1, 1, 1});
    cblock = engine::Handle<CBlock>(endBlock);
    endBlock->ShowFireCrackerDamage();
    const engine::Vec3 start = startBlock->GetObject()->Position();
    bullet->SetLocalAngles({0, 0, CalcAngle(start, endBlock->GetObject()->Position())});
    bullet->SetPosition(start);
    engine::Handle<RandomBombBullet> self(this);
    GameManager* gm = GameManager::Current();
    // Kept to compare on landing, so a bullet that lands after the level has changed removes
    // nothing.
    levelSerial_ = gm ? gm->LevelSerial() : 0;
    flight_ =
        engine::tweens::Sequence()
            .SetTarget(this)
            .BindLifetime(bullet)
            .Insert(0, engine::TweenScale(bullet, 1.1f, 0.2f))
            .Insert(0.1f, engine::TweenScale(bullet, 0.7f, 0.6f))
            .Insert(
                0,
                engine::TweenLocalMove(bullet, engine::Vec3{0, 0, 0}, 0.8f).WithEase(engine::Ease::InCubic))
            .WhenDone([self] {
                RandomBombBullet* b = self.Get();
                if (!b) return;
                // Cleared before the release below, so OnDeactivate does not kill the sequence
                // from inside its own callback.
                b->flight_ = {};
                GameManager* manager = GameManager::Current();
                const bool sameLevel = manager && manager->LevelSerial() == b->levelSerial_;
                // A target already removed by a blast or a sweep is not removed (nor scored) again.
                if (CBlock* target = b->cblock.Get(); sameLevel && target && !target->IsRemove()) {
                    target->CreateBlockCrashEffect(target);
                    target->RemoveBlock();
                }
                Quorvane::ObjectPoolManager::Release(b->GetObject());
            });
}

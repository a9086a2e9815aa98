/*
 * Implements the single-cell blocks whose state decides whether a hit counts: ones that open and
 * close, ones under a lock, countdown or chain, the key that opens the locks, and the block that
 * pays coins. The overrides mostly test the state and then pass the call on to CBlock. State
 * changes come from descending, rising, hits or undo, and each change updates the picture along
 * with the flag. Several blocks compare their height with the visible rows, so the base move must
 * run before that test.
 */
#include "gameplay/StatefulBlocks.h"

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Wallet.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/media/Animator.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/GameSprites.h"
#include "gameplay/ScoreHandler.h"

namespace {

// Without a manager this gives 0, so no row counts as visible and the flips that depend on height
// do not happen.
int VisibleRows() {
    GameManager* gm = GameManager::Current();
    return gm ? gm->VisibleHeight() : 0;
}

void BandSprite(engine::SpriteView* r, int index) {
    if (r) r->SetSprite(GameSprites::Format("obj_brick_{0}", index));
}

// An effect the pool cannot supply is skipped, since it is just decoration.
void PoolEffect(const char* name, engine::Vec3 at) {
    if (engine::SceneObject* fx = GameManager::TakeEffect(name)) fx->SetPosition(at);
}

void SetLive(engine::SceneObject* o, bool on) {
    if (o) o->SetLive(on);
}

// Switches the sprite's whole object, not just the renderer, so its children go with it.
void SetLive(engine::SpriteView* r, bool on) {
    if (r) r->GetObject()->SetLive(on);
}

}  // namespace

// ---------------------------------------------------------------- ChangeBlock

void ChangeBlock::ChangeInfoPerTurn(int info) {
    // The previous trigger is reset first, so a pending "close" cannot fire after the block was
    // told to open.
    if (animator && !lastAnimation.empty()) animator->ResetTrigger(lastAnimation);
    isOpen = info == 1;
    lastAnimation = isOpen ? "open" : "close";
    if (animator) animator->SetTrigger(lastAnimation);
    // The tile type follows the state because other code asks for it: IsBreakBlock rejects a
    // closed block by its CC type.
    tileType = isOpen ? TileType::CO : TileType::CC;
}

void ChangeBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

// While closed, damage that does not come from a ball, such as thunder, is dropped here too.
void ChangeBlock::DecreaseLife(int count) {
    if (isOpen) CBlock::DecreaseLife(count);
}

void ChangeBlock::HitBlock() {
    if (isOpen) CBlock::HitBlock();
}

void ChangeBlock::OnCollision(const engine::ContactInfo& c) {
    if (isOpen) CBlock::OnCollision(c);
}

// Flips after the descent, but not while in the top visible row or above. With 10 visible rows, a
// step from 10 to 9 keeps the state and one from 9 to 8 flips it, so the block comes into view in
// the state it already had.
void ChangeBlock::MoveDown() {
    CBlock::MoveDown();
    if (height < VisibleRows() - 1) ChangeInfoPerTurn(isOpen ? 0 : 1);
}

// The metal body is a separate part that the base call does not get passed, so it is switched here
// and again in Show.
void ChangeBlock::Hide() {
    CBlock::Hide();
    if (metalBody) metalBody->SetEnabled(false);
}

void ChangeBlock::Show() {
    CBlock::Show();
    if (metalBody) metalBody->SetEnabled(true);
}

// ---------------------------------------------------------------- FixedChangeBlock

void FixedChangeBlock::ChangeInfoPerTurn(int info) {
    if (animator && !lastAnimation.empty()) animator->ResetTrigger(lastAnimation);
    // Just 1 means open; any other value closes the block. The type moves between FCO and FCC so
    // that queries by tile type see the current state.
    isOpen = info == 1;
    lastAnimation = isOpen ? "open" : "close";
    if (animator) animator->SetTrigger(lastAnimation);
    tileType = isOpen ? TileType::FCO : TileType::FCC;
}

void FixedChangeBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

void FixedChangeBlock::HitBlock() {
    if (isOpen) CBlock::HitBlock();
}

void FixedChangeBlock::OnCollision(const engine::ContactInfo& c) {
    if (isOpen) CBlock::OnCollision(c);
}

// The base move is left out on purpose of the type: the block keeps its row and flips on each
// call, whatever its height.
void FixedChangeBlock::MoveDown() { ChangeInfoPerTurn(isOpen ? 0 : 1); }

// ---------------------------------------------------------------- GhostBlock

void GhostBlock::ChangeInfoPerTurn(int info) {
    // A closed ghost is half transparent, has no active hitbox so balls pass through it, and hides
    // its life number.
    isOpen = info == 1;
    tileType = isOpen ? TileType::GO : TileType::GC;
    if (spriteRenderer)
        spriteRenderer->SetColor(isOpen ? engine::Color::White() : engine::Color{1, 1, 1, 0.5f});
    if (collider2D) collider2D->SetEnabled(isOpen);
    if (textLife) textLife->SetEnabled(isOpen);
    if (ghost) ghost->SetSprite(isOpen ? "brick_ghost_on" : "brick_ghost_off");
}

// Rebuilds looks and hitbox from the tile type, which ChangeInfoPerTurn keeps in step with isOpen,
// so repeated calls do not flip the state.
void GhostBlock::ApplyState() { ChangeInfoPerTurn(tileType == TileType::GO ? 1 : 0); }

void GhostBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

void GhostBlock::SetInfo() {
    // The state must be applied first, because it can enable the hitbox and text that a block
    // above the visible rows then needs switched off.
    ApplyState();
    if (height >= VisibleRows()) {
        if (spriteRenderer) spriteRenderer->SetEnabled(false);
        if (collider2D) collider2D->SetEnabled(false);
        if (textLife) textLife->SetEnabled(false);
        SetLive(ghost, false);
    }
}

void GhostBlock::ChangeOrderInLayer(int layer) {
    if (spriteRenderer) spriteRenderer->SetSortingOrder(layer);
    if (ghost) ghost->SetSortingOrder(layer);
    if (textLife) textLife->SetSortingOrder(layer);
}

void GhostBlock::DecreaseLife(int count) {
    if (isOpen) CBlock::DecreaseLife(count);
}

void GhostBlock::HitBlock() {
    if (isOpen) CBlock::HitBlock();
}

void GhostBlock::OnCollision(const engine::ContactInfo& c) {
    if (isOpen) CBlock::OnCollision(c);
}

void GhostBlock::SetCollider(bool isOn) {
    // A request to enable is honoured just while open. The manager's RemoveBlock enables the
    // hitbox of the block behind a moving one, and a closed ghost must stay passable then.
    if (collider2D) collider2D->SetEnabled(isOpen && isOn);
}

void GhostBlock::MoveUp(int count) {
    CBlock::MoveUp(count);
    // Rising opens the ghost whatever its state was. If it ends above the visible rows its overlay
    // is hidden, and MoveLineUp then calls Hide.
    ChangeInfoPerTurn(1);
    if (height >= VisibleRows()) SetLive(ghost, false);
}

// Same rule as ChangeBlock: the state flips after the move, but not in the top visible row or
// above.
void GhostBlock::MoveDown() {
    CBlock::MoveDown();
    if (height < VisibleRows() - 1) ChangeInfoPerTurn(isOpen ? 0 : 1);
}

void GhostBlock::Show() {
    if (spriteRenderer) spriteRenderer->SetEnabled(true);
    if (textLife) {
        engine::Color c = textLife->GetColor();
        c.a = 1;
        textLife->SetColor(c);
    }
    SetLive(ghost, true);
    if (spriteRenderer) {
        engine::Color c = spriteRenderer->GetColor();
        c.a = 1;
        spriteRenderer->SetColor(c);
    }
    // Must come last: the lines above make everything opaque, and this puts a closed ghost back to
    // half alpha with its text and hitbox off.
    ApplyState();
}

// ---------------------------------------------------------------- LockBlock and KeyBlock

void LockBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

// Each lock block starts locked, with its life hidden. The lock picture is held back above the
// visible rows, and Show brings it in later.
void LockBlock::SetInfo() {
    isLock = true;
    const bool visible = height < VisibleRows();
    SetLive(img_lock, visible);
    if (textLife) textLife->GetObject()->SetLive(false);
    SetLive(lockAnimation, false);
}

// The state changes at any height, but the unlocking animation is played just where the player can
// see it.
void LockBlock::UnLock() {
    isLock = false;
    SetLive(img_lock, false);
    if (textLife) textLife->GetObject()->SetLive(true);
    if (height < VisibleRows()) SetLive(lockAnimation, true);
}

void LockBlock::Lock() {
    isLock = true;
    SetLive(img_lock, true);
    if (textLife) textLife->GetObject()->SetLive(false);
    SetLive(lockAnimation, false);
}

// With the lock on, life stays the same, so OnClickThunder sees no damage and shows no number for
// this block.
void LockBlock::DecreaseLife(int count) {
    if (!isLock) CBlock::DecreaseLife(count);
}

void LockBlock::HitBlock() {
    if (!isLock) CBlock::HitBlock();
}

void LockBlock::OnCollision(const engine::ContactInfo& c) {
    if (!isLock) CBlock::OnCollision(c);
}

void LockBlock::Hide() {
    CBlock::Hide();
    SetLive(img_lock, false);
}

void LockBlock::Show() {
    CBlock::Show();
    // Follows the current state, since a key may have opened the lock while the block was still
    // out of view.
    SetLive(img_lock, isLock);
}

// One key opens every lock block in the manager's list, including those above the visible rows.
// The type test comes first, so the cast is tried on lock blocks alone.
void KeyBlock::OpenLocks() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (auto& h : gm->Blocks())
        if (CBlock* b = h.Get(); b && b->TT() == TileType::LOCK)
            if (auto* lock = dynamic_cast<LockBlock*>(b)) lock->UnLock();
    GameSound::Play("locker");
    PoolEffect("KeyOpen", WorldPosition());
}

// The locks open when the key dies, not on each hit. DecreaseLife and RemoveBlock lead to the same
// OpenLocks, so every way of losing the key has the same result.
void KeyBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    Die(false, [this] { OpenLocks(); });
}

void KeyBlock::DecreaseLife(int count) {
    if (!LoseLife(count) || life > 0) return;
    Die(false, [this] { OpenLocks(); });
}

void KeyBlock::RemoveBlock() {
    if (BaseRemove()) OpenLocks();
}

void KeyBlock::Undo() {
    CBlock::Undo();
    // Read after the base undo. A key that is still dead leaves the locks open; one that has life
    // again closes them.
    if (life <= 0) return;
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (auto& h : gm->Blocks())
        if (CBlock* b = h.Get(); b && b->TT() == TileType::LOCK)
            if (auto* lock = dynamic_cast<LockBlock*>(b)) lock->Lock();
}

// ---------------------------------------------------------------- LockDropBlock

void LockDropBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

void LockDropBlock::SetInfo() {
    isOpen = false;
    // The tile type sets how many turns the cover lasts, and the picture number is one lower:
    // LOCKDROP3 starts at 3 with brick_land_2.
    if (tileType == TileType::LOCKDROP1) downCount = 1;
    if (tileType == TileType::LOCKDROP2) downCount = 2;
    if (tileType == TileType::LOCKDROP3) downCount = 3;
    if (lockdrop) lockdrop->SetSprite(GameSprites::Format("brick_land_{0}", downCount - 1));
}

// The argument is ignored; each call takes one turn off. From 3, two calls show brick_land_1 and
// brick_land_0, and the third opens the block and hides the cover.
void LockDropBlock::ChangeInfoPerTurn(int) {
    downCount -= 1;
    if (lockdrop) lockdrop->SetSprite(GameSprites::Format("brick_land_{0}", downCount - 1));
    if (downCount <= 0) {
        isOpen = true;
        SetLive(lockdrop, false);
    }
}

void LockDropBlock::DecreaseLife(int count) {
    if (isOpen) CBlock::DecreaseLife(count);
}

void LockDropBlock::HitBlock() {
    if (isOpen) CBlock::HitBlock();
}

void LockDropBlock::OnCollision(const engine::ContactInfo& c) {
    if (isOpen) CBlock::OnCollision(c);
}

void LockDropBlock::MoveDown() {
    CBlock::MoveDown();
    // Counting starts below the top visible row and stops once open, so turns spent waiting above
    // the view do not use up the countdown.
    if (height < VisibleRows() - 1 && !isOpen) ChangeInfoPerTurn(0);
}

void LockDropBlock::Hide() {
    CBlock::Hide();
    SetLive(lockdrop, false);
}

void LockDropBlock::Show() {
    CBlock::Show();
    SetLive(lockdrop, true);
}

// ---------------------------------------------------------------- ChainBlock

void ChainBlock::SetSprite(int index) {
    bgIndex = index;
    BandSprite(spriteRenderer, index);
}

void ChainBlock::SetInfo() {
    // Both flags are set, so an undo before the first SetUndoData still finds the chain in place.
    isLock = prevIsLock = true;
    SetLive(chain, true);
}

void ChainBlock::BreakChain() {
    isLock = false;
    SetLive(chain, false);
    GameSound::Play("chain");
    PoolEffect("ChainCrash", WorldPosition());
}

// The hit that breaks the chain costs no life; the next one reaches CBlock. OnCollision splits the
// same way.
void ChainBlock::HitBlock() {
    if (isLock)
        BreakChain();
    else
        CBlock::HitBlock();
}

void ChainBlock::OnCollision(const engine::ContactInfo& c) {
    if (isLock)
        BreakChain();
    else
        CBlock::OnCollision(c);
}

void ChainBlock::MoveUp(int count) {
    CBlock::MoveUp(count);
    if (height >= VisibleRows()) {
        // A block pushed out of view loses its chain, because MoveDown refuses chained blocks and
        // it could not come back down. The undo copy is cleared too, so undo does not restore the
        // chain.
        isLock = prevIsLock = false;
        SetLive(chain, false);
    }
}

void ChainBlock::MoveDown() {
    // A chained block holds its row until the chain is broken.
    if (!isLock) CBlock::MoveDown();
}

// Life and chain are saved together, so that Undo brings back a matching pair.
void ChainBlock::SetUndoData() {
    PrevLife = life;
    prevIsLock = isLock;
}

void ChainBlock::Undo() {
    CBlock::Undo();
    isLock = prevIsLock;
    SetLive(chain, isLock);
}

// ---------------------------------------------------------------- CoinAddBlock

void CoinAddBlock::ChangeOrderInLayer(int layer) {
    if (spriteRenderer) spriteRenderer->SetSortingOrder(layer);
    if (textLife) textLife->SetSortingOrder(layer);
}

// The coins are gained before the manager releases the block, because GainCoin still needs its
// position and Index.
void CoinAddBlock::HitBlock() {
    if (!TakeHit() || life > 0) return;
    isRemove = true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->scoreHandler) gm->scoreHandler->UpdateScore(WorldPosition());
    CreateBlockCrashEffect(this);
    GainCoin();
    if (gm) gm->RemoveBlock(this);
}

void CoinAddBlock::RemoveBlock() {
    // Keeps a block that was already destroyed by a hit from paying a second time.
    if (isRemove) return;
    life = 0;
    isRemove = true;
    GameManager* gm = GameManager::Current();
    if (gm && gm->scoreHandler) gm->scoreHandler->UpdateScore(WorldPosition());
    CreateBlockCrashEffect(this);
    GainCoin();
    if (gm) gm->RemoveBlock(this);
}

void CoinAddBlock::GainCoin() {
    GameSound::Play("gold");
    GameManager* gm = GameManager::Current();
    // The coins are paid together with the record of the taken tile, so a tile is never recorded
    // as paid while its coins are lost; the coin flight of the play page is only the picture.
    if (!Quorvane::Wallet::IsValid()) {
        engine::Log::Error("CoinAddBlock: no wallet; the coins of tile " + std::to_string(Index) +
                           " are not paid and the tile stays untaken");
    } else {
        // The coins and the taken tile are one commit.
        engine::Preferences::Batch batch(engine::Preferences::Current());
        Quorvane::Wallet::Gain("coin", coinCount, "coinblock");
        if (Data::GameData* gameData = gm ? gm->GameDataHolder() : nullptr) {
            // CoinTaken looks this index up when the level is built again, and the tile then
            // becomes a plain block.
            gameData->record().coinAddBlockIndex.push_back(Index);
            gameData->SaveContext();
        } else {
            engine::Log::Warning("CoinAddBlock: no save record; tile " + std::to_string(Index) +
                                 " is not recorded");
        }
        // Runs while the batch is still open, so this save belongs to the same commit as the
        // record above.
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
    }
    PoolEffect("CoinBrickCrash", WorldPosition());
    if (gm && gm->OnCoinAnimation.HasListeners()) gm->OnCoinAnimation.Invoke(WorldPosition(), [] {});
}

void CoinAddBlock::Hide() {
    CBlock::Hide();
    SetLive(goEffect, false);
}

void CoinAddBlock::Show() {
    CBlock::Show();
    SetLive(goEffect, true);
}

// GameManager's booster presses: hammer, laser ball, thunder, double ball and the undo. Each paid
// booster goes through PressBooster (lock, refusals, payment: an owned item first, then coins).
#include <algorithm>
#include <cmath>

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Wallet.h"
#include "data/DataContainer.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TutorialHandler.h"

using engine::Vec3;

namespace {

// With no wallet the balance counts as 0, so anything with a price is refused.
int Coins() { return Quorvane::Wallet::IsValid() ? Quorvane::Wallet::GetItemCount("coin") : 0; }

}  // namespace

// The thunder flag is needed because the state still reads CAN_INPUT while the check after thunder
// is waiting.
bool GameManager::CanAcceptInput() const {
    return state == STATE::CAN_INPUT && !TurnLock() && !thunderCheckPending_;
}

bool GameManager::IsLevelCleared(int levelNumber) const {
    // An installed query replaces the level pack lookup entirely; setting an empty function brings
    // the lookup back.
    if (levelClearedQuery_) return levelClearedQuery_(levelNumber);
    if (!DataContainer<Data::Root>::HasData()) return false;
    auto root = DataContainer<Data::Root>::Data();
    if (!root || !root->pack || levelNumber < 1) return false;
    auto& levels = root->pack->levels;
    // Level numbers start at 1 and the list at 0, so level 1 reads entry 0. Numbers past the end
    // count as not cleared.
    const auto i = static_cast<std::size_t>(levelNumber - 1);
    return i < levels.size() && levels[i] && levels[i]->record().isClear;
}

void GameManager::SetLevelClearedQuery(std::function<bool(int)> query) {
    levelClearedQuery_ = std::move(query);
}

// Called after payment, so the logged balance is what remains.
void GameManager::AfterUseEvent(const char* name) {
    if (!name) return;
    Boosters::LogEvent(name,
                       {Quorvane::Profile::ADID(), std::to_string(currentLevel), std::to_string(Coins())});
}

// Returns true when the caller may apply the booster: it is free, or has just been paid for. The
// checks come before any payment, so a refused press costs nothing.
bool GameManager::PressBooster(PaidBoosterHandler* h, bool refused, bool coinEventOnCoins) {
    if (!h) return false;
    const BoosterInfo& info = h->Info();
    // An owned item gets past the lock. The other handlers' lock texts are hidden first, so one
    // shows at a time.
    if (h->IsLock && h->OwnedCount() <= 0) {
        for (PaidBoosterHandler* other : {static_cast<PaidBoosterHandler*>(hammerHandler.Get()),
                                          static_cast<PaidBoosterHandler*>(doubleBallHandler.Get()),
                                          static_cast<PaidBoosterHandler*>(thunderHandler.Get()),
                                          static_cast<PaidBoosterHandler*>(laserBallHandler.Get())})
            if (other) other->DisableLockText();
        h->ShowLockText();
        return false;
    }
    if ((tutorialHandler && tutorialHandler->IsTutorial) || !CanAcceptInput() || refused) return false;
    // A free use leaves before both the payment and the Economy event.
    if (h->IsFree) return true;
    if (h->OwnedCount() >= 1) {
        Quorvane::Wallet::Use(info.item, 1, info.reason);
        Quorvane::Wallet::Save();
    } else if (Coins() < info.price) {
        // The popup may close after this manager is gone, so its callback holds a handle and
        // checks it.
        engine::Handle<GameManager> self(this);
        Boosters::ShowPopup("StorePopup", [self] {
            if (GameManager* gm = self.Get()) gm->OnUpdateCoin.Invoke();
        });
        return false;
    } else {
        Quorvane::Wallet::Use("coin", info.price, info.reason);
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
        // The laser passes false here and raises the event itself after its Use, which avoids
        // raising it twice.
        if (coinEventOnCoins) OnUpdateCoin.Invoke();
    }
    Boosters::LogEvent(
        "Economy", {"ON_PLAYING", info.economyName, "1", std::to_string(Boosters::EconomyValue(info.price))});
    return true;
}

// ---------------------------------------------------------------- hammer

void GameManager::OnClickHammer() {
    HammerHandler* h = hammerHandler.Get();
    // PressBooster also refuses a null handler, so h can be used freely below this line.
    if (!PressBooster(h, false, true)) return;
    SetState(STATE::HAMMER);
    h->Use();
    RemoveLowerLine();
    if (auto* s = scoreHandler.Get()) s->Reset();
    // The check comes after the row is removed, so that it judges the new board.
    CheckGameState(0.5f);
    AfterUseEvent(h->Info().useEvent);
}

void GameManager::RemoveLowerLine() {
    if (removeBlocks.empty()) return;
    GameSound::Play("itembomb");
    // Only live blocks decide the row: a removed entry (still listed until the board check) or one
    // a projectile is about to take must not drag the hammer to a row that is already empty.
    CBlock* lowest = nullptr;
    for (auto& hb : removeBlocks) {
        CBlock* b = hb.Get();
        if (!b || b->IsRemove() || b->IsWillRemove) continue;
        if (!lowest || b->Height() < lowest->Height()) lowest = b;
    }
    if (!lowest) return;
    const int row = lowest->Height();
    // Taken before the removal, while the block still stands in its row; the line effect is placed
    // here afterwards.
    const Vec3 at = lowest->GetObject()->Position();
    std::vector<engine::Handle<CBlock>> hit;
    // The row is gathered into its own list first, because removing blocks can change the shared
    // one. Each entry is tested again before use, as one removal may already have taken another
    // block.
    for (auto& hb : removeBlocks)
        if (CBlock* b = hb.Get(); b && !b->IsRemove() && b->Height() == row) hit.push_back(hb);
    for (auto& hb : hit)
        if (CBlock* b = hb.Get(); b && !b->IsRemove()) {
            b->CreateBlockCrashEffect(b);
            b->RemoveBlock();
        }
    if (engine::SceneObject* fx = GameManager::TakeEffect("HammerLine")) {
        fx->SetPosition(at);
        fx->SetLocalAngles({0, 0, 0});
    }
}

// ---------------------------------------------------------------- laser ball

void GameManager::OnClickLaser() {
    LaserBallHandler* h = laserBallHandler.Get();
    // UseLaser is passed as a refusal, so pressing again while the laser is in use does not charge
    // a second time.
    if (!PressBooster(h, h && h->UseLaser(), false)) return;
    h->Use();
    OnUpdateCoin.Invoke();
    AfterUseEvent(h->Info().useEvent);
}

// ---------------------------------------------------------------- thunder

void GameManager::OnClickThunder() {
    ThunderHandler* h = thunderHandler.Get();
    // Tested ahead of PressBooster, so a press during the animation neither pays nor shows the
    // lock text.
    if (!h || h->IsAnimation()) return;
    if (!PressBooster(h, false, true)) return;
    // Works on a copy, since damage can kill blocks and alter the list during the loop.
    const std::vector<engine::Handle<CBlock>> list(removeBlocks);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CBlock* b = it->Get();
        if (!b || b->IsRemove() || b->Height() >= visibleHeight) continue;
        const int before = b->Life();
        // Up to 3 lives lose 1; more lose 30 percent, rounded down. 25 loses 7 and keeps 18, and 4
        // loses 1. A block with more than one life therefore survives.
        const int d = before <= 3 ? 1 : static_cast<int>(static_cast<float>(before) * 0.3f);
        b->DecreaseLife(d);
        // The number shows only where the thunder did damage and the block still stands.
        if (b->IsRemove() || b->Life() >= before) continue;
        // The difference is passed as a negative number: 25 down to 18 shows -7.
        if (auto* fx = GameManager::TakeEffect<ScoreEffect>("ScoreEffect"))
            fx->ThunderShow(b->Life() - before, b->GetObject()->Position(), 0.5f);
    }
    GameSound::Play("thunder", true);
    // Lives have changed across the board, so the largest life is measured again before colouring.
    SetBlockBG(true);
    h->Use();
    StartRoutine(CoThunderCheck());
}

engine::Routine GameManager::CoThunderCheck() {
    // The state stays CAN_INPUT while the check waits; input is held until it has run.
    thunderCheckPending_ = true;
    co_await CoCheckGameState(1.1f);
    thunderCheckPending_ = false;
}

// ---------------------------------------------------------------- double ball

void GameManager::OnClickDoubleBall() {
    DoubleBallHandler* h = doubleBallHandler.Get();
    if (!PressBooster(h, h && h->IsUse, true)) return;
    // Counted before the loop, because new balls join the same list and would otherwise raise the
    // limit as they are added.
    const int n = static_cast<int>(ballList.size());
    h->Use(n);
    for (int i = 0; i < n; ++i)
        if (Ball* b = NewBall(endPoint, false)) b->MoveToEndPoint(endPoint, nullptr);
    // The list is counted again, with bonus balls split off: 40 balls with 5 bonus are reported as
    // 35 and 5.
    UpdateBallCount(static_cast<int>(ballList.size()) - bonusBallCount, bonusBallCount);
    AfterUseEvent(h->Info().useEvent);
}

// ---------------------------------------------------------------- undo

void GameManager::OnClickUndo() {
    // Undo does not ask for CAN_INPUT, so it can be pressed in other states; the balls are stopped
    // further down. It is paid in coins alone, and having exactly the price is enough.
    if (state == STATE::UNDO || moveballCount <= 0 || Coins() < Boosters::kUndoPrice) return;
    // An all-clear sweep or a random bomb's projectiles still change the board: nothing to take
    // back consistently until they are done.
    if (TurnLock()) return;
    Boosters::LogEvent("Economy", {"ON_PLAYING", "Undo", "1", "198"});
    Quorvane::Wallet::Use("coin", Boosters::kUndoPrice, "undo");
    Quorvane::Wallet::SaveAndCopyToCloud("coin");
    OnUpdateCoin.Invoke();

    // Set early, so another press is turned away by the first test while this undo is in progress.
    SetState(STATE::UNDO);
    turnCount -= 1;
    endPoint = prevEndPoint;

    for (auto& item : ballItems)
        if (BallItem* b = item.Get()) Quorvane::ObjectPoolManager::Release(b->GetObject());
    ballItems.clear();

    for (auto& hb : blocks) {
        CBlock* b = hb.Get();
        // A block with no life saved from before the turn was already dead then, and stays
        // removed.
        if (!b || b->PrevLife <= 0) continue;
        if (b->IsRemove()) {
            b->GetObject()->SetLive(true);  // taken back from the pool
            // Must be cleared, or RemoveBlock would ignore this block the next time it is
            // destroyed.
            b->released_ = false;
            b->IsWillRemove = false;
            b->Undo();
            b->PlayAnimation();
            // The entry may still be listed if the board check has not run yet; AddRemoveBlocks
            // skips it in that case.
            AddRemoveBlocks(b);
        } else {
            b->Undo();
        }
    }

    StopAllBall();
    if (auto* bh = boosterHandler.Get()) bh->Undo();
    if (auto* s = scoreHandler.Get()) s->Undo();
    // Comes after the lives are restored, since the colours are measured from them.
    SetBlockBG(true);
    AfterUseEvent("UseUndoItem");
}

// ---------------------------------------------------------------- helpers

bool GameManager::CanRemoveBlock(const CBlock* cb) const {
    if (!cb || cb->IsRemove()) return false;
    // The listed tile types are refused; any type not named here, including one added later,
    // counts as removable.
    switch (cb->TT()) {
        case TileType::BALLADD:
        case TileType::BALLADD2:
        case TileType::BALLADD3:
        case TileType::BOOSTER:
        case TileType::COLUMNHIT:
        case TileType::MOVEUP:
        case TileType::ROWHIT: return false;
        default: return true;
    }
}

// Matches by scene object among the blocks still to clear. Closed change blocks are left out, so
// the answer for the same object can differ from turn to turn.
bool GameManager::IsBreakBlock(const engine::SceneObject* o) const {
    for (auto& hb : removeBlocks)
        if (CBlock* b = hb.Get();
            b && b->GetObject() == o && b->TT() != TileType::CC && b->TT() != TileType::FCC)
            return true;
    return false;
}

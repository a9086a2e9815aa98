/*
 * Shows the tutorials of certain levels and decides when they hold back the board. CheckTutorial
 * clears the previous tutorial and picks one by level: level 1 sends a named message that fills
 * tutorialList, which CoSteps then plays step by step through curInfo, while the other levels open
 * a panel directly. Panels change the drawing order of blocks, balls and shooters and note this in
 * raised_, pulsed_ and layersLowered_, from which RestoreLayers undoes it. HideTutorial only
 * hides; NextTutorial then moves on to the next step or panel.
 */
#include "gameplay/TutorialHandler.h"

#include <algorithm>

#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"

const char* const TutorialHandler::kStep1Text = "点击并拖动以\n控制球的方向!";
const char* const TutorialHandler::kStep2Text = "完美的 现在打破所有的砖块!";
// The colour tag takes the ASCII "=": a full-width one is not a tag and would show as text.
const char* const TutorialHandler::kGhostText =
    "<color=#F8D619>重影</color>有两种模式。\n<color=#F8D619>瞄准鬼魂</color>";
const char* const TutorialHandler::kGhost2Text =
    "重影<color=#F8D619>在每次转弯时都会改变模式</color>。\n打开时断开!";
const char* const TutorialHandler::kCoinText = "<color=#F8D619>从移除宝石砖中取出5颗宝石</color>";
const char* const TutorialHandler::kRotText = "<color=#F8D619>旋转砖</color>\n有助于改变球的角度.";
const char* const TutorialHandler::kTxTText =
    "<color=#F8D619>2x2 砖</color> 更改其激活区域!\n<color=#F8D619>只瞄准一块棕色砖.</color>";

namespace {

void SetLive(const engine::Handle<engine::SceneObject>& h, bool on) {
    if (auto* o = h.Get()) o->SetLive(on);
}

bool IsActive(const engine::Handle<engine::SceneObject>& h) {
    auto* o = h.Get();
    return o && o->IsLiveSelf();
}

}  // namespace

// The value must match a name registered in OnCreate, since CheckTutorial sends it as a message.
TutorialHandler::TutorialHandler() { tutorialDic[1] = "Tutorial_1"; }

void TutorialHandler::OnCreate() {
    // The level operations answer by name, as the level table names them.
    const std::pair<const char*, void (TutorialHandler::*)()> ops[] = {
        {"Tutorial_1", &TutorialHandler::Tutorial_1},
        {"Tutorial_Ghost", &TutorialHandler::Tutorial_Ghost},
        {"Tutorial_Ghost2", &TutorialHandler::Tutorial_Ghost2},
        {"Tutorial_Coin", &TutorialHandler::Tutorial_Coin},
        {"Tutorial_Rot", &TutorialHandler::Tutorial_Rot},
        {"Tutorial_TxT", &TutorialHandler::Tutorial_TxT},
        {"Tutorial_Booster", &TutorialHandler::Tutorial_Booster},
        {"Tutorial_Booster2", &TutorialHandler::Tutorial_Booster2},
    };
    // The member pointer is captured by value because ops is a local array that is gone when a
    // message arrives. The message's argument is ignored.
    for (auto [name, op] : ops) RegisterMessage(name, [this, op](const std::any&) { (this->*op)(); });
}

bool TutorialHandler::BlocksBoard() const {
    // The release that pressed a panel's button is not also a shot.
    if (closedFrame_ == engine::Time::frameCount()) return true;
    if (!IsTutorial) return false;
    if (IsActive(boosterTutorial) || IsActive(boosterTutorial2)) return true;
    auto* c = deviceBoxCollider2D.Get();
    // The device panel blocks only while its collider is enabled, which BlockPanel ties to the OK
    // button. A panel without that button lets shots through.
    return IsActive(deviceTutorial) && c && c->IsEnabled();
}

// ---------------------------------------------------------------- choice

void TutorialHandler::CheckTutorial(int levelNumber) {
    Release();
    CurrentLevel = levelNumber;
    ghost2Shown_ = false;
    if (auto it = tutorialDic.find(levelNumber); it != tutorialDic.end()) {
        // The message has to fill tutorialList before CoSteps reads it; a coroutine that finds the
        // list empty releases the tutorial at once.
        GetObject()->NotifyObject(it->second);
        if (GetObject()->IsLive()) stepRoutine = StartRoutine(CoSteps());
        return;
    }
    // From here on the level's blocks must already be in GameManager: level 16 looks for a COINADD
    // block, and the panels raise blocks by kind.
    GameManager* gm = GameManager::Current();
    switch (levelNumber) {
        case 4:
            // Shown once per stored preferences. The key is saved before the panel opens, so
            // leaving midway does not bring it back.
            if (auto* prefs = engine::Preferences::Current(); prefs && !prefs->HasEntry(kBoosterKey)) {
                prefs->StoreInt(kBoosterKey, 1);
                prefs->Save();
                Tutorial_Booster();
            }
            break;
        case 16:
            if (gm && std::any_of(
                          gm->Blocks().begin(), gm->Blocks().end(),
                          [](const engine::Handle<CBlock>& h) { return h && h->TT() == TileType::COINADD; }))
                Tutorial_Coin();
            break;
        case 71: Tutorial_Ghost(); break;
        case 86: Tutorial_Rot(); break;
        case 101: Tutorial_TxT(); break;
        default: break;
    }
}

void TutorialHandler::KillHand() {
    if (auto* h = hand.Get()) engine::tweens::Kill(static_cast<const void*>(h));
}

void TutorialHandler::Release() {
    ChangeGuideLayer = IsTutorial = IsHide = false;
    // The hand's endless tween is stopped first, or it would pull the hand away from (0, 95),
    // where the swipe to (200, 95) in the first step begins.
    KillHand();
    if (auto* t = text.Get()) t->GetObject()->SetLive(false);
    if (auto* h = hand.Get()) {
        h->SetLocalPosition({0, 95, 0});
        h->SetLive(false);
    }
    curInfo.reset();
    SetLive(boosterTutorial, false);
    SetLive(boosterTutorial2, false);
    SetLive(deviceTutorial, false);
    if (stepRoutine) StopRoutine(stepRoutine);
    stepRoutine = {};
    // A panel ended by leaving the level must not leave the board sunk or its blocks pulsing.
    RestoreLayers(false);
}

// ---------------------------------------------------------------- text steps

void TutorialHandler::Tutorial_1() {
    tutorialList.clear();
    TutorialInfo step1(kStep1Text, true, {200, 95});
    TutorialInfo step2(kStep2Text, false, {});
    // This step can be ended with the back key and also ends by itself once more than 2 seconds
    // have passed.
    step2.canBackButton = true;
    step2.closeTime = 2;
    tutorialList.push_back(step1);
    tutorialList.push_back(step2);
}

engine::Routine TutorialHandler::CoSteps() {
    for (;;) {
        if (tutorialList.empty()) {
            // The handle is cleared before Release, which would otherwise stop the very coroutine
            // it is called from.
            stepRoutine = {};
            Release();
            co_return;
        }
        float elapsed = 0;
        IsTutorial = true;
        // A copy is kept, so popping the list leaves curInfo valid. NextTutorial and OnEscape end
        // the step by setting isDone on this copy.
        curInfo = tutorialList.front();
        tutorialList.pop_front();
        if (auto* t = text.Get()) {
            t->GetObject()->SetLive(true);
            t->SetText(curInfo->text);
        }
        if (auto* h = hand.Get()) {
            h->SetLive(curInfo->isShowHand);
            if (curInfo->isShowHand) {
                KillHand();
                engine::TweenLocalMove(h, engine::Vec3{curInfo->handPos.x, curInfo->handPos.y, 0}, 1.6f)
                    .SetId(static_cast<const void*>(h))
                    .Repeat(-1, engine::LoopType::Restart);
            } else {
                KillHand();
            }
        }
        while (curInfo && !curInfo->isDone) {
            elapsed += engine::Time::deltaTime();
            // A closeTime of 0 or below means no time limit, and the step waits for isDone.
            if (curInfo->closeTime > 0 && elapsed > curInfo->closeTime) {
                IsHide = false;
                curInfo->isDone = true;
                break;
            }
            co_await engine::NextFrame();
        }
    }
}

// Only visibility and IsHide change. IsTutorial, curInfo and the running coroutine stay, so
// NextTutorial can carry on from the same step, and HandleBackKey passes on the back key
// meanwhile.
void TutorialHandler::HideTutorial() {
    IsHide = true;
    if (auto* t = text.Get()) t->GetObject()->SetLive(false);
    SetLive(hand, false);
    SetLive(deviceTutorial, false);
}

// With a text step running, this marks it done and CoSteps moves on when it next resumes. Without
// one, level 71 follows its first panel with the second, once per CheckTutorial.
void TutorialHandler::NextTutorial() {
    IsHide = false;
    if (curInfo) {
        curInfo->isDone = true;
        return;
    }
    if (CurrentLevel == 71 && !ghost2Shown_) Tutorial_Ghost2();
}

// ---------------------------------------------------------------- panels

void TutorialHandler::RaiseBlocks(std::initializer_list<TileType> kinds) {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    for (auto& h : gm->Blocks()) {
        CBlock* b = h.Get();
        if (!b || std::find(kinds.begin(), kinds.end(), b->TT()) == kinds.end()) continue;
        // Each raised block is remembered so that RestoreLayers can put it back to order 0.
        b->ChangeOrderInLayer(10);
        raised_.push_back(h);
    }
}

// The withOK flag decides three things together: whether the button shows, whether the collider
// blocks the board, and whether balls and shooters are lowered. Without it the board stays
// playable and the balls keep their order.
void TutorialHandler::BlockPanel(const char* panelText, std::initializer_list<TileType> kinds, bool withOK) {
    IsTutorial = true;
    SetLive(deviceTutorial, true);
    SetLive(deviceBtnOK, withOK);
    if (auto* c = deviceBoxCollider2D.Get()) c->SetEnabled(withOK);
    if (auto* t = textDeviceTutorial.Get()) t->SetText(panelText);
    RaiseBlocks(kinds);
    if (withOK) ChangeLayerToUnderBG();
}

void TutorialHandler::Tutorial_Coin() { BlockPanel(kCoinText, {TileType::COINADD}, true); }
void TutorialHandler::Tutorial_Rot() { BlockPanel(kRotText, {TileType::ROT}, true); }
void TutorialHandler::Tutorial_TxT() { BlockPanel(kTxTText, {TileType::TXT}, true); }
void TutorialHandler::Tutorial_Ghost2() {
    ghost2Shown_ = true;
    BlockPanel(kGhost2Text, {TileType::GO, TileType::GC}, true);
}
void TutorialHandler::Tutorial_Ghost() {
    // The player aims and shoots through this panel; it ends with the shot.
    BlockPanel(kGhostText, {TileType::GO, TileType::GC}, false);
    ChangeGuideLayer = true;
}

void TutorialHandler::ChangeLayerToUnderBG() {
    // Tells RestoreLayers that balls, shooters and the count text need their orders 3, 3 and 2
    // back.
    layersLowered_ = true;
    if (GameManager* gm = GameManager::Current())
        for (auto& h : gm->BallList())
            if (Ball* b = h.Get()) b->ChangeOrderInLayer(0);
    for (auto& s : shooters)
        if (auto* r = s.Get()) r->SetSortingOrder(0);
    if (auto* t = ballTextSortingGroup.Get()) t->SetSortingOrder(0);
}

void TutorialHandler::Tutorial_Booster() {
    IsTutorial = true;
    SetLive(boosterTutorial, true);
    if (GameManager* gm = GameManager::Current())
        for (auto& h : gm->Blocks()) {
            CBlock* b = h.Get();
            if (!b || b->TT() != TileType::BOOSTER) continue;
            b->ChangeOrderInLayer(10);
            raised_.push_back(h);
            engine::SceneObject* o = b->GetObject();
            // An earlier tween under this object's id is killed first, so two pulses do not drive
            // the same scale.
            engine::tweens::Kill(static_cast<const void*>(o));
            engine::TweenScale(o, 1.2f, 0.5f)
                .SetId(static_cast<const void*>(o))
                .Repeat(-1, engine::LoopType::PingPong);
            pulsed_.push_back(h);
        }
    ChangeLayerToUnderBG();
}

// Opens the second booster panel at most once per stored preferences, under its own key, and only
// while level 4 is current.
void TutorialHandler::CheckBooster2Tutorial() {
    if (CurrentLevel != 4) return;
    auto* prefs = engine::Preferences::Current();
    if (!prefs || prefs->HasEntry(kBooster2Key)) return;
    prefs->StoreInt(kBooster2Key, 1);
    prefs->Save();
    Tutorial_Booster2();
}

void TutorialHandler::Tutorial_Booster2() {
    IsTutorial = true;
    IsHide = false;
    SetLive(boosterTutorial2, true);
    ChangeLayerToUnderBG();
}

void TutorialHandler::RestoreLayers(bool withSound) {
    GameManager* gm = GameManager::Current();
    const float camSize = camera ? camera->viewHalfHeight : 5.68f;
    // The size a pulsing block returns to is worked out afresh, not remembered: camera size 2.84
    // and BlockScale 0.8 give 0.5 * 0.8 = 0.4. Without a camera or GameManager the missing factor
    // counts as 1.
    const float s = std::min(camSize / 5.68f, 1.0f) * (gm ? gm->BlockScale() : 1.0f);
    for (auto& h : raised_)
        if (CBlock* b = h.Get()) b->ChangeOrderInLayer(0);
    for (auto& h : pulsed_)
        if (CBlock* b = h.Get()) {
            // The endless pulse must be gone before the scale is set, or it would change it again.
            engine::tweens::Kill(static_cast<const void*>(b->GetObject()));
            b->GetObject()->SetLocalScale({s, s, s});
        }
    raised_.clear();
    pulsed_.clear();
    // The flag keeps balls and shooters untouched when no panel lowered them, as when Release runs
    // at the start of a level. It is cleared afterwards, so a repeated call changes nothing.
    if (layersLowered_) {
        if (gm)
            for (auto& h : gm->BallList())
                if (Ball* b = h.Get()) b->ChangeOrderInLayer(3);
        for (auto& sh : shooters)
            if (auto* r = sh.Get()) r->SetSortingOrder(3);
        if (auto* t = ballTextSortingGroup.Get()) t->SetSortingOrder(2);
        layersLowered_ = false;
    }
    if (withSound) GameSound::Play("btn");
}

void TutorialHandler::OnClickOK() {
    // Every block goes back to order 0, not only the raised ones.
    if (GameManager* gm = GameManager::Current())
        for (auto& h : gm->Blocks())
            if (CBlock* b = h.Get()) b->ChangeOrderInLayer(0);
    layersLowered_ = true;  // balls, shooter and count text always come back to their orders
    RestoreLayers(true);
    // BlocksBoard compares this with the current frame, so the board stays blocked for the rest of
    // this frame although IsTutorial is now false.
    closedFrame_ = engine::Time::frameCount();
    IsTutorial = ChangeGuideLayer = false;
    SetLive(boosterTutorial, false);
    SetLive(deviceTutorial, false);
}

void TutorialHandler::OnClickBooster() {
    // Cleared before the booster handler runs, so it finds no tutorial in progress; the panel
    // itself is hidden afterwards.
    IsTutorial = ChangeGuideLayer = false;
    if (GameManager* gm = GameManager::Current())
        if (auto* bh = gm->boosterHandler.Get()) bh->OnClickBooster();
    layersLowered_ = true;
    RestoreLayers(false);
    SetLive(boosterTutorial2, false);
    closedFrame_ = engine::Time::frameCount();
}

// Returns true for a running, visible tutorial even when OnEscape closes nothing, as with the
// boosterTutorial2 panel or a step without canBackButton.
bool TutorialHandler::HandleBackKey() {
    if (!IsTutorial || IsHide) return false;
    OnEscape();
    return true;
}

void TutorialHandler::OnEscape() {
    if (IsActive(boosterTutorial2)) return;
    // No curInfo means a panel is open rather than a text step. It closes much as in OnClickOK,
    // but without the sound.
    if (!curInfo) {
        if (GameManager* gm = GameManager::Current())
            for (auto& h : gm->Blocks())
                if (CBlock* b = h.Get()) b->ChangeOrderInLayer(0);
        layersLowered_ = true;
        RestoreLayers(false);
        IsTutorial = ChangeGuideLayer = false;
        SetLive(boosterTutorial, false);
        SetLive(deviceTutorial, false);
        return;
    }
    if (curInfo->canBackButton) {
        // The step is only marked here; CoSteps goes on to the next one, or cleans up after the
        // last, when it resumes.
        IsHide = false;
        curInfo->isDone = true;
    }
}

// GameManager: level life cycle, the volley, the return of the balls, the end of a turn and the
// board check. The board operations are in Board.cpp, the aim input in Aim.cpp.
#include "gameplay/GameManager.h"

#include <cmath>

#include "Quorvane/ObjectPoolManager.h"
#include "data/DataContainer.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameSound.h"
#include "gameplay/GuideLine.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TurnAids.h"
#include "gameplay/TutorialHandler.h"

using engine::Vec3;

// The manager that others reach through Current(). OnCreate fills it only while it is empty, Init
// claims it for the manager whose level starts, and OnTeardown clears it only if it still points
// at the one going away, so a late teardown cannot unhook a newer manager.
engine::Handle<GameManager> GameManager::current_;

GameManager* GameManager::Current() { return current_.Get(); }

void GameManager::OnCreate() {
    if (!current_) current_ = engine::Handle<GameManager>(this);
}

void GameManager::OnTeardown() {
    if (current_.Get() == this) current_.Reset();
    Quorvane::Zozid::Singleton<GameManager>::OnTeardown();
}

// Change the state through here rather than by assignment, because the joystick has to receive the
// new value as well.
void GameManager::SetState(STATE s) {
    state = s;
    if (auto* j = joystickHandler.Get()) j->SetJoystick(static_cast<int>(s));
}

float GameManager::CamSize() const {
    auto* cam = camera.Get();
    return cam ? cam->viewHalfHeight : 5.68f;
}

// Null drops the override, after which GameDataHolder falls back to the shared root data.
void GameManager::SetGameData(Data::GameData* gameData) {
    gameDataOverride_ =
        gameData ? engine::Handle<Data::GameData>(gameData) : engine::Handle<Data::GameData>();
}

// The override wins over the root container. With neither present the result is null, so callers
// have to check it.
Data::GameData* GameManager::GameDataHolder() const {
    if (auto* g = gameDataOverride_.Get()) return g;
    if (!DataContainer<Data::Root>::HasData()) return nullptr;
    auto root = DataContainer<Data::Root>::Data();
    return root ? root->gameData.get() : nullptr;
}

// ---------------------------------------------------------------- life cycle

void GameManager::Init(Data::LevelData& levelData) {
    // Takes over Current() even when another manager registered first, since the objects created
    // below look the manager up there.
    current_ = engine::Handle<GameManager>(this);
    turnLockCount_ = 0;
    thunderCheckPending_ = false;
    widthGap = 2.47f;
    engine::Time::setTimeScale(1);
    if (auto* g = gameStart.Get()) g->SetLive(false);
    GameSound::Play("start");

    // Read before currentLevel is overwritten, so that the gauge can be told whether the same
    // level is being played again.
    const int previousLevel = currentLevel;
    moveballCount = returnedballCount = bonusBallCount = 0;
    hasEndPoint = false;
    // The index counts from zero and level numbers from one: index 0 is level 1.
    currentLevel = levelData.index + 1;
    endPoint = prevEndPoint = Vec3{};

    if (auto* g = guideLine.Get()) g->Init();
    if (auto* h = doubleBallHandler.Get()) h->Init(currentLevel);
    if (auto* h = hammerHandler.Get()) h->Init(currentLevel);
    if (auto* h = laserBallHandler.Get()) h->Init(currentLevel);
    if (auto* h = thunderHandler.Get()) h->Init(currentLevel);

    SetState(STATE::CAN_INPUT);
    if (auto* c = boxCollider2D.Get()) c->SetEnabled(true);
    if (auto* w = warningHandler.Get()) w->Close();
    if (auto* j = joystickHandler.Get()) j->Init();
    // A launcher or turn end left from the previous level would go on working on the new board.
    if (moveBallRoutine) StopRoutine(moveBallRoutine);
    if (stopBallRoutine) StopRoutine(stopBallRoutine);
    moveBallRoutine = stopBallRoutine = {};
    stopBallActive_ = false;
    volleyOpen_ = false;
    turnEndCount_ = 0;

    width = levelData.width;
    height = levelData.height;
    visibleHeight = levelData.visibleHeight;
    if (width <= 0 || visibleHeight <= 0) {
        engine::Log::Error("GameManager.Init: level " + std::to_string(currentLevel) + " has a board of " +
                           std::to_string(width) + " x " + std::to_string(visibleHeight) + "; playing 9 x 8");
        width = width > 0 ? width : 9;
        visibleHeight = visibleHeight > 0 ? visibleHeight : 8;
    }
    // Boards of more than 9 columns or 14 visible rows shrink to fit, and smaller ones are not
    // enlarged. A 12 x 14 board gets min(9/12, 14/14) = 0.75, a 9 x 20 board min(1, 14/20) = 0.7.
    blockScale = std::min(std::min(9.0f / static_cast<float>(width), 1.0f),
                          std::min(14.0f / static_cast<float>(visibleHeight), 1.0f));

    if (auto* f = fastForwardHandler.Get()) f->Init();
    blockMaxLife = 0;
    turnCount = 0;
    if (auto* s = stopBallHandler.Get()) s->Init();
    baseBallCount = levelData.ballCount;

    // Init runs again for later levels, so the configured height is stored once (negative means
    // not yet) and each level starts from it; scaling GAMEOVER_HEIGHT itself would add up from
    // level to level. On a shrunken board the scaled height is added on top: 4 at scale 0.75 gives
    // 4 + 3 = 7.
    if (configuredGameOverHeight_ < 0) configuredGameOverHeight_ = GAMEOVER_HEIGHT;
    GAMEOVER_HEIGHT = configuredGameOverHeight_;
    if (blockScale < 1)
        GAMEOVER_HEIGHT =
            configuredGameOverHeight_ +
            static_cast<int>(std::nearbyint(blockScale * static_cast<float>(configuredGameOverHeight_)));

    // Slots cover only the visible rows, in row order, so tile i belongs to slot i as long as it
    // lies inside them.
    slots.assign(static_cast<std::size_t>(visibleHeight * width), BlockSlot{});

    const bool isClear = levelData.record().isClear;
    int boosterCount = 0;
    if (levelData.tiles) {
        auto& tiles = *levelData.tiles;
        if (static_cast<int>(tiles.size()) < width)
            engine::Log::Warning("GameManager.Init: level " + std::to_string(currentLevel) + " has " +
                                 std::to_string(tiles.size()) + " tiles, fewer than its width " +
                                 std::to_string(width));
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            CBlock* block = CreateBlock(static_cast<int>(i), tiles[i], isClear);
            if (!block) continue;
            blocks.emplace_back(block);
            // Tiles beyond the visible rows still become blocks but find no slot here. A block
            // with a move range is not entered as the fixed Block of its cell either.
            if (i < slots.size() && !block->HasMoveRange()) slots[i].Block = engine::Handle<CBlock>(block);
            if (tiles[i].type == static_cast<int>(TileType::BOOSTER)) ++boosterCount;
        }
    } else {
        engine::Log::Warning("GameManager.Init: level " + std::to_string(currentLevel) + " has no tiles");
    }

    // Centred on the board's first row, from the cell geometry (a short first row still centres).
    if (auto* bp = blockParent.Get()) {
        // Column 0 lies at -widthGap and the last one at its scaled offset minus widthGap. Moving
        // the parent by minus their mean brings the middle to x 0: with 9 columns the shift is
        // widthGap less four scaled cells, which centres the fifth column.
        const float first = blockScale * CBlock::kCellWidth * 0 - widthGap;
        const float last = blockScale * CBlock::kCellWidth * static_cast<float>(width - 1) - widthGap;
        Vec3 p = bp->LocalPosition();
        p.x = -(first + last) / 2;
        bp->SetLocalPosition(p);
    }

    // A separate pass, run when all blocks, their slots and the parent's position are in place.
    for (auto& b : blocks)
        if (CBlock* block = b.Get()) block->SetInfo();

    // The number of BOOSTER tiles becomes the gauge's total, and a total of zero switches the
    // gauge off for the level.
    if (auto* bh = boosterHandler.Get()) bh->Init(boosterCount, currentLevel == previousLevel);

    int ballCount = levelData.ballCount;
    if (ballCount <= 0) {
        engine::Log::Error("GameManager.Init: level " + std::to_string(currentLevel) + " has " +
                           std::to_string(ballCount) + " balls; playing with one");
        ballCount = 1;
    }
    Ball* last = nullptr;
    for (int i = 0; i < ballCount; ++i)
        if (Ball* b = NewBall(Vec3{}, true)) last = b;
    // NewBall puts the balls at the origin of ballParent; the world position read back from the
    // last one is where the first shot starts.
    if (last) endPoint = last->GetObject()->Position();
    // Two visible balls stand for the pile, in line with OnReturnedBall, which hides a ball that
    // comes home after the second.
    if (ballList.size() >= 3)
        for (int i = 0; i < 2; ++i)
            if (Ball* b = ballList[static_cast<std::size_t>(i)].Get()) b->SetVisible(true);

    int s1 = levelData.star1, s2 = levelData.star2, s3 = levelData.star3;
    // A level without thresholds gets them from its blocks to clear, at 100 for each: 20 blocks
    // make t = 2000 and the stars 200, 800 and 1720. If only the third is given, the first two
    // stay at zero.
    if (s1 == 0 && s2 == 0) {
        if (s3 == 0) {
            const double t = 100.0 * static_cast<double>(removeBlocks.size());
            s1 = static_cast<int>(t * 0.1);
            s2 = static_cast<int>(t * 0.4);
            s3 = static_cast<int>(t * 0.86);
        } else {
            s1 = s2 = 0;
        }
    }
    if (auto* sh = scoreHandler.Get()) sh->Init(s1, s2, s3);

    // Has to run before IsTutorial is read below: a running tutorial or a free booster holds the
    // start display back.
    if (auto* t = tutorialHandler.Get()) t->CheckTutorial(currentLevel);
    const bool anyFree =
        (hammerHandler && hammerHandler->IsFree) || (doubleBallHandler && doubleBallHandler->IsFree) ||
        (laserBallHandler && laserBallHandler->IsFree) || (thunderHandler && thunderHandler->IsFree);
    const bool tutorial = tutorialHandler && tutorialHandler->IsTutorial;
    if (!tutorial && !anyFree) PlayGameStart();

    // Kept as the starting total, because removeBlocks shrinks with each board check.
    totalRemoveBlockCount = static_cast<int>(removeBlocks.size());
    if (auto* sh = shooterHandler.Get()) sh->Init(endPoint);
    UpdateBallCount(static_cast<int>(ballList.size()) - bonusBallCount, bonusBallCount);
    SetBlockBG(true);
}

// Registers the ball twice: balls finds it by its scene object when it lands, ballList keeps the
// launch order. With local set, pos is relative to ballParent, otherwise it is a world position.
// Returns null, with nothing registered, when the pool gives no ball.
Ball* GameManager::NewBall(Vec3 pos, bool local) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    Ball* ball = pool ? pool->GetObject<Ball>("Ball") : nullptr;
    if (!ball) return nullptr;
    engine::SceneObject* o = ball->GetObject();
    o->SetParent(ballParent.Get(), false);
    if (local)
        o->SetLocalPosition(pos);
    else
        o->SetPosition(pos);
    ball->Init(CamSize());
    balls[o] = engine::Handle<Ball>(ball);
    ballList.emplace_back(ball);
    return ball;
}

namespace {

// Ends every tween of a pooled object's tree (they would play on, or land, in the next level):
// the tweens of its objects and of their components, found by the target the tween names.
void EndTweens(engine::SceneObject* o) {
    if (!o) return;
    engine::tweens::Kill(static_cast<const void*>(o));
    for (int i = 0; i < o->ComponentCount(); ++i) {
        engine::Component* c = o->AttachedAt(i);
        engine::tweens::Kill(static_cast<const void*>(c));
        // In a class with several bases the Component pointer may differ from the address of the
        // whole object. A tween can name either one, so both are ended.
        if (const void* most = dynamic_cast<const void*>(c); most != c) engine::tweens::Kill(most);
    }
    for (int i = 0; i < o->ChildCount(); ++i) EndTweens(o->GetChild(i));
}

// The tweens end before the release, because afterwards the pool may hand the object to a new
// user.
void GiveBack(engine::SceneObject* o) {
    if (!o) return;
    EndTweens(o);
    Quorvane::ObjectPoolManager::Release(o);
}

}  // namespace

// Takes an effect from the pool and notes it in levelEffects_, so that Release can recall it if
// the level ends while it plays. Without a current manager the object is still returned, but
// nobody tracks it.
engine::SceneObject* GameManager::TakeEffect(const std::string& name) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    engine::SceneObject* o = pool ? pool->GetObject(name) : nullptr;
    GameManager* gm = Current();
    if (!o || !gm) return o;
    auto& list = gm->levelEffects_;
    // Effects go back to the pool on their own within seconds: forget those now and then.
    if (list.size() >= 256)
        std::erase_if(list,
                      [](const engine::Handle<engine::SceneObject>& h) { return !h || !h->IsLiveSelf(); });
    list.emplace_back(o);
    return o;
}

// Takes the level down. Listeners hear OnRelease first, while blocks and balls still exist.
// Routines stop before objects go back to the pool, so none resumes on a returned one, and the
// containers are emptied last because the loops before that walk them.
void GameManager::Release() {
    OnRelease.Invoke();
    // Changes with every release, so whoever stored the earlier number can tell that its level is
    // over.
    ++levelSerial_;
    if (auto* t = tutorialHandler.Get()) t->Release();
    engine::Time::setTimeScale(1);
    StopAllRoutines();
    // Stopping the routines does not reset this bookkeeping. A leftover stopBallActive_ would make
    // StartStopBall refuse the next level's turn end, and a leftover volleyOpen_ could end a turn
    // nobody played.
    moveBallRoutine = stopBallRoutine = {};
    stopBallActive_ = false;
    volleyOpen_ = false;
    turnLockCount_ = 0;
    thunderCheckPending_ = false;
    // Projectiles in flight, blasts, crash and score effects: back to the pool before they land.
    for (auto& h : levelEffects_)
        if (engine::SceneObject* o = h.Get(); o && o->IsLiveSelf()) GiveBack(o);
    levelEffects_.clear();
    if (auto* h = thunderHandler.Get()) h->Release();
    if (auto* h = boosterHandler.Get()) h->StopGauge();
    if (auto* h = scoreHandler.Get()) h->StopBar();
    for (auto& item : ballItems)
        if (BallItem* b = item.Get()) GiveBack(b->GetObject());
    for (auto& h : blocks)
        if (CBlock* b = h.Get()) {
            b->KillAnimation();
            GiveBack(b->GetObject());
        }
    for (auto& h : ballList)
        if (Ball* b = h.Get()) GiveBack(b->GetObject());
    for (auto& h : copyBallList)
        if (Ball* b = h.Get()) GiveBack(b->GetObject());
    if (auto* w = warningHandler.Get()) w->Close();
    if (auto* g = guideLine.Get()) g->Release();
    removeBlocks.clear();
    blocks.clear();
    balls.clear();
    ballList.clear();
    copyBalls.clear();
    copyBallList.clear();
    ballItems.clear();
    slots.clear();
}

void GameManager::PlayGameStart() {
    if (auto* g = gameStart.Get()) g->SetLive(true);
}

// Shoot calls this before any ball moves, so the snapshot holds the board as the player saw it
// while aiming.
void GameManager::SetUndoData() {
    for (auto& h : blocks)
        if (CBlock* b = h.Get()) b->SetUndoData();
    prevEndPoint = endPoint;
    if (auto* bh = boosterHandler.Get()) bh->SetUndoData();
    if (auto* sh = scoreHandler.Get()) sh->SetUndoData();
}

// ---------------------------------------------------------------- the volley

void GameManager::Shoot(Vec3 dir) {
    if (!CanAcceptInput()) return;
    // The state leaves CAN_INPUT at once, although the first ball starts only a physics step
    // later.
    SetState(STATE::MOVE_BALL);
    hasEndPoint = false;
    SetUndoData();
    // Stays set until StartStopBall clears it, which is what limits a shot to a single turn end.
    volleyOpen_ = true;
    moveBallRoutine = StartRoutine(CoMoveBall(dir));
    if (auto* g = guideLine.Get()) g->Release();
}

engine::Routine GameManager::CoMoveBall(Vec3 dir) {
    turnCount += 1;
    if (auto* w = warningHandler.Get()) w->Close();
    if (auto* h = hammerHandler.Get()) h->StopGlowAnimation();
    if (auto* s = stopBallHandler.Get()) s->StartTime();
    if (auto* t = tutorialHandler.Get(); t && t->IsTutorial) t->HideTutorial();

    // Read once, so the launch pattern holds for the whole volley. In pairs, balls 0 and 1 leave
    // together, the second mirrored left to right, then 2 and 3; an odd last ball leaves alone.
    // Ten balls take 30 steps singly and 15 in pairs.
    const bool pairs = doubleBallHandler && doubleBallHandler->IsUse;
    const Vec3 mirror{-dir.x, dir.y, dir.z};
    // Every launch happens inside a physics step, three steps apart, the first one included.
    co_await engine::NextFixedStep();
    for (std::size_t i = 0; i < ballList.size(); i += pairs ? 2 : 1) {
        if (Ball* b = ballList[i].Get()) {
            b->Move(dir);
            // Counts the balls that are out. It drops when a ball has reached the end point, not
            // when it touches the ground, so the turn waits for the slides too.
            moveballCount += 1;
        }
        if (pairs && i + 1 < ballList.size())
            if (Ball* b = ballList[i + 1].Get()) {
                b->Move(mirror);
                moveballCount += 1;
            }
        for (int step = 0; step < 3; ++step) co_await engine::NextFixedStep();
    }
    if (auto* f = fastForwardHandler.Get()) f->StartFastForword();
    if (auto* bh = boosterHandler.Get()) bh->ReleaseBoosterBallEffect();
    // Emptied before TryEndTurn, which does nothing while the launcher's handle is set.
    moveBallRoutine = {};
    // Every launched ball may already be home: the turn ends once the launcher is done.
    TryEndTurn();
}

// May be called after any event that could finish the volley, even several times in a row: the
// first call that finds everything done closes the volley, and later ones return.
void GameManager::TryEndTurn() {
    // One end per volley, once the launcher is done, every counted ball is home and the last copy
    // ball is gone, whichever of them comes last (a return, a slide's end, a copy's removal).
    if (!volleyOpen_ || moveBallRoutine || moveballCount > 0 || !copyBallList.empty()) return;
    StartStopBall();
}

void GameManager::StartStopBall() {
    if (stopBallRoutine || stopBallActive_ || moveBallRoutine) return;
    volleyOpen_ = false;
    // Set before the routine starts, so that a call arriving while stopBallRoutine has no value
    // yet is turned away too.
    stopBallActive_ = true;
    ++turnEndCount_;
    stopBallRoutine = StartRoutine(CoStopBall());
}

// Sends a ball to the right handling by its map: those in balls are counted in moveballCount,
// copies are not. With isAll the ball is recalled, stopping where it is and sliding to endPoint,
// instead of having landed.
void GameManager::StopBall(engine::SceneObject* g, bool isAll) {
    if (!g) return;
    if (balls.count(g))
        StopBasicBall(g, isAll);
    else
        StopCopyBall(g, isAll);
}

// Runs when a counted ball has finished its slide to the end point, and books it as home only
// then.
void GameManager::OnReturnedBall(engine::SceneObject* g) {
    moveballCount -= 1;
    returnedballCount += 1;
    if (returnedballCount > 2)
        if (auto it = balls.find(g); it != balls.end())
            if (Ball* b = it->second.Get()) b->SetVisible(false);
    UpdateBallCount(returnedballCount, 0);
    TryEndTurn();
}

void GameManager::StopBasicBall(engine::SceneObject* g, bool isAll) {
    auto it = balls.find(g);
    Ball* ball = it != balls.end() ? it->second.Get() : nullptr;
    if (!ball) return;
    // The slide callbacks hold a handle instead of this, because a slide may finish after the
    // manager is gone.
    auto self = engine::Handle<GameManager>(this);
    if (isAll) {
        ball->StopInPlace();
        ball->MoveToEndPoint(endPoint, [self](engine::SceneObject* o) {
            if (GameManager* gm = self.Get()) gm->OnReturnedBall(o);
        });
        return;
    }
    if (!ball->IsMove()) return;  // a second contact of a ball already home
    // From the second landing on, the ball slides to the point the first one set, and
    // OnReturnedBall counts it on arrival.
    if (hasEndPoint) {
        ball->Stop();
        ball->MoveToEndPoint(endPoint, [self](engine::SceneObject* o) {
            if (GameManager* gm = self.Get()) gm->OnReturnedBall(o);
        });
        return;
    }
    // The first ball home sets the end point for the others. It needs no slide, so it is counted
    // here and not by the callback.
    ball->Stop();
    moveballCount -= 1;
    returnedballCount += 1;
    endPoint = g->Position();
    // Keeps the next shot's start away from the side walls: a landing at x 3.1 moves to 2.7, and
    // the ball is shifted along with it.
    endPoint.x = std::clamp(endPoint.x, -2.7f, 2.7f);
    g->SetPosition(endPoint);
    hasEndPoint = true;
    UpdateBallCount(returnedballCount, 0);
    if (auto* sh = shooterHandler.Get()) sh->Init(endPoint);
    TryEndTurn();
}

// Copies never enter moveballCount; the volley waits for them through copyBallList instead. A copy
// that lands is removed on the spot, while a recalled one slides home first.
void GameManager::StopCopyBall(engine::SceneObject* g, bool isAll) {
    auto it = copyBalls.find(g);
    Ball* ball = it != copyBalls.end() ? it->second.Get() : nullptr;
    if (!ball) return;  // not a ball of this volley
    if (isAll) {
        ball->StopInPlace();
        auto self = engine::Handle<GameManager>(this);
        ball->MoveToEndPoint(endPoint, [self](engine::SceneObject* o) {
            if (GameManager* gm = self.Get()) gm->RemoveCopyBall(o);
        });
        return;
    }
    ball->Stop();
    RemoveCopyBall(g);
}

void GameManager::RemoveCopyBall(engine::SceneObject* ball) {
    copyBalls.erase(ball);
    // Dead handles go as well, since a single one left in the list would keep the turn from ever
    // ending.
    std::erase_if(copyBallList,
                  [ball](const engine::Handle<Ball>& h) { return !h || h->GetObject() == ball; });
    Quorvane::ObjectPoolManager::Release(ball);
    // The last copy ball may be what the turn waits for (the counted balls are already home).
    TryEndTurn();
}

void GameManager::StopAllBall() {
    // Outside a volley there is nothing to stop; the state must not stay at STOPBALL.
    const bool inVolley = state == STATE::MOVE_BALL || state == STATE::UNDO;
    if (!inVolley) return;
    // An undo keeps its state, because CoStopBall reads it to leave out the scoring reset and the
    // block move.
    if (state != STATE::UNDO) SetState(STATE::STOPBALL);
    // No later landing may set a new end point. If no ball was home yet, endPoint is still the
    // place the shot started from.
    hasEndPoint = true;
    if (auto* s = stopBallHandler.Get()) s->Stop();
    // Balls not launched yet stay where they are. The handle has to be emptied, or TryEndTurn
    // would wait for a launcher that no longer runs.
    if (moveBallRoutine) StopRoutine(moveBallRoutine);
    moveBallRoutine = {};
    // Balls already sliding home keep their callbacks but head for the current end point: after an
    // undo that is the point of the shot, not the first return.
    for (auto& h : std::vector<engine::Handle<Ball>>(ballList)) {
        Ball* b = h.Get();
        if (!b) continue;
        if (b->IsMove())
            StopBall(b->GetObject(), true);
        else
            b->RedirectSlide(endPoint);
    }
    // Walks a copy of the list, newest first, because stopping a ball can lead to RemoveCopyBall,
    // which erases from copyBallList.
    for (auto& h : std::vector<engine::Handle<Ball>>(copyBallList.rbegin(), copyBallList.rend())) {
        Ball* b = h.Get();
        if (!b) continue;
        if (b->IsMove())
            StopBall(b->GetObject(), true);
        else if (b->IsSliding())
            b->RedirectSlide(endPoint);
    }
    // If all launched balls were home and only the launcher was still busy, no callback is left to
    // end the turn.
    TryEndTurn();
}

// ---------------------------------------------------------------- end of the turn

engine::Routine GameManager::CoStopBall() {
    while (TurnLock()) co_await engine::FrameEnd();
    if (auto* sh = shooterHandler.Get()) sh->Init(endPoint);
    moveballCount = 0;
    returnedballCount = 0;
    if (auto* f = fastForwardHandler.Get()) f->ReleaseFastForward();

    // An undone turn skips this part and the block move below: the boosters in use are not
    // released, the score handler is not reset and the board does not come down.
    if (state != STATE::UNDO) {
        if (auto* h = boosterHandler.Get()) h->ReleaseBooster();
        if (auto* h = laserBallHandler.Get()) h->ReleaseLaser();
        if (auto* h = thunderHandler.Get()) h->Release();
        if (auto* h = scoreHandler.Get()) h->Reset();
        if (auto* d = doubleBallHandler.Get(); d && d->IsUse) {
            // Takes BallCount balls off the back: of 20 with a BallCount of 10, the first 10 stay.
            // This must come before AddBonusBall, whose new balls join the back of the same list
            // and would be removed in their place.
            for (int i = 0; i < d->BallCount && !ballList.empty(); ++i) {
                engine::Handle<Ball> h = ballList.back();
                ballList.pop_back();
                if (Ball* b = h.Get()) {
                    // The map entry has to go too: if the pool gives this object out again as a
                    // copy ball, StopBall would take it for a counted one.
                    balls.erase(b->GetObject());
                    Quorvane::ObjectPoolManager::Release(b->GetObject());
                }
            }
            d->Release();
        }
    }

    AddBonusBall();
    UpdateBallCount(static_cast<int>(ballList.size()) - bonusBallCount, bonusBallCount);

    if (state != STATE::UNDO) {
        SetState(STATE::MOVE_BLOCK);
        MoveBlocks();
        // A true result moves the board down a second time in the same turn, after the frame has
        // ended.
        if (CheckGhostBlock()) {
            co_await engine::FrameEnd();
            MoveBlocks();
        }
    }
    for (auto& h : ballList)
        if (Ball* b = h.Get()) b->UseCopy = false;
    co_await engine::Sleep(0.5f);

    if (auto* t = tutorialHandler.Get(); t && t->IsTutorial) t->NextTutorial();
    // This check decides the result or hands the input back. Until it does, the state stays at
    // MOVE_BLOCK, or at UNDO for an undone turn.
    CheckGameState(0);
    if (auto* j = joystickHandler.Get()) j->Reset();
    if (auto* s = stopBallHandler.Get()) s->Stop();
    engine::Time::setTimeScale(1);
    co_await engine::NextFrame();
    stopBallRoutine = {};
    stopBallActive_ = false;
}

// Turns each waiting item into a real ball that starts at the item's place and slides to the end
// point. It gets no callback, because it was never launched and counting it home would push
// moveballCount below zero.
void GameManager::AddBonusBall() {
    for (auto& h : ballItems) {
        BallItem* item = h.Get();
        if (!item) continue;
        if (Ball* b = NewBall(item->GetObject()->Position(), false)) b->MoveToEndPoint(endPoint, nullptr);
        Quorvane::ObjectPoolManager::Release(item->GetObject());
    }
    ballItems.clear();
}

void GameManager::CreateBallItem(Vec3 pos) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    BallItem* item = pool ? pool->GetObject<BallItem>("BallItem") : nullptr;
    if (!item) return;
    item->Init(CamSize());
    engine::SceneObject* o = item->GetObject();
    o->SetPosition(pos);
    Vec3 s = o->LocalScale();
    o->SetLocalScale({s.x * blockScale, s.y * blockScale, s.z * blockScale});
    item->MoveAndChange(endPoint);
    // The item waits here until the turn ends, when AddBonusBall replaces it with a ball.
    ballItems.emplace_back(item);
}

// The lookup goes through balls only, so a copy is never copied again. UseCopy limits each ball to
// one copy until CoStopBall clears it at the turn's end.
void GameManager::CreateCopyBall(engine::SceneObject* g) {
    auto it = balls.find(g);
    Ball* source = it != balls.end() ? it->second.Get() : nullptr;
    if (!source || source->UseCopy) return;
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    Ball* copy = pool ? pool->GetObject<Ball>("Ball") : nullptr;
    if (!copy) return;
    engine::SceneObject* o = copy->GetObject();
    o->SetParent(ballParent.Get(), false);
    o->SetLocalPosition(g->LocalPosition());
    copy->Copy(source->Velocity());
    copyBalls[o] = engine::Handle<Ball>(copy);
    copyBallList.emplace_back(copy);
    // Marked only after the copy exists, so a ball the pool could not serve keeps its chance.
    source->UseCopy = true;
}

void GameManager::UpdateBallCount(int count, int bonusCount) {
    OnUpdateBallCount.Invoke(count, bonusCount);
    if (auto* label = ballTextTrans.Get()) {
        // The label sits to the right of the end point, and just left of it near the right edge: x
        // 1.0 puts it at 1.5, x 2.7 at 2.6.
        const float lx = endPoint.x < 2.5f ? endPoint.x + 0.5f : endPoint.x - 0.1f;
        label->SetPosition({lx, endPoint.y - 0.15f, 100});
    }
}

// ---------------------------------------------------------------- the board check

void GameManager::CheckGameState(float delay) { StartRoutine(CoCheckGameState(delay)); }

// Waits out the turn locks and the delay, then picks one of four ways: cleared, over, another
// descent, or input for the player.
engine::Routine GameManager::CoCheckGameState(float delay) {
    while (TurnLock()) co_await engine::FrameEnd();
    // Done first because an empty list means the level is cleared; a removed block left in it
    // would hide the win.
    std::erase_if(removeBlocks, [](const engine::Handle<CBlock>& h) { return !h || h->IsRemove(); });
    co_await engine::Sleep(delay);
    // The level has already ended: a late check must not report it again.
    if (state == STATE::GAMECLEAR || state == STATE::GAMEOVER) co_return;

    // Last turn's warning and glow are taken down first and come back below only if the danger
    // remains.
    if (auto* w = warningHandler.Get()) w->Close();
    if (auto* h = hammerHandler.Get()) h->StopGlowAnimation();

    if (removeBlocks.empty()) {
        SetState(STATE::GAMECLEAR);
        GameSound::Play("clear");
        OnGameResult.Invoke(true, scoreHandler ? scoreHandler->ReportedStars() : 0);
        co_return;
    }
    bool allAbove = true, danger = false;
    for (auto& h : removeBlocks) {
        CBlock* b = h.Get();
        if (!b) continue;
        // One block to clear at height 0 or lower ends the level, whatever the others do.
        if (b->Height() <= 0) {
            SetState(STATE::GAMEOVER);
            GameSound::Play("fail");
            OnGameResult.Invoke(false, 0);
            co_return;
        }
        // Heights count up from the bottom. With 8 visible rows a block at 8 is still above the
        // screen, and one at 7 can be seen, so the player has something to aim at.
        if (b->Height() < visibleHeight) allAbove = false;
        if (b->Height() <= 1) danger = true;
    }
    if (danger) {
        GameSound::Play("warning", true);
        if (auto* w = warningHandler.Get()) w->Show(CamSize(), width);
        if (auto* h = hammerHandler.Get(); h && ShowHammerGlow()) h->ShowGlowAnimation();
    }
    if (allAbove)
        StartRoutine(CoMoveBlocksByHammer());
    else
        SetState(STATE::CAN_INPUT);
}

// Serves as a measure of progress: blocks at 9, 10 and 10 sum to 29, and to 26 after all come down
// one row.
int GameManager::SumRemoveBlockHeights() const {
    int sum = 0;
    for (auto& h : removeBlocks)
        if (CBlock* b = h.Get(); b && !b->IsRemove()) sum += b->Height();
    return sum;
}

// Brings the board down without a shot while all blocks to clear are above the screen. It repeats
// by way of CheckGameState, which starts it again until one is visible.
engine::Routine GameManager::CoMoveBlocksByHammer() {
    SetState(STATE::MOVE_BLOCK);
    const int before = SumRemoveBlockHeights();
    MoveBlocks();
    if (CheckGhostBlock()) {
        co_await engine::FrameEnd();
        MoveBlocks();
    }
    co_await engine::Sleep(0.5f);
    // Blocks that cannot come down (a chained or fixed block above the screen) would make this
    // descent repeat for ever: without progress the player gets the turn back.
    if (SumRemoveBlockHeights() == before) {
        engine::Log::Warning("GameManager: the blocks to clear above the screen cannot descend");
        SetState(STATE::CAN_INPUT);
        co_return;
    }
    CheckGameState(0);
}

// The state has to leave GAMEOVER first, because the board check returns at once in a finished
// state. The rows then move up before the delayed check looks at the heights.
void GameManager::Revival(int count) {
    SetState(STATE::REVIVAL);
    MoveLineUp(count);
    CheckGameState(0.5f);
}

// Pauses the balls and timers one by one and also stops the time scale. The old scale is stored
// first; storing the 0 of an earlier pause would leave time standing after the resume.
void GameManager::OnPuaseGame() {
    for (auto& h : ballList)
        if (Ball* b = h.Get()) b->Pause();
    for (auto& h : copyBallList)
        if (Ball* b = h.Get()) b->Pause();
    if (auto* s = stopBallHandler.Get()) s->Pause();
    if (auto* f = fastForwardHandler.Get()) f->isPause = true;
    // A second pause keeps the scale of the first; one that something else has set since (a level
    // released and started anew) is taken afresh.
    if (!paused_ || engine::Time::timeScale() != 0) pausedTimeScale_ = engine::Time::timeScale();
    paused_ = true;
    engine::Time::setTimeScale(0);
}

// Both parts are needed: paused_ stays set when Init or Release has put the time scale back to 1
// in the meantime.
bool GameManager::IsPaused() const { return paused_ && engine::Time::timeScale() == 0; }

void GameManager::OnResumeGame() {
    for (auto& h : ballList)
        if (Ball* b = h.Get()) b->Resume();
    for (auto& h : copyBallList)
        if (Ball* b = h.Get()) b->Resume();
    if (auto* s = stopBallHandler.Get()) s->Resume();
    if (auto* f = fastForwardHandler.Get()) f->isPause = false;
    if (!paused_) return;
    paused_ = false;
    // A scale other than 0 was set by someone else since the pause, and it stands.
    if (engine::Time::timeScale() == 0) engine::Time::setTimeScale(pausedTimeScale_);
}

// ---------------------------------------------------------------- booster helpers

int GameManager::GetTotalRowLife(int line) const {
    // A cell can hold a moving block and a fixed one, and both count: lives of 5 and 7 add 12 to
    // the row. Cells without a slot are skipped.
    int total = 0;
    for (int c = 0; c < width; ++c) {
        const BlockSlot* slot = SlotAt(c, line);
        if (!slot) continue;
        if (CBlock* m = slot->MoveBlock.Get(); m && !m->IsRemove()) total += m->Life();
        if (CBlock* b = slot->Block.Get(); b && !b->IsRemove()) total += b->Life();
    }
    return total;
}

// Suggests the hammer when the life left in row 1 exceeds the number of balls (31 against 30, but
// not 30 against 30), or when a GC block has come down to WARNING_HEIGHT. A locked hammer does not
// glow.
bool GameManager::ShowHammerGlow() const {
    if (!hammerHandler || hammerHandler->IsLock) return false;
    if (GetTotalRowLife(1) > static_cast<int>(ballList.size())) return true;
    for (auto& h : removeBlocks)
        if (CBlock* b = h.Get(); b && b->TT() == TileType::GC && b->Height() <= WARNING_HEIGHT) return true;
    return false;
}

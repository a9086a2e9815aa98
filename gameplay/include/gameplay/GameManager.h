#pragma once
// The play field's controller: one level at a time. Init builds the board of a LevelData, the
// turn cycle runs inside it (aim, volley, return of the balls, descent, board check) and Release
// gives everything back to the object pool before the next Init. Main thread only; the timed
// steps are routines on this component, so Release stops them all at once.
//
// One turn: shot start -> launcher (one ball every three physics steps) -> returns -> CoStopBall
// (reset counters, release per-turn boosters, add picked-up balls, descent) -> 0.5 s -> board
// check (once no animation holds the turn) -> CAN_INPUT, an extra descent, or the level's end.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Quorvane/Singleton.h"
#include "data/Contracts.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameEvent.h"

namespace engine {
class BoxHitbox;
class Camera;
class SceneObject;
}  // namespace engine

class Ball;
class BallItem;
class BoosterHandler;
class DoubleBallHandler;
class FastForwardHandler;
class GuideLine;
class HammerHandler;
class JoystickHandler;
class LaserBallHandler;
class PaidBoosterHandler;
class ScoreHandler;
class ShooterHandler;
class StopBallHandler;
class ThunderHandler;
class TutorialHandler;
class WarningHandler;

class GameManager : public Quorvane::Zozid::Singleton<GameManager> {
public:
    enum class STATE : int {
        NONE = -1,
        CAN_INPUT = 0,
        MOVE_BALL = 1,
        MOVE_BLOCK = 2,
        GAMECLEAR = 3,
        GAMEOVER = 4,
        UNDO = 5,
        HAMMER = 6,
        REVIVAL = 7,
        STOPBALL = 8,
        LASER = 9,
    };

    // The live manager, or none; unlike Instance() it never makes one.
    static GameManager* Current();

    // --- settings (scene data)
    int GAMEOVER_HEIGHT = 5;  // the item removal row of the current level
    int WARNING_HEIGHT = 1;   // a closed ghost at or below this row is dangerous

    // --- events
    GameEvent<int, int> OnUpdateBallCount;  // (count, bonus)
    GameEvent<bool, int> OnGameResult;      // (isClear, stars)
    GameEvent<> OnUpdateCoin;
    GameEvent<engine::Vec3, std::function<void()>> OnCoinAnimation;  // (world position, done)
    // Every block the board removes, before it goes back to the pool (the daily mission counts it).
    GameEvent<CBlock&> OnBlockRemoved;
    // Raised at the start of every Release (the store popup forgets its bought item name).
    GameEvent<> OnRelease;

    // --- scene links
    engine::Handle<engine::Camera> camera;
    engine::Handle<engine::SceneObject> ballParent;   // its origin is the first launch point
    engine::Handle<engine::SceneObject> blockParent;  // centred horizontally at Init
    engine::Handle<GuideLine> guideLine;
    engine::Handle<ShooterHandler> shooterHandler;
    engine::Handle<engine::SceneObject> ballTextTrans;
    engine::Handle<engine::BoxHitbox> boxCollider2D;  // the play area's touch collider
    engine::Handle<WarningHandler> warningHandler;
    engine::Handle<JoystickHandler> joystickHandler;
    engine::Handle<engine::SceneObject> gameStart;
    engine::Handle<StopBallHandler> stopBallHandler;
    engine::Handle<TutorialHandler> tutorialHandler;
    engine::Handle<BoosterHandler> boosterHandler;
    engine::Handle<DoubleBallHandler> doubleBallHandler;
    engine::Handle<HammerHandler> hammerHandler;
    engine::Handle<LaserBallHandler> laserBallHandler;
    engine::Handle<ThunderHandler> thunderHandler;
    engine::Handle<ScoreHandler> scoreHandler;
    engine::Handle<FastForwardHandler> fastForwardHandler;

    // --- read-only views
    const std::vector<engine::Handle<Ball>>& BallList() const { return ballList; }
    const std::map<engine::SceneObject*, engine::Handle<Ball>>& Balls() const { return balls; }
    const std::map<engine::SceneObject*, engine::Handle<Ball>>& CopyBalls() const { return copyBalls; }
    const std::vector<engine::Handle<Ball>>& CopyBallList() const { return copyBallList; }
    const std::vector<engine::Handle<CBlock>>& Blocks() const { return blocks; }
    std::vector<BlockSlot>& Slots() { return slots; }
    const std::vector<engine::Handle<CBlock>>& RemoveBlocks() const { return removeBlocks; }
    const std::vector<engine::Handle<BallItem>>& BallItems() const { return ballItems; }
    int leftRemoveBlockCount() const { return static_cast<int>(removeBlocks.size()); }
    int VisibleHeight() const { return visibleHeight; }
    float BlockScale() const { return blockScale; }
    int Width() const { return width; }
    float WidthGap() const { return widthGap; }
    int Height() const { return height; }
    bool HasEndPoint() const { return hasEndPoint; }
    engine::Vec3 EndPoint() const { return endPoint; }
    engine::Vec3 PrevEndPoint() const { return prevEndPoint; }
    int MoveBallCount() const { return moveballCount; }
    int ReturnedBallCount() const { return returnedballCount; }
    int BaseBallCount() const { return baseBallCount; }
    bool IsLaunching() const { return static_cast<bool>(moveBallRoutine); }
    bool IsTurnEnding() const { return stopBallActive_; }
    // Turn ends (end-of-turn routines started) since the level began.
    int TurnEndCount() const { return turnEndCount_; }

    STATE State() const { return state; }
    // Stores the state, then the button bar follows it.
    void SetState(STATE s);
    // Several animations may hold the end of the turn at once: a hold count, not one flag.
    bool TurnLock() const { return turnLockCount_ > 0; }
    void HoldTurn() { ++turnLockCount_; }
    void ReleaseTurn() {
        if (turnLockCount_ > 0) --turnLockCount_;
    }

    int blockMaxLife = 0;
    int currentLevel = 0;
    int turnCount = 0;
    int totalRemoveBlockCount = 0;

    // --- level life cycle and turn flow
    void Init(Data::LevelData& levelData);
    // Ends the level: everything it started (routines, projectiles, blasts and other effects,
    // slides, the boosters' effects) ends here and gives its pooled objects back.
    void Release();
    // A pooled effect for the level in play (none, with the pool's error line, for an unknown
    // name). Release gives back every one still out, its tweens ended, so nothing of one level
    // plays on into the next.
    static engine::SceneObject* TakeEffect(const std::string& name);
    template <class T>
    static T* TakeEffect(const std::string& name);
    // Changes at every Release: work that outlives its level recognises it is stale.
    std::uint64_t LevelSerial() const { return levelSerial_; }
    void PlayGameStart();
    void SetUndoData();
    // The shot start of both inputs: state MOVE_BALL and the launcher along dir.
    void Shoot(engine::Vec3 dir);
    void StopBall(engine::SceneObject* g, bool isAll);
    void StopBasicBall(engine::SceneObject* g, bool isAll);
    void StopCopyBall(engine::SceneObject* g, bool isAll);
    void RemoveCopyBall(engine::SceneObject* ball);
    void StopAllBall();
    void CreateBallItem(engine::Vec3 pos);
    void CreateCopyBall(engine::SceneObject* g);
    void AddBonusBall();
    void UpdateBallCount(int count, int bonusCount);
    void CheckGameState(float delay);
    void Revival(int count);
    // The level held: the game clock stops (time scale 0), so its routines' timed waits, its
    // tweens and the physics stand still; resume gives back the time scale it had.
    void OnPuaseGame();
    void OnResumeGame();
    bool IsPaused() const;

    // --- board and block factory
    CBlock* CreateBlock(int index, Data::TileData& tileData, bool isClear);
    void AddRemoveBlocks(CBlock* cBlock);
    void MoveBlocks();
    void MoveLineUp(int count);
    void SetBlockBG(bool resetRange);
    static int GetSpriteIndex(float rate);
    void RemoveBlock(CBlock* cBlock);
    bool IsExistBlock(int x, int y) const;
    CBlock* GetBlock(int x, int y) const;
    bool CheckGhostBlock() const;
    // The cell at column x, row y of the visible board, or none outside it (no wrapping).
    BlockSlot* SlotAt(int x, int y);
    const BlockSlot* SlotAt(int x, int y) const;
    // The block a sweep touches in a cell: the patrolling block when set, else the resting one.
    CBlock* TargetAt(int x, int y) const;

    // --- aim
    engine::Vec3 GetDirection(engine::Vec3 mousePos) const;
    void MoveAsJoystick(float degree);
    void MoveAsJoystickUp(float degree);
    void JoystickDown();
    void JoystickExit();
    void HideTutorialArrows();

    // --- boosters' board helpers
    bool ShowHammerGlow() const;
    int GetTotalRowLife(int line) const;

    // --- booster presses (the buttons of the play page) and their effects
    void OnClickHammer();
    void OnClickLaser();
    void OnClickThunder();
    void OnClickDoubleBall();
    void OnClickUndo();
    // The hammer's effect: the lowest row of live blocks to clear goes.
    void RemoveLowerLine();
    bool CanRemoveBlock(const CBlock* cb) const;
    bool IsBreakBlock(const engine::SceneObject* o) const;
    // The turn is free for the player: waiting for a shot, and neither an animation that holds the
    // turn (a random bomb's wait, an all-clear sweep) nor the thunder's board check is pending.
    // Shots, booster presses and the gauge's tap are refused otherwise.
    bool CanAcceptInput() const;
    bool IsThunderCheckPending() const { return thunderCheckPending_; }
    // Whether the level of that number (1 = first) is cleared; from the data root's level records
    // unless a query is set.
    bool IsLevelCleared(int levelNumber) const;
    void SetLevelClearedQuery(std::function<bool(int levelNumber)> query);

    // The global save record's holder (its coin-block list); the data root's unless set.
    void SetGameData(Data::GameData* gameData);
    Data::GameData* GameDataHolder() const;

    void OnCreate() override;
    void Update() override;
    void OnTeardown() override;

private:
    engine::Routine CoMoveBall(engine::Vec3 dir);
    engine::Routine CoStopBall();
    engine::Routine CoCheckGameState(float delay);
    engine::Routine CoMoveBlocksByHammer();
    void StartStopBall();
    void TryEndTurn();
    void OnReturnedBall(engine::SceneObject* g);
    Ball* NewBall(engine::Vec3 worldPos, bool local);
    float CamSize() const;
    void TouchAim();
    void DrawGuide(engine::Vec3 from, engine::Vec3 dir);
    int SumRemoveBlockHeights() const;
    engine::Routine CoThunderCheck();
    // The shared start of a paid booster's press: lock, refusals and payment. False: stop.
    bool PressBooster(PaidBoosterHandler* handler, bool refused, bool coinEventOnCoins);
    void AfterUseEvent(const char* name);

    std::map<engine::SceneObject*, engine::Handle<Ball>> balls;
    std::vector<engine::Handle<Ball>> ballList;
    std::map<engine::SceneObject*, engine::Handle<Ball>> copyBalls;
    std::vector<engine::Handle<Ball>> copyBallList;
    std::vector<engine::Handle<CBlock>> blocks;
    std::vector<BlockSlot> slots;
    std::vector<engine::Handle<BallItem>> ballItems;
    std::vector<engine::Handle<CBlock>> removeBlocks;

    int configuredGameOverHeight_ = -1;  // the scene's GAMEOVER_HEIGHT, taken at the first Init
    int visibleHeight = 8;
    float blockScale = 1;
    int width = 9;
    float widthGap = 2.47f;
    int height = 0;
    bool hasEndPoint = false;
    engine::Vec3 endPoint{};
    engine::Vec3 prevEndPoint{};
    int moveballCount = 0;
    int returnedballCount = 0;
    int bonusBallCount = 0;
    int baseBallCount = 0;
    STATE state = STATE::NONE;
    engine::RoutineHandle moveBallRoutine;
    engine::RoutineHandle stopBallRoutine;
    bool stopBallActive_ = false;
    int turnEndCount_ = 0;
    std::uint64_t levelSerial_ = 0;
    std::vector<engine::Handle<engine::SceneObject>> levelEffects_;  // pooled effects taken
    bool volleyOpen_ = false;                                        // from a shot until its turn end starts
    int turnLockCount_ = 0;
    bool pointerInside_ = false;
    bool paused_ = false;
    float pausedTimeScale_ = 1;
    bool thunderCheckPending_ = false;
    std::function<bool(int)> levelClearedQuery_;
    engine::Handle<Data::GameData> gameDataOverride_;

    static engine::Handle<GameManager> current_;
};

template <class T>
T* GameManager::TakeEffect(const std::string& name) {
    engine::SceneObject* o = TakeEffect(name);
    if (!o) return nullptr;
    T* c = o->Attached<T>();
    if (!c) engine::Log::Error(name + " Component is NULL!");
    return c;
}

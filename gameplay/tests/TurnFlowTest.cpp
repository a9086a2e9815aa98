// The turn on the manual clock: volley, returns, end of turn, descent, board check and outcomes.
#include <cmath>

#include "PlayFieldFixture.h"
#include "engine/Engine.h"
#include "gameplay/Boosters.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TurnAids.h"

using S = GameManager::STATE;

namespace {

// Records, for every ball, the fixed step in which it started to fly.
struct LaunchSteps {
    // Values of fixedStepCount in launch order. The test compares neighbours, so six balls give
    // five differences.
    std::vector<std::int64_t> steps;
    // One flag per index in BallList. Without it a flying ball would be appended again at each
    // physics step.
    std::vector<bool> seen;
};

}  // namespace

TEST_F(PlayFieldTest, VolleyLaunchesOneBallEveryThreeFixedStepsAtSpeedSeven) {
    Start({{_, _, _, _, {TileType::NORMAL, 50}}}, 6);
    LaunchSteps rec;
    // Sized after Start, because the flags are indexed like the ball list that Start fills.
    rec.seen.assign(gm->BallList().size(), false);
    // The system samples the balls in the physics step rather than once per frame, so launches are
    // timed in fixed steps. It holds references to locals of this test and has to be removed
    // before they go out of scope.
    const int id = engine_->AddSystem(engine::FramePhase::PhysicsStep, [&] {
        for (std::size_t i = 0; i < gm->BallList().size(); ++i)
            if (Ball* b = gm->BallList()[i].Get(); b && b->IsMove() && !rec.seen[i]) {
                rec.seen[i] = true;
                rec.steps.push_back(engine_->Time().fixedStepCount);
                // Checked only in the step where the ball is first seen moving, so this is the
                // launch speed and not the speed later in the flight.
                EXPECT_NEAR(b->Velocity().xy().Length(), 7.0f, 1e-4f);
            }
    });
    ShootDegrees(60);
    // Waits for the launcher to run empty, not for the balls to come home; the turn is already
    // counted by then.
    RunUntil([&] { return !gm->IsLaunching(); });
    engine_->RemoveSystem(id);
    ASSERT_EQ(rec.steps.size(), 6u);
    for (std::size_t i = 1; i < rec.steps.size(); ++i) EXPECT_EQ(rec.steps[i] - rec.steps[i - 1], 3) << i;
    EXPECT_EQ(gm->turnCount, 1);
}

TEST_F(PlayFieldTest, FirstBallBackFixesTheLaunchPointAndEveryBallGathersThere) {
    Start({{_, _, _, _, _, _, _, _, {TileType::NORMAL, 99}}, {}, {}, {}, {}, {}, {}, {}}, 5);
    std::vector<std::pair<int, int>> counts;
    // Added after Start, so counts raised while the level was being set up are not in the list.
    gm->OnUpdateBallCount.Add([&](int c, int b) { counts.push_back({c, b}); });
    const engine::Vec3 start = gm->EndPoint();
    ShootDegrees(70);
    engine::Vec3 fixedAt{};
    bool fixed = false;
    // The condition doubles as a probe: it copies the end point the first time one exists, then
    // keeps running until input is open again. The flag keeps later calls from overwriting the
    // copy, so a point that moved afterwards would show in the comparison below.
    RunUntil([&] {
        if (!fixed && gm->HasEndPoint()) {
            fixed = true;
            fixedAt = gm->EndPoint();
        }
        return gm->State() == S::CAN_INPUT;
    });
    ASSERT_TRUE(fixed);
    // If the first ball landed exactly on the old launch point, the remaining checks could not
    // tell a new point from an unchanged one.
    EXPECT_NE(fixedAt.x, start.x);
    EXPECT_EQ(gm->EndPoint().x, fixedAt.x);
    for (auto& h : gm->BallList()) {
        EXPECT_NEAR(h->GetObject()->Position().x, fixedAt.x, 1e-3f);
        EXPECT_NEAR(h->GetObject()->Position().y, fixedAt.y, 1e-3f);
        EXPECT_FALSE(h->IsMove());
    }
    // One count per ball home, then the turn's own count of the balls at the launch point.
    ASSERT_GE(counts.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(counts[static_cast<std::size_t>(i)].first, i + 1);
    EXPECT_EQ(counts.back().first, 5);
}

TEST_F(PlayFieldTest, FirstBallBackIsClampedToTheLaunchRowAndTheLabelFollows) {
    // x is where the ball is stopped, endX the launch point expected from it, limited to -2.7 to
    // 2.7. The label stands 0.5 to the right, as in 2.4 to 2.9 and -2.7 to -2.2. At the right edge
    // it goes to the left instead: 2.7 gives 2.6.
    struct Case {
        float x, endX, labelX;
    };
    for (const Case c : {Case{3.1f, 2.7f, 2.6f}, Case{2.4f, 2.4f, 2.9f}, Case{-2.9f, -2.7f, -2.2f}}) {
        Start({{{TileType::NORMAL, 5}}}, 2);
        ShootDegrees(90);
        Frames(1);
        Ball* ball = gm->BallList()[0].Get();
        // Placing the ball by hand picks the landing point exactly, with no need to find a shot
        // that ends there.
        ball->GetObject()->SetPosition({c.x, -1.0f, 0});
        gm->StopBall(ball->GetObject(), false);
        EXPECT_NEAR(gm->EndPoint().x, c.endX, 1e-5f) << c.x;
        EXPECT_NEAR(ball->GetObject()->Position().x, c.endX, 1e-5f);
        EXPECT_NEAR(gm->ballTextTrans->Position().x, c.labelX, 1e-5f);
        EXPECT_TRUE(gm->HasEndPoint());
    }
}

TEST_F(PlayFieldTest, TurnEndsWithTheDescentThenTheBoardCheckHalfASecondLater) {
    Start({{}, {}, {}, {{TileType::NORMAL, 99}}}, 1);
    // Cells are numbered row by row with nine to a row, so 27 = 3 * 9 + 0 is column 0 of row 3.
    CBlock* block = BlockAt(27);
    ASSERT_EQ(block->Height(), 3);
    ShootDegrees(90);
    RunUntil([&] { return gm->State() == S::MOVE_BLOCK; });
    const auto moveBlockFrame = engine_->Time().frameCount;
    EXPECT_EQ(block->Height(), 2);  // the descent comes with the end of the turn
    RunUntil([&] { return gm->State() == S::CAN_INPUT; });
    const double seconds = static_cast<double>(engine_->Time().frameCount - moveBlockFrame) / 60.0;
    // The tolerance is two and a half frames: anything from 28 to 32 frames counts as half a
    // second.
    EXPECT_NEAR(seconds, 0.5, 2.5 / 60.0);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PlayFieldTest, TheTurnWaitsForTheLauncherEvenWhenEveryLaunchedBallIsHome) {
    Start({{{TileType::NORMAL, 5}}}, 8);
    ShootDegrees(90);
    Frames(1);
    ASSERT_TRUE(gm->IsLaunching());
    // Only the balls already out are stopped. The rest of the eight are still with the launcher,
    // so no ball is moving although the volley is not over.
    for (auto& h : gm->BallList())
        if (h->IsMove()) gm->StopBall(h->GetObject(), false);  // every launched ball is home
    Frames(2);
    EXPECT_TRUE(gm->IsLaunching());
    EXPECT_FALSE(gm->IsTurnEnding());
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
}

TEST_F(PlayFieldTest, TurnLockIsAHoldCount) {
    Start({{}, {}, {}, {{TileType::NORMAL, 5}}}, 1);
    ShootDegrees(90);  // a held turn refuses the shot itself: the hold comes during the volley
    gm->HoldTurn();
    gm->HoldTurn();
    gm->ReleaseTurn();
    // Two holds and one release leave one hold, so the turn is still locked. A plain flag would
    // already be open here.
    EXPECT_TRUE(gm->TurnLock());
    // Four seconds give the single ball time to come home, so what keeps the state in MOVE_BALL is
    // the remaining hold.
    Frames(60 * 4);
    EXPECT_EQ(gm->State(), S::MOVE_BALL);  // the turn's end waits
    gm->ReleaseTurn();
    RunTurn();
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
}

TEST_F(PlayFieldTest, StopAllBallGathersTheVolleyAndOutsideAVolleyDoesNothing) {
    Start({{}, {}, {}, {{TileType::NORMAL, 99}}}, 10);
    // No volley is running yet, so the call must leave the state as it was.
    gm->StopAllBall();
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    ShootDegrees(60);
    // Ten balls need 9 * 3 = 27 fixed steps from first launch to last, so the launcher still has
    // balls left when the stop comes.
    Frames(20);
    ASSERT_TRUE(gm->IsLaunching());
    gm->StopAllBall();
    EXPECT_EQ(gm->State(), S::STOPBALL);
    EXPECT_FALSE(gm->IsLaunching());
    RunTurn();
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    for (auto& h : gm->BallList()) {
        EXPECT_FALSE(h->IsMove());
        EXPECT_NEAR(h->GetObject()->Position().x, gm->EndPoint().x, 1e-3f);
    }
}

// The ways a volley stops, at the moments of a volley with copy balls: each ends the turn exactly
// once, with every ball at rest at the point the next volley launches from (after an undo the
// point of the shot).
TEST_F(PlayFieldTest, EveryWayAVolleyWithCopiesStopsEndsTheTurnOnceWithEveryBallHome) {
    // Who is still out when the stop comes. FirstBallBack: two counted balls and three copies fly.
    // BallsSliding: the counted balls have landed but at least one still slides to the end point.
    // OnlyCopiesFlying: the slides are over and MoveBallCount is 0, yet the three copies fly on.
    enum class Moment { FirstBallBack, BallsSliding, OnlyCopiesFlying };
    // StopButton calls StopAllBall, Undo calls OnClickUndo, and AllClear removes the ALLBOMB
    // block, which wins the level during the volley.
    enum class How { StopButton, Undo, AllClear };
    struct Case {
        Moment moment;
        How how;
        const char* name;
    };
    const Case cases[] = {
        {Moment::FirstBallBack, How::StopButton, "first ball back, stop"},
        {Moment::FirstBallBack, How::Undo, "first ball back, undo"},
        {Moment::FirstBallBack, How::AllClear, "first ball back, all-clear"},
        {Moment::BallsSliding, How::StopButton, "balls sliding, stop"},
        {Moment::BallsSliding, How::Undo, "balls sliding, undo"},
        {Moment::BallsSliding, How::AllClear, "balls sliding, all-clear"},
        {Moment::OnlyCopiesFlying, How::StopButton, "only copies flying, stop"},
        {Moment::OnlyCopiesFlying, How::Undo, "only copies flying, undo (refused: no counted ball out)"},
        {Moment::OnlyCopiesFlying, How::AllClear, "only copies flying, all-clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An all-clear block over columns 0 to 2 and rows 5 to 7, and a block that keeps the level going.
        std::vector<std::vector<T>> rows(8);
        rows[5] = {{TileType::ALLBOMB, 999}, _, _, _, _, _, _, {TileType::NORMAL, 999}};
        Start(rows, 3);
        // The fixture's list is shared by the cases, so a win from an earlier one would spoil the
        // count below.
        results.clear();
        Quorvane::Wallet::Gain("coin", 200, "test");
        // Taken before the shot, because an undo has to bring the balls back to this point and not
        // to where the first ball landed.
        const engine::Vec3 shot = gm->EndPoint();
        ShootDegrees(60);
        // The launcher has to be empty first, so that the three counted balls are in flight when
        // they are copied and no later launch disturbs the chosen moment.
        RunUntil([&] { return !gm->IsLaunching(); });
        std::vector<Ball*> balls;
        for (auto& h : gm->BallList()) balls.push_back(h.Get());
        ASSERT_EQ(balls.size(), 3u);
        for (Ball* b : balls) ASSERT_TRUE(b->IsMove());
        // Copies go to a list of their own and do not count in MoveBallCount, which is why
        // BallList still holds three balls at the end.
        for (Ball* b : balls) gm->CreateCopyBall(b->GetObject());
        ASSERT_EQ(gm->CopyBallList().size(), 3u);

        gm->StopBall(balls[0]->GetObject(), false);  // the first ball back fixes the end point
        if (c.moment != Moment::FirstBallBack) {
            gm->StopBall(balls[1]->GetObject(), false);
            gm->StopBall(balls[2]->GetObject(), false);
            // Five frames catch a ball in the middle of its slide; 25 are enough for the slides to
            // finish. The checks that follow confirm each.
            Frames(c.moment == Moment::BallsSliding ? 5 : 25);
        }
        if (c.moment == Moment::BallsSliding) {
            ASSERT_TRUE(balls[1]->IsSliding());
        }
        if (c.moment == Moment::OnlyCopiesFlying) {
            ASSERT_EQ(gm->MoveBallCount(), 0);
        }
        ASSERT_EQ(gm->CopyBallList().size(), 3u);
        for (auto& h : gm->CopyBallList()) ASSERT_TRUE(h->IsMove());
        const engine::Vec3 firstBack = gm->EndPoint();
        // The two possible home points must lie clearly apart, or the position checks below, with
        // tolerances of 0.001 and less, could pass for the wrong one.
        ASSERT_GT(std::fabs(firstBack.x - shot.x), 0.05f);

        switch (c.how) {
            case How::StopButton:
                ASSERT_NE(gm->State(), S::STOPBALL);  // the button acts only then
                gm->StopAllBall();
                break;
            case How::Undo: gm->OnClickUndo(); break;
            case How::AllClear: Find(0, 5)->RemoveBlock(); break;
        }
        // With no counted ball out the undo is refused: the state does not become UNDO, the copies
        // fly on and the turn ends normally at firstBack.
        const bool undone = c.how == How::Undo && c.moment != Moment::OnlyCopiesFlying;
        EXPECT_EQ(gm->State() == S::UNDO, undone);
        // A cleared level does not come back to CAN_INPUT, so the wait also accepts Ended.
        RunUntil([&] { return gm->State() == S::CAN_INPUT || Ended(); });
        Frames(120);  // a late second end would show now

        // The count must be 1 in each of the nine cases, so it covers the current level and does
        // not add up across Start calls.
        EXPECT_EQ(gm->TurnEndCount(), 1);
        EXPECT_EQ(gm->State(), c.how == How::AllClear ? S::GAMECLEAR : S::CAN_INPUT);
        EXPECT_EQ(results.size(), c.how == How::AllClear ? 1u : 0u);
        EXPECT_TRUE(gm->CopyBallList().empty());
        const engine::Vec3 home = undone ? shot : firstBack;
        EXPECT_NEAR(gm->EndPoint().x, home.x, 1e-4f);
        ASSERT_EQ(gm->BallList().size(), 3u);
        for (auto& h : gm->BallList()) {
            EXPECT_FALSE(h->IsMove());
            EXPECT_FALSE(h->IsSliding());
            EXPECT_NEAR(h->GetObject()->Position().x, home.x, 1e-3f);
            EXPECT_NEAR(h->GetObject()->Position().y, home.y, 1e-3f);
        }
        if (c.how != How::AllClear) {  // the next volley launches from there
            ShootDegrees(60);
            EXPECT_EQ(gm->State(), S::MOVE_BALL);
        }
    }
}

// Starts several delayed effects, releases the level while they are pending, then loads it again
// and waits past their due times. Anything that outlived Release would remove a block, add score
// or hold the turn in the new level.
TEST_F(PlayFieldTest, WhatALevelStartedEndsWithReleaseAndNeverTouchesTheNext) {
    std::vector<T> bombRow(9, T{TileType::NORMAL, 9});
    bombRow[0] = {TileType::RANDOMBOMB, 9};
    std::vector<T> blastRow(9, T{TileType::NORMAL, 9});
    blastRow[4] = {TileType::BOMB, 9};
    Start({{}, bombRow, {}, blastRow, {{TileType::NORMAL, 9}}}, 1);
    Quorvane::Wallet::Gain("thunder", 1, "test");
    gm->OnClickThunder();  // numbers shown after 0.5 s, the effect for 1.1 s, a board check after 1.1 s
    ASSERT_TRUE(gm->thunderHandler->IsAnimation());
    Find(0, 1)->RemoveBlock();  // five projectiles, landing after 0.8 s
    Find(4, 3)->RemoveBlock();  // a blast
    gm->scoreHandler->UpdateScore({0, 0, 0});
    // Five frames are about 0.08 s, well before the earliest of the delays above, so the delayed
    // work is still pending when Release comes.
    Frames(5);

    gm->Release();
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    // When the free count equals the number of copies made, each object of that pool has been
    // handed back.
    for (const char* name : {"RandomAim", "BombLine", "BlockCrash", "ScoreEffect", "GoodText"})
        EXPECT_EQ(pool->FreeCount(name), pool->CopyCount(name)) << name << " still out after Release";
    EXPECT_FALSE(gm->thunderHandler->IsAnimation());

    int removedAfter = 0;
    const int id = gm->OnBlockRemoved.Add([&](CBlock&) { ++removedAfter; });
    // Since the block objects are reused, a late callback that kept a pointer to an old block
    // would now hit a live block of the new level.
    gm->Init(*level_);  // the same level again: its blocks are the pooled blocks of the last one
    // 150 frames are 2.5 s, more than twice the longest delay of 1.1 s.
    Frames(150);
    // The handler refers to a local counter, so it must not stay registered after the test.
    gm->OnBlockRemoved.Remove(id);
    EXPECT_EQ(removedAfter, 0);
    EXPECT_EQ(gm->leftRemoveBlockCount(), gm->totalRemoveBlockCount);
    for (auto& h : gm->RemoveBlocks()) {
        EXPECT_FALSE(h->IsRemove()) << h->Index;
        EXPECT_FALSE(h->IsWillRemove) << h->Index;
    }
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 0);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_FALSE(gm->TurnLock());
    EXPECT_TRUE(results.empty());
}

TEST_F(PlayFieldTest, DescentWarningAndGameOverByRow) {
    // The turn lowers the block by one row: 4 becomes 3 and nothing happens, 2 becomes 1 and the
    // warning shows, 1 becomes 0 and the game is over with no warning.
    struct Case {
        int row;  // of the block before the turn
        S state;  // after the turn
        bool warning;
    };
    for (const Case c :
         {Case{4, S::CAN_INPUT, false}, Case{2, S::CAN_INPUT, true}, Case{1, S::GAMEOVER, false}}) {
        // One more row than the index, so that back() is the row under test and the rows below it
        // are empty.
        std::vector<std::vector<T>> rows(static_cast<std::size_t>(c.row + 1));
        rows.back() = {_, _, _, _, _, _, _, _, {TileType::NORMAL, 999}};
        Start(rows, 1);
        results.clear();
        // Sounds are counted per case, so a warning from the case before must not remain in the
        // list.
        sound_->played.clear();
        ShootDegrees(90);
        RunTurn();
        EXPECT_EQ(gm->State(), c.state) << c.row;
        EXPECT_EQ(gm->warningHandler->IsShown(), c.warning) << c.row;
        EXPECT_EQ(sound_->Count("warning"), c.warning ? 1 : 0) << c.row;
        if (c.state == S::GAMEOVER) {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0], std::make_pair(false, 0));
        }
    }
}

TEST_F(PlayFieldTest, BlocksAllAboveTheScreenComeDownWithoutAShot) {
    std::vector<std::vector<T>> rows(10);
    rows[0] = {_, _, _, _, {TileType::NORMAL, 1}};
    rows[9] = {{TileType::NORMAL, 5}};
    Start(rows, 1);
    CBlock* high = Find(0, 9);
    ShootDegrees(90);  // clears the only block on screen
    // Input alone is not enough to wait for: the turn's own descent takes the block from 9 to 8,
    // and only the extra one brings it to 7.
    RunUntil([&] { return gm->State() == S::CAN_INPUT && high->Height() < 8; }, 60 * 20);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_EQ(high->Height(), 7);  // one turn's descent, then one more without a shot
}

TEST_F(PlayFieldTest, AnExtraDescentThatCannotMoveEndsInsteadOfRepeating) {
    std::vector<std::vector<T>> rows(10);
    rows[0] = {_, _, _, _, {TileType::NORMAL, 1}};
    rows[9] = {{TileType::CHAIN, 5}};  // chained above the screen: it never comes down
    Start(rows, 1);
    ShootDegrees(90);
    RunUntil([&] { return gm->State() == S::CAN_INPUT; }, 60 * 20);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    // Two more seconds would show a descent that starts again after input has opened.
    Frames(120);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
}

TEST_F(WindowedPlayFieldTest, ALevelPlayedByTouchToAClearRaisesTheResultOnce) {
    Start({{}, {}, {_, _, _, _, {TileType::NORMAL, 2}}}, 3);
    const engine::Vec3 e = gm->EndPoint();
    TouchShot({e.x, e.y + 3, 0});  // straight up through the block
    EXPECT_EQ(gm->turnCount, 1);
    RunTurn();
    // The extra second gives a repeated result time to arrive before the results are counted.
    Frames(60);
    EXPECT_EQ(gm->State(), S::GAMECLEAR);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(gm->leftRemoveBlockCount(), 0);
    // The block has 2 hits for three balls, so the third ball finds nothing to strike and the
    // sound is expected twice.
    EXPECT_EQ(sound_->Count("ball"), 2);
}

TEST_F(WindowedPlayFieldTest, ALevelPlayedByTouchToAGameOverRaisesTheResultOnce) {
    Start({{}, {{TileType::NORMAL, 500}}}, 1);
    int turns = 0;
    // The block starts in row 1, so one turn should be enough; the limit of five keeps a broken
    // game over from looping forever.
    while (!Ended() && turns < 5) {
        // Read again for each shot, because the launch point moves to where the first ball came
        // back.
        const engine::Vec3 e = gm->EndPoint();
        TouchShot({e.x + 1, e.y + 2, 0});
        RunTurn();
        ++turns;
    }
    Frames(60);
    EXPECT_EQ(gm->State(), S::GAMEOVER);
    EXPECT_EQ(turns, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(false, 0));
    // A revive lifts the board and plays on.
    gm->Revival(3);
    RunUntil([&] { return gm->State() == S::CAN_INPUT; }, 120);
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    // Cell 9 is column 0 of row 1. The block had sunk to height 0 at game over, and Revival(3)
    // raises it to 3, while its cell number stays the same.
    EXPECT_EQ(BlockAt(9)->Height(), 3);
}

TEST_F(WindowedPlayFieldTest, ATouchStraightBelowTheLaunchPointShootsUpAndSidewaysShootsFlat) {
    Start({{{TileType::NORMAL, 5}}}, 1);
    const engine::Vec3 e = gm->EndPoint();
    struct Case {
        engine::Vec3 p;
        float degrees;
    };
    // Straight below gives 90 degrees. Other touches are held between 5 and 175: the tangent of 3
    // degrees at distance 1 is a 3 degree aim and becomes 5, and 0.02 up on the left is about 179
    // degrees and becomes 175.
    for (const Case c :
         {Case{{e.x, e.y - 1, 0}, 90}, Case{{e.x + 1, e.y - 0.5f, 0}, 5}, Case{{e.x - 1, e.y - 0.5f, 0}, 175},
          Case{{e.x + 1, e.y + std::tan(3 * engine::math::kDeg2Rad), 0}, 5},
          Case{{e.x - 1, e.y + 0.02f, 0}, 175}}) {
        const engine::Vec3 d = gm->GetDirection(c.p);
        EXPECT_NEAR(std::atan2(d.y, d.x) * engine::math::kRad2Deg, c.degrees, 1e-3f) << c.p.x << "," << c.p.y;
    }
}

TEST_F(PlayFieldTest, BadLevelDataIsLoggedAndPlaysSafely) {
    // No balls, a short first row, an unknown code: one ball, a centred board, no block.
    auto level = MakeLevel({{{TileType::NORMAL, 3}}}, 0);
    // Leaves three cells where a full row has nine; the middle one then gets the unknown code.
    level->tiles->resize(3);
    (*level->tiles)[1].type = 99;
    // The level was altered by hand after it was made, so it goes through Release and Init
    // directly.
    gm->Release();
    gm->Init(*level);
    EXPECT_EQ(gm->BallList().size(), 1u);
    EXPECT_EQ(gm->Blocks().size(), 2u);  // the NORMAL block and one empty cell
    EXPECT_NEAR(gm->blockParent->LocalPosition().x, -0.01f, 1e-5f);
    EXPECT_FALSE(gm->IsExistBlock(9, 0));  // no wrap into the next row
    EXPECT_FALSE(gm->IsExistBlock(-1, 1));
    // Slots lie row after row without a gap. An unchecked column 9 of row 0 would therefore land
    // on column 0 of row 1, and column -1 of row 1 on column 8 of row 0.
    EXPECT_EQ(gm->SlotAt(8, 0) + 1, gm->SlotAt(0, 1));
    EXPECT_EQ(gm->SlotAt(9, 0), nullptr);
}

TEST_F(PlayFieldTest, InitScalesWideBoardsAndKeepsTheConfiguredItemRow) {
    struct Case {
        int width, visible;
        float scale;
        int itemRow;
    };
    // A board 12 wide is scaled by 9 / 12 = 0.75. That case runs twice in a row to show that a
    // second Init gives the same values and does not build on the first.
    for (const Case c :
         {Case{9, 8, 1, 5}, Case{12, 8, 0.75f, 9}, Case{12, 8, 0.75f, 9}, Case{9, 16, 0.875f, 9}}) {
        Start({{{TileType::NORMAL, 3}}}, 1, c.width, c.visible);
        EXPECT_FLOAT_EQ(gm->BlockScale(), c.scale);
        EXPECT_EQ(gm->GAMEOVER_HEIGHT, c.itemRow) << c.width << "x" << c.visible;
    }
}

TEST_F(PlayFieldTest, StarThresholdsComeFromTheLevelOrFromTheBlocksToClear) {
    Start({{{TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::NORMAL, 1},
            {TileType::BALLADD, 1}}},
          1);
    // Seven blocks count towards the clear and BALLADD does not, so the thresholds are 7 * 10, 7 *
    // 40 and 7 * 86.
    EXPECT_EQ(gm->scoreHandler->star1Score, 70);
    EXPECT_EQ(gm->scoreHandler->star2Score, 280);
    EXPECT_EQ(gm->scoreHandler->star3Score, 602);
    EXPECT_EQ(gm->totalRemoveBlockCount, 7);
}

TEST_F(PlayFieldTest, ThreeBallsStandVisibleBeforeTheFirstShotOneOrTwoDoNot) {
    for (int balls : {1, 2, 3, 5}) {
        Start({{{TileType::NORMAL, 3}}}, balls);
        int visible = 0;
        for (auto& h : gm->BallList()) visible += h->IsVisible();
        // Five balls also show only two, so the number visible does not grow with the volley.
        EXPECT_EQ(visible, balls >= 3 ? 2 : 0) << balls;
    }
}

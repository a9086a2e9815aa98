// Every block kind's hit, turn-end and removal behaviour, driven through the block interface.
#include <set>

#include "PlayFieldFixture.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/Blocks.h"
#include "gameplay/BombBlocks.h"
#include "gameplay/Boosters.h"
#include "gameplay/ItemBlocks.h"
#include "gameplay/MultiCellBlocks.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/StatefulBlocks.h"

using TT = TileType;

namespace {

// An empty ContactInfo names no hitbox. Calling OnCollision directly skips the physics, so each
// call is exactly one contact, however balls would have bounced.
void Hit(CBlock* b, int times = 1) {
    for (int i = 0; i < times; ++i) b->OnCollision(engine::ContactInfo{});
}

}  // namespace

// Fixture for tests that need blocks of a chosen kind on a small board. It logs each removal event
// in order, so a test can tell a block removed once from one removed twice.
class BlockKindsTest : public PlayFieldTest {
protected:
    BlockKindsTest() {
        // Every event adds an entry, even for a block already listed. A set here would hide the
        // duplicates that the removal counts look for.
        gm->OnBlockRemoved.Add([this](CBlock& b) { removed.push_back(&b); });
    }
    // One block of the kind at (4, row), with a far block so the level does not end.
    CBlock* One(TT type, int life, int row = 3) {
        // The far block must not share the tested row. Row 3 puts it in row 5, and row 5 puts it
        // in row 6.
        const int far = row == 5 ? 6 : 5;
        // The board must reach the higher of the two rows: row 3 gives six rows (0 to 5), row 8
        // gives nine.
        std::vector<std::vector<T>> rows(static_cast<std::size_t>(std::max(row, far) + 1));
        rows[static_cast<std::size_t>(row)] = {_, _, _, _, {type, life}};
        rows[static_cast<std::size_t>(far)] = {_, _, _, _, _, _, _, _, {TT::NORMAL, 50}};
        // Cleared before the new board is built, since a block of this board could get the address
        // of one removed earlier and match its old entry.
        removed.clear();
        Start(rows, 1);
        return Find(4, row);
    }
    // Takes the collider of the first ball without checking for one, so the level must have been
    // started with at least one ball.
    void Trigger(CBlock* item) { item->OnTrigger(*gm->BallList()[0]->collider2D); }
    int RemovedCount(CBlock* b) const {
        return static_cast<int>(std::count(removed.begin(), removed.end(), b));
    }

    std::vector<CBlock*> removed;
};

TEST_F(BlockKindsTest, HitsByKind) {
    struct Case {
        TT type;
        int life, hits, lifeAfter;
        bool removed;
    };
    // Fields are type, starting life, number of hits, life afterwards and whether the block is
    // gone. The two CHAIN rows belong together: from life 2, the first hit costs nothing and the
    // second leaves 1. INFINITYFIXED keeps its 3 after two hits.
    const Case cases[] = {
        {TT::NORMAL, 2, 1, 1, false},  {TT::NORMAL, 1, 1, 0, true},
        {TT::LD, 1, 1, 0, true},       {TT::ROT, 2, 1, 1, false},
        {TT::FIXED, 1, 1, 0, true},    {TT::INFINITYFIXED, 3, 2, 3, false},
        {TT::CO, 2, 1, 1, false},      {TT::CC, 2, 1, 2, false},
        {TT::FCO, 2, 1, 1, false},     {TT::FCC, 2, 1, 2, false},
        {TT::GO, 2, 1, 1, false},      {TT::GC, 2, 1, 2, false},
        {TT::LOCK, 2, 1, 2, false},    {TT::LOCKDROP1, 2, 1, 2, false},
        {TT::CHAIN, 2, 1, 2, false},   {TT::CHAIN, 2, 2, 1, false},
        {TT::KEY, 1, 1, 0, true},      {TT::BOMB, 2, 1, 1, false},
        {TT::ROWHIT, 2, 1, 2, false},  {TT::BALLADD, 1, 1, 1, false},
        {TT::BOOSTER, 1, 1, 1, false}, {TT::RANDOMBOMB, 2, 1, 1, false},
        {TT::COINADD, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        CBlock* b = One(c.type, c.life);
        ASSERT_NE(b, nullptr) << static_cast<int>(c.type);
        Hit(b, c.hits);
        EXPECT_EQ(b->Life(), c.lifeAfter) << static_cast<int>(c.type);
        EXPECT_EQ(b->IsRemove(), c.removed) << static_cast<int>(c.type);
        EXPECT_EQ(RemovedCount(b), c.removed ? 1 : 0) << static_cast<int>(c.type);
        // A removal after the death (a blast, a projectile) changes nothing.
        const int score = gm->scoreHandler->CurrentScore();
        // Both calls run for surviving kinds too, but their effect is checked only for blocks
        // already dead. The score was read just before, so a second award would show.
        b->RemoveBlock();
        Hit(b);
        if (c.removed) {
            EXPECT_EQ(RemovedCount(b), 1) << static_cast<int>(c.type);
            EXPECT_EQ(gm->scoreHandler->CurrentScore(), score) << static_cast<int>(c.type);
        }
    }
}

// The block has life 1 against the far block's 50, a share of 0.02, which lies in the lowest band.
TEST_F(BlockKindsTest, ADeadNumberedBlockScoresOnceAndCrashesInItsBandColour) {
    CBlock* b = One(TT::NORMAL, 1);
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    // Copies made minus copies free gives the copies in use. That number rises by one whether the
    // pool hands out a free copy or creates a new one.
    const std::size_t before = pool->CopyCount("BlockCrash") - pool->FreeCount("BlockCrash");
    Hit(b);
    EXPECT_EQ(gm->scoreHandler->CurrentScore(), 10);
    EXPECT_EQ(sound_->Count("ball"), 1);
    EXPECT_EQ(pool->CopyCount("BlockCrash") - pool->FreeCount("BlockCrash"), before + 1);
    EXPECT_FALSE(b->GetObject()->IsLiveSelf());  // back in the pool
    EXPECT_EQ(b->bgIndex, 1);
}

TEST_F(BlockKindsTest, TurnEndByKind) {
    struct Case {
        TT type;
        int row, rowAfter;
        TT typeAfter;
        bool removed;
    };
    // A lower row number is nearer the bottom. The two CO rows pin down a boundary: starting in
    // row 7 it ends in row 6 and closes, while starting in row 8 it ends in row 7 and is still
    // open. FCC changes type without moving, whereas CC does both.
    const Case cases[] = {
        {TT::NORMAL, 3, 2, TT::NORMAL, false},
        {TT::FIXED, 3, 3, TT::FIXED, false},
        {TT::INFINITYFIXED, 3, 3, TT::INFINITYFIXED, false},
        {TT::CHAIN, 3, 3, TT::CHAIN, false},
        {TT::CC, 3, 2, TT::CO, false},
        {TT::CO, 7, 6, TT::CC, false},
        {TT::CO, 8, 7, TT::CO, false},
        {TT::FCC, 3, 3, TT::FCO, false},
        {TT::GC, 4, 3, TT::GO, false},
        {TT::BALLADD, 6, 5, TT::BALLADD, true},
        {TT::BALLADD2, 3, 2, TT::BALLADD2, false},
        {TT::BOOSTER, 6, 5, TT::BOOSTER, true},
    };
    for (const Case& c : cases) {
        // The pointer is kept across the move, so the checks follow this block rather than
        // whatever stands in its old cell.
        CBlock* b = One(c.type, 3, c.row);
        gm->MoveBlocks();
        EXPECT_EQ(b->Height(), c.rowAfter) << static_cast<int>(c.type) << " row " << c.row;
        EXPECT_EQ(b->TT(), c.typeAfter) << static_cast<int>(c.type) << " row " << c.row;
        EXPECT_EQ(b->IsRemove(), c.removed) << static_cast<int>(c.type) << " row " << c.row;
    }
}

TEST_F(BlockKindsTest, OpeningKindsOpenAfterTheirDescents) {
    // LOCKDROP2 needs two descents. After the first, a hit still leaves life 3; after the second,
    // the same hit takes it to 2.
    CBlock* drop = One(TT::LOCKDROP2, 3, 5);
    gm->MoveBlocks();
    Hit(drop);
    EXPECT_EQ(drop->Life(), 3);
    gm->MoveBlocks();
    Hit(drop);
    EXPECT_EQ(drop->Life(), 2);

    // FCC toggles on every turn end, so two moves bring it back to closed, still in row 3.
    CBlock* fcc = One(TT::FCC, 3);
    gm->MoveBlocks();
    EXPECT_EQ(fcc->TT(), TT::FCO);
    gm->MoveBlocks();
    EXPECT_EQ(fcc->TT(), TT::FCC);
    EXPECT_EQ(fcc->Height(), 3);

    // A closed ghost is protected twice: its collider is off, so balls pass, and DecreaseLife is
    // ignored, which covers damage that needs no contact. MoveLineUp opens it here, not the
    // MoveBlocks used above.
    CBlock* ghost = One(TT::GC, 3, 2);
    EXPECT_FALSE(ghost->collider2D->IsEnabled());
    ghost->DecreaseLife(1);
    EXPECT_EQ(ghost->Life(), 3);
    gm->MoveLineUp(1);
    EXPECT_EQ(ghost->TT(), TT::GO);
    EXPECT_TRUE(ghost->collider2D->IsEnabled());
}

TEST_F(BlockKindsTest, ABlockDoesNotDescendOntoABlockButAPatrolDoes) {
    Start({{},
           {},
           {_, _, _, _, {TT::FIXED, 5}},
           {_, _, _, _, {TT::NORMAL, 5}},
           {},
           {_, _, _, _, {TT::NORMAL, 5, 2}}},
          1);
    // The FIXED block stays in row 2, so the block in row 3 has no free cell below and stays too.
    // The one with the third value 2 goes from row 5 to row 4.
    gm->MoveBlocks();
    EXPECT_EQ(Find(4, 3)->Height(), 3);
    // Find takes the cell a block was built in, not where it is now: the block from row 5 is still
    // found under 5 while its Height is 4.
    EXPECT_EQ(Find(4, 5)->Height(), 4);
    EXPECT_FLOAT_EQ(Find(4, 5)->GetObject()->LocalPosition().z, -1);
}

TEST_F(BlockKindsTest, TheKeyOpensEveryLockAndItsUndoLocksThemAgain) {
    Start({{}, {}, {{TT::LOCK, 3}, _, {TT::LOCK, 3}, _, {TT::KEY, 1}}}, 1);
    auto* lockA = dynamic_cast<LockBlock*>(Find(0, 2));
    auto* lockB = dynamic_cast<LockBlock*>(Find(2, 2));
    CBlock* key = Find(4, 2);
    // Undo data is taken before the key is hit, so the state to return to is the one with both
    // locks closed.
    gm->SetUndoData();
    Hit(lockA);
    EXPECT_EQ(lockA->Life(), 3);
    Hit(key);
    EXPECT_TRUE(key->IsRemove());
    EXPECT_FALSE(lockA->IsLocked());
    EXPECT_FALSE(lockB->IsLocked());
    EXPECT_EQ(sound_->Count("locker"), 1);
    Hit(lockA);
    EXPECT_EQ(lockA->Life(), 2);
    // Only the key is undone, yet both locks close again, so relocking is the key's work and does
    // not rely on each lock's own undo.
    key->Undo();
    EXPECT_TRUE(lockA->IsLocked());
    EXPECT_TRUE(lockB->IsLocked());
}

TEST_F(BlockKindsTest, ACoinBlockPaysOnceWithItsTileRecordedAndIsPlainOnAReplay) {
    int animations = 0;
    // The listener calls done at once instead of after an animation, so whatever waits for it has
    // run before the wallet is read, with no frames in between.
    gm->OnCoinAnimation.Add([&](engine::Vec3, std::function<void()> done) {
        ++animations;
        done();
    });
    CBlock* coin = One(TT::COINADD, 1);
    const int index = coin->Index;
    // The wallet is compared with its balance before the hit, so the test does not depend on how
    // many coins were there already.
    const int before = Quorvane::Wallet::GetItemCount("coin");
    Hit(coin);
    coin->RemoveBlock();
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), before + 2);
    EXPECT_EQ(animations, 1);
    ASSERT_EQ(gameData_.record().coinAddBlockIndex.size(), 1u);
    EXPECT_EQ(gameData_.record().coinAddBlockIndex[0], index);
    // The same level again: the taken tile builds a plain block that counts toward the clear.
    gm->Release();
    // Init gets the same level object while the recorded tile stays in the game data. The old coin
    // pointer is not used after Release; the block is looked up afresh.
    gm->Init(*level_);
    CBlock* again = Find(4, 3);
    EXPECT_NE(dynamic_cast<BoxBlock*>(again), nullptr);
    EXPECT_EQ(again->TT(), TT::NORMAL);
    // Damage that kills a coin block pays nothing.
    CBlock* thunderKilled = One(TT::COINADD, 2);
    thunderKilled->DecreaseLife(5);
    EXPECT_TRUE(thunderKilled->IsRemove());
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), before + 2);
}

TEST_F(BlockKindsTest, ARowBombChainsThroughAColumnBombAndSparesOnlyThePlainExtraBall) {
    Start({{},
           {{TT::NORMAL, 9},
            {TT::BALLADD, 1},
            {TT::BALLADD2, 1},
            {TT::COLUMNBOMB, 5},
            {TT::BOMB, 1},
            {TT::GC, 4},
            {TT::NORMAL, 9}},
           {_, _, _, {TT::NORMAL, 9}},
           {_, _, _, {TT::NORMAL, 9}}},
          1);
    // The hit bomb clears row 1 and takes the column bomb in cell 3 with it, which then clears
    // column 3. Cells (3, 2) and (3, 3) are outside row 1, so they go only if the chain works.
    // Blocks of life 9 are removed outright, not just damaged.
    Hit(Find(4, 1));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {3, 1}, {6, 1}, {3, 2}, {3, 3}})
        EXPECT_TRUE(Find(x, y)->IsRemove()) << x << "," << y;
    EXPECT_FALSE(Find(1, 1)->IsRemove());  // BALLADD is spared, BALLADD2 is not
    EXPECT_FALSE(Find(5, 1)->IsRemove());  // a closed ghost is spared
    std::set<CBlock*> unique(removed.begin(), removed.end());
    EXPECT_EQ(unique.size(), removed.size());  // every block removed once
    EXPECT_GE(sound_->Count("bomb"), 1);
}

TEST_F(BlockKindsTest, AnAroundBombAtTheLeftEdgeStaysOnTheBoard) {
    Start({{{TT::NORMAL, 9}, {TT::NORMAL, 9}, {TT::NORMAL, 9}},
           {{TT::AROUNDBOMB, 1}, {TT::NORMAL, 9}, _, _, _, _, _, _, {TT::NORMAL, 9}},
           {{TT::NORMAL, 9}, {TT::NORMAL, 9}, {TT::NORMAL, 9}}},
          1);
    // The blast reaches one cell in each direction, so (2, 0) is too far. Were cells numbered y *
    // 9 + x, the missing left neighbour of (0, 2) would be 17, which is (8, 1); the block there
    // exposes such a wrap.
    Hit(Find(0, 1));
    EXPECT_TRUE(Find(0, 0)->IsRemove());
    EXPECT_TRUE(Find(1, 2)->IsRemove());
    EXPECT_FALSE(Find(2, 0)->IsRemove());
    EXPECT_FALSE(Find(8, 1)->IsRemove());  // no wrap to the row's far end
}

TEST_F(BlockKindsTest, ARandomBombFiresAtFiveTargetsAndHoldsTheTurn) {
    std::vector<T> row(9, T{TT::NORMAL, 9});
    row[0] = {TT::RANDOMBOMB, 1};
    // Eight blocks beside the bomb and one above make nine candidates, more than the five targets,
    // so the count of five is a real limit.
    Start({{}, row, {{TT::NORMAL, 9}}}, 1);
    Hit(Find(0, 1));
    EXPECT_TRUE(gm->TurnLock());
    int marked = 0;
    for (auto& h : gm->RemoveBlocks()) marked += h->IsWillRemove;
    // Targets are marked as soon as the bomb dies, before a projectile lands, and this count is
    // taken with no frame run.
    EXPECT_EQ(marked, 5);
    EXPECT_EQ(sound_->Count("firecracker"), 1);
    Frames(55);  // the projectiles land after 0.8 s
    int gone = 0;
    for (auto& h : gm->RemoveBlocks()) gone += h->IsWillRemove && h->IsRemove();
    EXPECT_EQ(gone, 5);
    // The lock outlasts the landing: at 60 frames a second it still holds after 55 frames (about
    // 0.92 s) and is released by frame 70 (about 1.17 s).
    EXPECT_TRUE(gm->TurnLock());
    Frames(15);
    EXPECT_FALSE(gm->TurnLock());
}

TEST_F(BlockKindsTest, TheAllClearBlockSweepsTheBoardAndTheLevelClears) {
    std::vector<std::vector<T>> rows(10);
    rows[0] = {{TT::ALLBOMB, 1}};
    rows[4] = {_, _, _, _, _, _, _, {TT::NORMAL, 9}, {TT::BOMB, 9}};
    rows[6] = {{TT::NORMAL, 9}};
    rows[3] = {_, _, _, _, _, {TT::ROWHIT, 1}};
    rows[9] = {{TT::NORMAL, 9}};  // waiting above the screen
    Start(rows, 1);
    // The all-clear block covers several cells. The slot at (2, 2) refers to the same block that
    // is found at its origin (0, 0).
    EXPECT_EQ(gm->SlotAt(2, 2)->Block.Get(), Find(0, 0));
    // A volley is started first so that RunTurn has a turn to finish. The block is then hit
    // directly, whatever path the ball takes.
    ShootDegrees(60);
    Frames(2);
    Hit(Find(0, 0));
    EXPECT_EQ(sound_->Count("dynamite"), 1);
    RunTurn();
    Frames(60);
    EXPECT_EQ(gm->State(), GameManager::STATE::GAMECLEAR);
    EXPECT_FALSE(Find(5, 3)->IsRemove());  // items are not swept
    EXPECT_GE(gm->scoreHandler->starCount, 2);
    ASSERT_EQ(results.size(), 1u);
}

TEST_F(BlockKindsTest, OnlyTheActiveQuarterOfATwoByTwoBlockTakesHits) {
    Start({{}, {_, _, _, {TT::TXT, 5}}, {}, {_, _, _, _, _, _, _, _, {TT::NORMAL, 9}}}, 1);
    auto* txt = dynamic_cast<TxTBlock*>(Find(3, 1));
    ASSERT_NE(txt, nullptr);
    // The contact names the collider that was touched, and the block compares it with its active
    // quarter. Quarter 0 is active at the start, so touching collider 1 costs no life.
    engine::ContactInfo onQuarter1;
    onQuarter1.otherHitbox = engine::Handle<engine::Hitbox>(txt->collider2Ds[1]);
    txt->OnCollision(onQuarter1);
    EXPECT_EQ(txt->Life(), 5);
    engine::ContactInfo onActive;
    onActive.otherHitbox = engine::Handle<engine::Hitbox>(txt->collider2Ds[0]);
    txt->OnCollision(onActive);
    EXPECT_EQ(txt->Life(), 4);
    EXPECT_TRUE(txt->IsHit(3, 1));
    EXPECT_FALSE(txt->IsHit(3, 2));
    // The end of the turn does two things: the block drops from row 1 to row 0, and the active
    // quarter passes from 0 to 1.
    gm->MoveBlocks();
    EXPECT_EQ(txt->Height(), 0);
    EXPECT_EQ(txt->CurIndex(), 1);
}

TEST_F(BlockKindsTest, AFlyingBallDamagesATwoByTwoBlock) {
    // The quarters' colliders sit on child objects: the contact must still reach the block.
    Start({{}, {_, _, _, _, {TT::TXT, 5}}, {}, {_, _, _, _, _, _, _, _, {TT::NORMAL, 9}}}, 1);
    auto* txt = dynamic_cast<TxTBlock*>(Find(4, 1));
    ASSERT_NE(txt, nullptr);
    ShootDegrees(90);
    RunTurn();
    // The number of contacts in the volley is not fixed, so any loss of life is enough.
    EXPECT_LT(txt->Life(), 5);
}

TEST_F(BlockKindsTest, StrikeItemsHitTheirRowOrColumnAndLeaveAtTheTurnsEnd) {
    Start({{_, _, _, _, {TT::NORMAL, 9}},
           {{TT::NORMAL, 5}, _, {TT::ROWHIT, 2}, _, {TT::COLUMNHIT, 1}, _, {TT::NORMAL, 5}},
           {_, _, _, _, {TT::NORMAL, 9}}},
          1);
    CBlock* row = Find(2, 1);
    // Each trigger costs the item one life and each block in its row one life: the outer blocks go
    // 5, 4, 3 while the item goes 2, 1, removed. With the single column strike that makes three
    // "line" sounds.
    Trigger(row);
    EXPECT_EQ(Find(0, 1)->Life(), 4);
    EXPECT_EQ(Find(6, 1)->Life(), 4);
    EXPECT_EQ(row->Life(), 1);
    Trigger(row);
    EXPECT_TRUE(row->IsRemove());  // its strikes are used up
    EXPECT_EQ(Find(0, 1)->Life(), 3);
    CBlock* column = Find(4, 1);
    Trigger(column);
    EXPECT_EQ(Find(4, 0)->Life(), 8);
    EXPECT_EQ(Find(4, 2)->Life(), 8);
    EXPECT_EQ(sound_->Count("line"), 3);
    EXPECT_TRUE(column->IsRemove());
}

TEST_F(BlockKindsTest, PickupItems) {
    Start({{},
           {{TT::BALLADD3, 1}, {TT::BOOSTER, 1}, {TT::BALLCOPY, 1}, {TT::MOVEUP, 1}, {TT::PORTALIN, 1}},
           {_, _, _, _, _, _, _, _, {TT::NORMAL, 9}}},
          1);
    // A gauge of size 1 is full after a single booster item.
    gm->boosterHandler->Init(1, false);
    CBlock* add = Find(0, 1);
    Trigger(add);
    // The second trigger must add nothing: BALLADD3 gives three balls and one sound in total.
    Trigger(add);
    EXPECT_EQ(gm->BallItems().size(), 3u);
    EXPECT_EQ(sound_->Count("addball"), 1);
    EXPECT_TRUE(add->IsRemove());
    Trigger(Find(1, 1));
    Frames(90);  // the gauge fills over a second
    EXPECT_TRUE(gm->boosterHandler->HasBooster());
    // The copier copies a flying ball once per turn.
    ShootDegrees(80);
    Frames(2);
    Trigger(Find(2, 1));
    Trigger(Find(2, 1));
    EXPECT_EQ(gm->CopyBallList().size(), 1u);
    // An entry portal without an exit does nothing to the ball.
    Ball* ball = gm->BallList()[0].Get();
    const engine::Vec3 v = ball->Velocity();
    Trigger(Find(4, 1));
    EXPECT_EQ(ball->Velocity(), v);
    // The deflector is gone at the end of the turn whether or not it deflected.
    CBlock* deflector = Find(3, 1);
    Trigger(deflector);
    RunTurn();
    EXPECT_TRUE(deflector->IsRemove());
    // One starting ball plus three picked up makes four, so the copied ball is not kept in this
    // list.
    EXPECT_EQ(gm->BallList().size(), 4u);  // three picked-up balls joined
}

TEST_F(BlockKindsTest, APortalSendsTheBallOnFromItsExit) {
    Start({{},
           {{TT::PORTALIN, 1}, _, _, _, _, _, {TT::PORTALOUT, 1}},
           {_, _, _, _, _, _, _, _, {TT::NORMAL, 9}}},
          1);
    ShootDegrees(80);
    Frames(2);
    Ball* ball = gm->BallList()[0].Get();
    CBlock* exit = Find(6, 1);
    Trigger(Find(0, 1));
    // No frame runs between the trigger and these checks, so the ball is still where the portal
    // put it. Only its speed of 7 is checked, not its direction.
    EXPECT_NEAR(ball->GetObject()->Position().x, exit->GetObject()->Position().x, 1e-4f);
    EXPECT_NEAR(ball->Velocity().xy().Length(), 7, 1e-4f);
    RunTurn();
    EXPECT_TRUE(Find(0, 1)->IsRemove());
    EXPECT_TRUE(exit->IsRemove());  // the pair leaves together
}

TEST_F(BlockKindsTest, BandsByShareOfTheLargestLife) {
    struct Case {
        float rate;
        int band;
    };
    // Six bands split the range up to 1: 0.5 gives 3 and 0.8 gives 5. The first limit lies between
    // 0.1667 and 0.1668, so 0.1667 still counts as band 1 though it is just over a sixth. Shares
    // outside the range fall to band 1 instead of being clamped to 6, including infinity, which a
    // largest life of zero would produce.
    for (const Case c : {Case{1.0f, 6}, Case{0.8f, 5}, Case{0.5f, 3}, Case{0.1f, 1}, Case{1.1f, 1},
                         Case{0.1667f, 1}, Case{0.1668f, 2}, Case{-0.2f, 1}, Case{1.0f / 0.0f, 1}})
        EXPECT_EQ(GameManager::GetSpriteIndex(c.rate), c.band) << c.rate;
}

// Contact and trigger events: one enter per entry, the collider named, stale events dropped,
// handlers free to change the world, the same run twice gives the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PhysicsTestUtil.h"

namespace engine::test {
namespace {

// Each match adds one, as the bool converts to an int.
int CountTriggers(const std::vector<ContactEvent>& events, ColliderId c) {
    int n = 0;
    for (auto& e : events) n += e.isTrigger && e.collider == c;
    return n;
}

TEST(Events, ATriggerGivesOneEnterPerPassage) {
    struct TriggerCase {
        const char* name;
        Vec2 triggerSize;
        float speed;
        float dt;
        int expected;
    };
    // The slow ball covers 0.02 per step, so it spends many steps inside but must report once. The
    // fast one moves 1.4 in its first step, from -1 to 0.4, and passes the whole trigger between
    // two positions, so only the sweep can find it. The resting one never moves and must be
    // noticed where it stands.
    const std::vector<TriggerCase> cases = {
        {"slow through a big trigger", {0.6f, 0.6f}, 1, 0.02f, 1},
        {"fast through a tiny trigger in one step", {0.02f, 0.02f}, 7, 0.2f, 1},
        {"resting ball left inside", {0.6f, 0.6f}, 0, 0.02f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        ColliderId trigger = t.AddBox({0, 0}, c.triggerSize, 0, 0, true);
        // Moving balls start left of the trigger, the resting one at its centre.
        Vec2 start = c.speed > 0 ? Vec2{-1, 0} : Vec2{0, 0};
        t.AddBall(start, {c.speed, 0});
        std::vector<ContactEvent> all;
        for (int i = 0; i < 200; ++i) {
            // Without clearing, events left from an earlier step would be copied into the total
            // again.
            t.events.clear();
            t.world.Step(c.dt);
            all.insert(all.end(), t.events.begin(), t.events.end());
        }
        EXPECT_EQ(CountTriggers(all, trigger), c.expected);
        // The total must equal the trigger count, which shows that nothing else was reported.
        EXPECT_EQ(all.size(), static_cast<std::size_t>(c.expected));  // no solid contact from a trigger
    }
}

TEST(Events, TriggerThenSolidInTimeOrderAndReentryCountsAgain) {
    TestWorld t;
    ColliderId item = t.AddBox({0, 0}, {0.3f, 0.3f}, 0, 0, true);
    // The wall is 0.1 thick and centred at 0.6, so the face towards the ball lies at 0.55; the
    // contact point is checked against that value below.
    ColliderId wall = t.AddBox({0.6f, 0}, {0.1f, 2});
    BodyId ball = t.AddBall({-0.4f, 0}, {7, 0});
    std::vector<ContactEvent> all;
    for (int i = 0; i < 30; ++i) {  // 1.05 units to the wall, back through the item
        t.events.clear();
        t.world.Step(kDt);
        all.insert(all.end(), t.events.begin(), t.events.end());
    }
    // The ball enters the item, bounces off the wall and enters the item again. The second entry
    // counts because the ball had left the item in between. The assert also guards the indexing
    // that follows.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, item);
    EXPECT_EQ(all[1].collider, wall);
    EXPECT_EQ(all[2].collider, item);
    EXPECT_EQ(all[0].ball, ball);
    EXPECT_NEAR(all[1].point.x, 0.55f, 1e-4f);
    // The normal points from the wall back towards the ball.
    EXPECT_NEAR(all[1].normal.x, -1, 1e-6f);
}

TEST(Events, ContactNamesTheQuarterThatWasHit) {
    // One body with four colliders, the quarters of a 2 x 2 block.
    TestWorld t;
    BodyDef def;
    // Balls test only against bodies that are not dynamic, so a kinematic block can be hit.
    def.type = BodyType::Kinematic;
    BodyId block = t.world.CreateBody(def);
    std::vector<ColliderId> quarters;
    // Offsets are half a quarter's size, so the four boxes meet at the body's origin. They run
    // lower left, upper left, upper right, lower right, and the case table refers to them by this
    // index.
    const Vec2 offsets[4] = {{-0.31f, -0.235f}, {-0.31f, 0.235f}, {0.31f, 0.235f}, {0.31f, -0.235f}};
    for (Vec2 o : offsets) quarters.push_back(t.world.CreateCollider(block, {Shape::Box({0.62f, 0.47f}, o)}));
    struct Hit {
        Vec2 from;
        Vec2 dir;
        int quarter;
    };
    // Each ball is aimed at the middle of one quarter's outer face, well away from the seams, so
    // just one answer is right. The third comes from the right at height 0.235 and must name the
    // upper right quarter.
    for (const Hit& h : std::vector<Hit>{{{-0.31f, -1}, {0, 1}, 0},
                                         {{-0.31f, 1}, {0, -1}, 1},
                                         {{1.5f, 0.235f}, {-1, 0}, 2},
                                         {{0.31f, -1}, {0, 1}, 3}}) {
        SCOPED_TRACE(h.quarter);
        BodyId ball = t.AddBall(h.from, h.dir * 7);
        ASSERT_TRUE(t.StepUntilContact());
        EXPECT_EQ(t.events[0].collider, quarters[h.quarter]);
        EXPECT_EQ(t.events[0].body, block);
        // Removed so that the next case has only its own ball to report.
        t.world.DestroyBody(ball);
    }
}

TEST(Events, HandlersMayChangeTheWorldAndStaleEventsAreDropped) {
    // Two balls hit the same block in one step; the first contact switches the block off,
    // so the second is dropped. A third ball's handler creates a body and teleports itself.
    TestWorld t;
    // The block's top face is at 0.235, and both balls start at height 0.31 within its width,
    // heading straight down.
    ColliderId block = t.AddBox({0, 0}, {0.62f, 0.47f});
    ColliderId floor = t.AddBox({0, -3}, {10, 0.1f});
    // The order of creation matters: events are delivered ball by ball in slot order, and the test
    // expects this ball's contact before that of the next one.
    BodyId a = t.AddBall({-0.1f, 0.31f}, {0, -7});
    BodyId b = t.AddBall({0.1f, 0.31f}, {0, -7});
    // Starts with its centre 0.05 above the floor's top face at -2.95, so it makes contact in the
    // first step.
    BodyId c = t.AddBall({3, -2.9f}, {0, -7});
    std::vector<ContactEvent> seen;
    BodyId created;
    t.world.SetContactListener([&](const ContactEvent& e) {
        seen.push_back(e);
        if (e.collider == block) t.world.SetColliderEnabled(block, false);
        if (e.ball == c) {
            // Adding a body from a handler may move the body array while events are still being
            // delivered.
            created = t.AddBall({5, 5}, {1, 0});
            t.world.SetTransform(c, {3, 0}, 0);
            // Destroys the very collider named by the event being handled.
            t.world.DestroyCollider(floor);
        }
    });
    t.world.Step(kDt);
    // Three contacts took place but only two are delivered, as the second ball's event names a
    // block that is disabled by then.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].ball, a);
    EXPECT_EQ(seen[1].ball, c);
    EXPECT_TRUE(t.world.IsValid(created));
    // Simulate has written all positions before any handler runs, so the teleport is not
    // overwritten by the step.
    EXPECT_EQ(t.world.GetPosition(c), (Vec2{3, 0}));
    // Ball b bounced in the step (the contact happened) but its event was dropped; sent down
    // again, it flies through the switched-off block without a contact.
    EXPECT_GT(t.world.GetVelocity(b).y, 0);
    t.world.SetVelocity(b, {0, -7});
    seen.clear();
    // The floor is gone and the block is off, so none of the balls has anything left to hit.
    for (int i = 0; i < 5; ++i) t.world.Step(kDt);
    EXPECT_TRUE(seen.empty());
    EXPECT_LT(t.world.GetPosition(b).y, -0.2f);  // from 0.44, down 0.7
}

TEST(Events, LayersDecideWhatCollides) {
    TestWorld t;
    const int bg = t.world.Layers().Add("BG");
    const int blockLayer = t.world.Layers().Add("block");
    const int ballLayer = t.world.Layers().Add("ball");
    // The pair is given as ball and block here and asked for the other way round at the end, which
    // shows that the order does not matter.
    t.world.Layers().IgnoreLayerPair(ballLayer, blockLayer);
    t.AddBox({0, 0.5f}, {2, 0.2f}, 0, blockLayer);
    // The ignored block spans heights 0.4 to 0.6, right in the ball's path, and the ceiling begins
    // at 1.4. A first contact with the ceiling proves that the ball flew through the block.
    ColliderId ceiling = t.AddBox({0, 1.5f}, {2, 0.2f}, 0, bg);
    t.AddBall({0, 0}, {0, 7}, kBallRadius, ballLayer);
    ASSERT_TRUE(t.StepUntilContact());
    EXPECT_EQ(t.events[0].collider, ceiling);
    EXPECT_EQ(t.world.Layers().LayerIndex("block"), blockLayer);
    // An unknown name gives -1.
    EXPECT_EQ(t.world.Layers().LayerIndex("nothing"), -1);
    EXPECT_EQ(t.world.Layers().MaskOf({"BG", "block"}), LayerBit(bg) | LayerBit(blockLayer));
    EXPECT_TRUE(t.world.Layers().IsLayerPairIgnored(blockLayer, ballLayer));
}

// The world, the random generator and the counters are all local, so each call starts from the
// same state and two calls can be compared.
std::vector<ContactEvent> RunBusyScene() {
    TestWorld t;
    t.AddWalls({-2.79f, -2}, {2.79f, 2});
    std::vector<ColliderId> blocks;
    // Lays out 36 blocks whose columns run from -2.48 to 2.48, so the outer edges meet the walls
    // at 2.79. Shape and trigger flag follow from the indices: x 1, y 0 is a solid box, while x 2,
    // y 1 is a triangle and a trigger.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            blocks.push_back(t.AddShape((x + y) % 3
                                            ? Shape::Box({0.62f, 0.47f})
                                            : Shape::RightTriangle({0.62f, 0.47f}, TriangleCorner::LeftUp),
                                        {-2.48f + 0.62f * x, 1.7f - 0.47f * y}, 0, 0, (x * 7 + y) % 5 == 0));
    // A fixed seed gives the same launch angles in each run.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(20, 160);
    // The 40 balls stand 0.12 apart, from -2.5 to 2.18.
    for (int i = 0; i < 40; ++i) t.AddBall({-2.5f + 0.12f * i, -1.8f}, Dir(angle(rng)) * 7);
    std::vector<ContactEvent> all;
    int hits = 0;
    t.world.SetContactListener([&](const ContactEvent& e) {
        all.push_back(e);
        // Like the game: every third hit removes a block, every fifth kicks the ball.
        const bool isBlock = std::find(blocks.begin(), blocks.end(), e.collider) != blocks.end();
        // The counter rises for solid contacts only, walls included, because a trigger event ends
        // the condition before the increment. A third hit that lands on a wall removes nothing.
        if (!e.isTrigger && ++hits % 3 == 0 && isBlock) t.world.SetColliderEnabled(e.collider, false);
        if (hits % 5 == 0) t.world.SetVelocity(e.ball, Dir(70) * 7);
    });
    for (int i = 0; i < 500; ++i) t.world.Step(kDt);
    return all;
}

TEST(Events, TwoRunsGiveTheSameEvents) {
    auto a = RunBusyScene();
    auto b = RunBusyScene();
    // Makes sure the scene was busy enough for the comparison to mean something.
    ASSERT_GT(a.size(), 500u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].ball, b[i].ball) << i;
        ASSERT_EQ(a[i].collider, b[i].collider) << i;
        // Points and normals are compared without a tolerance, since identical runs must agree to
        // the last bit. The index is printed to show where two runs first part.
        ASSERT_EQ(a[i].point, b[i].point) << i;
        ASSERT_EQ(a[i].normal, b[i].normal) << i;
    }
}

}  // namespace
}  // namespace engine::test

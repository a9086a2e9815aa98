// Circle casts and overlaps: the cast shows the bounce the flight then takes.
#include <gtest/gtest.h>

#include <limits>

#include "../src/Collide.h"
#include "PhysicsTestUtil.h"

namespace engine::test {
namespace {

// Compares the world's circle casts and overlap queries with real flights and with distances
// worked out by hand. The first test flies a ball through ten contacts, then walks the same path
// with casts: each starts where the ball left the last contact and must name the next collider,
// point and normal. The others place shapes at known distances and check order, filters, zero and
// endless lengths, and disabled colliders.
TEST(Queries, CastPredictsTheBouncesAFlightTakes) {
    for (float deg : {23.0f, 61.0f, 90.0f, 118.0f, 147.0f}) {
        SCOPED_TRACE(deg);
        TestWorld t;
        t.AddWalls({-2.79f, -2.5f}, {2.79f, 2.5f});
        // Boxes and triangles take turns, stepping down from left to right and each turned 10
        // degrees further than the one before, so the path meets many different normals.
        for (int x = 0; x < 9; x += 2)
            t.AddShape(x % 4 ? Shape::Box({0.62f, 0.47f})
                             : Shape::RightTriangle({0.62f, 0.47f}, TriangleCorner::RightDown),
                       {-2.48f + 0.62f * x, 1.2f - 0.1f * x}, x * 5.0f);
        t.AddShape(Shape::Circle(0.2f), {0.5f, -0.5f});
        const Vec2 start{0.05f, -2.3f};
        BodyId ball = t.AddBall(start, Dir(deg) * 7);
        std::vector<ContactEvent> flown;
        for (int i = 0; i < 400 && flown.size() < 10; ++i) {
            t.events.clear();
            t.world.Step(kDt);
            // Events are gathered over many steps, as the list is cleared before each one.
            for (auto& e : t.events)
                if (e.ball == ball) flown.push_back(e);
        }
        ASSERT_EQ(flown.size(), 10u);
        // The guide's step: from where the ball left the last contact, along the reflected
        // direction, one cast must name the next contact of the flight.
        Vec2 from = start, dir = Dir(deg);
        for (std::size_t i = 0; i < flown.size(); ++i) {
            SCOPED_TRACE(i);
            // The ball still sits in the world where its flight ended, so its own collider is left
            // out or a cast might hit it. A length of 20 is more than the room's diagonal of about
            // 7.5.
            auto hit = t.world.CastCircle(from, kBallRadius, dir, 20,
                                          QueryFilter{kAllLayers, true, flown[0].ballHitbox});
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider, flown[i].collider);
            EXPECT_NEAR(hit->point.x, flown[i].point.x, 1e-4f);
            EXPECT_NEAR(hit->point.y, flown[i].point.y, 1e-4f);
            EXPECT_NEAR(hit->normal.x, flown[i].normal.x, 1e-4f);
            EXPECT_NEAR(hit->normal.y, flown[i].normal.y, 1e-4f);
            // The point lies on the surface and the normal points towards the ball, so this is the
            // ball's centre at the bounce, held off by kSkin so that the next cast does not begin
            // in touch with the same surface.
            from = flown[i].point + flown[i].normal * (kBallRadius + physics::kSkin);
            dir = physics::Reflect(dir, flown[i].normal);
        }
    }
}

TEST(Queries, CastAllIsSortedAndIncludesShapesOverlappedAtTheStart) {
    TestWorld t;
    const int bg = t.world.Layers().Add("BG");
    ColliderId under = t.AddBox({0, 0}, {0.62f, 0.47f});
    ColliderId item = t.AddBox({0, 1}, {0.3f, 0.3f}, 0, 0, true);
    ColliderId far = t.AddBox({0, 3}, {0.62f, 0.47f});
    // Created after the farther box, so returning hits in order of creation would fail. Its shift
    // of 0.2 still leaves it across the path, from x = -0.11 to 0.51.
    ColliderId near = t.AddBox({0.2f, 2}, {0.62f, 0.47f});
    ColliderId wall = t.AddBox({0, 4}, {2, 0.1f}, 0, bg);
    t.AddBox({2, 2}, {0.62f, 0.47f});  // off the path

    auto hits = t.world.CastCircleAll({0, 0.2f}, kBallRadius, {0, 1}, 10);
    ASSERT_EQ(hits.size(), 5u);
    const ColliderId order[] = {under, item, near, far, wall};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hits[i].collider, order[i]) << i;
    // The cast starts at y = 0.2, below this box's top at 0.235, so it is reported at distance 0
    // instead of being skipped.
    EXPECT_TRUE(hits[0].startedInside);
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_TRUE(hits[1].isTrigger);
    EXPECT_NEAR(hits[2].distance, 2 - 0.235f - kBallRadius - 0.2f, 1e-4f);
    EXPECT_NEAR(hits[2].point.y, 2 - 0.235f, 1e-4f);
    // The centroid is the circle's centre on touching, one radius short of the point: 1.695
    // against 1.765.
    EXPECT_NEAR(hits[2].centroid.y, 2 - 0.235f - kBallRadius, 1e-4f);

    struct FilterCase {
        const char* name;
        QueryFilter filter;
        std::size_t count;
    };
    // Of the five hits, BG alone keeps the wall, while dropping triggers or ignoring one collider
    // each takes away a single hit.
    QueryFilter onlyBg{LayerBit(bg)}, noTriggers, ignoreUnder;
    noTriggers.hitTriggers = false;
    ignoreUnder.ignore = under;
    for (const auto& c : std::vector<FilterCase>{
             {"BG only", onlyBg, 1}, {"no triggers", noTriggers, 4}, {"ignoring", ignoreUnder, 4}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.world.CastCircleAll({0, 0.2f}, kBallRadius, {0, 1}, 10, c.filter).size(), c.count);
    }
    // The item lies first on this path, but the filter hides triggers, so the nearest solid box
    // must be named.
    auto first = t.world.CastCircle({0, 0.5f}, kBallRadius, {0, 1}, 10, noTriggers);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->collider, near);
    // An endless cast still ends.
    auto endless = t.world.CastCircle({0, 3.5f}, kBallRadius, {0, 1}, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->collider, wall);
    // A cast of length zero is an overlap test.
    EXPECT_EQ(t.world.CastCircle({0, 1}, kBallRadius, {0, 1}, 0)->collider, item);
    EXPECT_FALSE(t.world.CastCircle({1, 1}, kBallRadius, {0, 1}, 0));
}

TEST(Queries, OverlapCircleFindsTouchingShapesAndBalls) {
    TestWorld t;
    ColliderId box = t.AddBox({0, 0}, {1, 1});
    BodyId ball = t.AddBall({2, 0}, {0, 0});
    t.world.Step(kDt);
    // The box ends at x = 0.5. This circle reaches back to 0.49 and touches it; the next one
    // reaches only 0.55 and misses.
    EXPECT_EQ(t.world.FindInCircle({0.55f, 0}, 0.06f), box);
    EXPECT_FALSE(t.world.FindInCircle({0.6f, 0}, 0.05f));
    auto hit = t.world.FindInCircle({2.1f, 0}, 0.05f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(t.world.GetBody(*hit), ball);
    // The circle below lies wholly within the box, so only the switch can account for its finding
    // nothing.
    t.world.SetColliderEnabled(box, false);
    EXPECT_FALSE(t.world.FindInCircle({0, 0}, 0.1f));
}

}  // namespace
}  // namespace engine::test

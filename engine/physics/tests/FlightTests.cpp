// Ball flight: reflection angles, constant speed, no tunnelling, flat seams, push-out.
#include <gtest/gtest.h>

#include <random>

#include "PhysicsTestUtil.h"

namespace engine::test {
namespace {

// Checks how a ball meets shapes by flying it through small TestWorld set-ups and comparing
// velocity, position and contact events with values worked out from the geometry. Tests that run
// through a table or a loop build a fresh world for each case, so no body or event leaks from one
// case into the next. Some stop at the first contact and look at a single bounce; others run many
// steps and check what must still hold at the end: the same speed, inside the walls, overlapping
// nothing solid. The push-out test instead moves a shape onto the ball between two steps.
constexpr float kSpeed = 7;

// Both angles give the direction of travel, not of the normal, in degrees counterclockwise from
// the x axis. ballAt must be clear of the shape, on a path that reaches it.
struct BounceCase {
    const char* name;
    Shape shape;
    Vec2 shapeAt;
    float shapeAngle;  // degrees
    Vec2 ballAt;
    float inDeg;
    float outDeg;
};

// For a surface lying at angle f, the outgoing angle is 2f minus the incoming one. The box turned
// by 30 has its top face at 30, so a ball falling at -90 leaves at 60 + 90 = 150. At a corner or
// on a circle, f is the tangent, a quarter turn from the contact normal.
TEST(Flight, OutgoingAngleMirrorsIncoming) {
    const float r = kBallRadius;
    const float c45 = std::sqrt(0.5f);
    const Shape cell = Shape::Box({0.62f, 0.47f});
    // Box sizes are full widths, so a floor 0.15 thick centred at y = -0.075 has its top at 0. The
    // head-on corner case starts at (1, 0.925), which is (0.69, 0.69) away from the corner at
    // (0.31, 0.235), so a flight at -135 runs straight into it.
    const std::vector<BounceCase> cases = {
        {"floor, 45 down-right", Shape::Box({4, 0.15f}), {0, -0.075f}, 0, {-0.5f, 0.5f}, -45, 45},
        {"floor, 80 down-left", Shape::Box({4, 0.15f}), {0, -0.075f}, 0, {0.1f, 0.5f}, -100, 100},
        {"floor, grazing 5", Shape::Box({8, 0.15f}), {0, -0.075f}, 0, {-2.5f, 0.3f}, -5, 5},
        {"right wall", Shape::Box({0.15f, 4}), {1.075f, 0}, 0, {0, 0}, 30, 150},
        {"ceiling", Shape::Box({4, 0.15f}), {0, 1.075f}, 0, {0, 0}, 60, -60},
        {"box left face", cell, {1, 0}, 0, {0, 0.05f}, -20, -160},
        {"box top face", cell, {0, 0}, 0, {-0.3f, 1}, -70, 70},
        {"rotated box 30", cell, {0, 0}, 30, {0, 1}, -90, 150},
        {"45 face, from above",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::LeftDown),
         {0, 0},
         0,
         {0.02f, 1},
         -90,
         0},
        {"45 face, from the right",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::LeftDown),
         {0, 0},
         0,
         {1, 0.02f},
         180,
         90},
        {"45 face RU, from below",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::RightUp),
         {0, 0},
         0,
         {-0.02f, -1},
         90,
         180},
        {"45 face LU, from the right",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::LeftUp),
         {0, 0},
         0,
         {1, -0.02f},
         180,
         -90},
        {"45 face RD, from above",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::RightDown),
         {0, 0},
         0,
         {-0.02f, 1},
         -90,
         180},
        // Corner at (0.31, 0.235): the ball's centre passes r*cos45 right of it, so it meets the
        // corner along the 45-degree normal.
        {"box corner 45", cell, {0, 0}, 0, {0.31f + r * c45, 1}, -90, 0},
        {"box corner head-on", cell, {0, 0}, 0, {1, 1 + 0.235f - 0.31f}, -135, 45},
        // Circle of radius 0.2: offset (0.2 + r) sin 30 makes a normal 60 degrees above the x axis.
        {"circle 60", Shape::Circle(0.2f), {0, 0}, 0, {(0.2f + r) * 0.5f, 1}, -90, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        t.AddShape(c.shape, c.shapeAt, c.shapeAngle);
        BodyId ball = t.AddBall(c.ballAt, Dir(c.inDeg) * kSpeed);
        ASSERT_TRUE(t.StepUntilContact());
        Vec2 v = t.world.GetVelocity(ball);
        // Comparing through AngleDiff lets -180 and 180 count as the same direction; a plain
        // subtraction would report them 360 apart.
        EXPECT_NEAR(AngleDiff(AngleOf(v), c.outDeg), 0, 0.02f);
        EXPECT_FLOAT_EQ(v.Length(), kSpeed);
    }
}

// A closed room with blocks, triangles, a turned box and a circle: many bounces, one speed.
void BuildRoom(TestWorld& t) {
    t.AddWalls({-2.79f, -2}, {2.79f, 2});
    t.AddBox({-1, 0.5f}, {0.62f, 0.47f});
    t.AddBox({-0.38f, 0.5f}, {0.62f, 0.47f});  // flush with the one before
    // The two triangles stand 0.62 apart, one cell width, so their upright sides meet back to back
    // at x = 1.31 while the sloped sides face outwards.
    t.AddShape(Shape::RightTriangle({0.62f, 0.47f}, TriangleCorner::RightUp), {1, -0.5f});
    t.AddShape(Shape::RightTriangle({0.62f, 0.47f}, TriangleCorner::LeftDown), {1.62f, -0.5f});
    t.AddBox({0.4f, 1.2f}, {0.62f, 0.47f}, 37);
    t.AddShape(Shape::Circle(0.25f), {-1.5f, -1.2f});
}

TEST(Flight, SpeedStaysExactOverThousandsOfBounces) {
    TestWorld t;
    BuildRoom(t);
    std::vector<BodyId> balls;
    // The balls start in a row along the bottom, from x = -2.5 to 1.7, and fan out from 17 to 150
    // degrees, so each one begins by flying upwards.
    for (int i = 0; i < 8; ++i)
        balls.push_back(t.AddBall({-2.5f + 0.6f * i, -1.7f}, Dir(17.0f + 19.0f * i) * kSpeed));
    int contacts = 0;
    for (int step = 0; step < 5000; ++step) {
        // The listener only appends, so without this clear each step would count all earlier
        // contacts again.
        t.events.clear();
        t.world.Step(kDt);
        contacts += static_cast<int>(t.events.size());
    }
    // Keeps the speed check from passing on balls that hardly bounce. In 100 seconds the eight
    // balls fly 5600 units together, so this asks for a contact about every 2.2 units.
    EXPECT_GT(contacts, 2500);
    for (BodyId b : balls) {
        // Floats near 7 are about 5e-7 apart, so the tolerance leaves room for some twenty
        // rounding steps over the whole run; a small loss at each bounce would add up past it.
        EXPECT_NEAR(t.world.GetVelocity(b).Length(), kSpeed, 1e-5f);
        Vec2 p = t.world.GetPosition(b);
        EXPECT_TRUE(std::fabs(p.x) < 2.79f && std::fabs(p.y) < 2) << p.x << "," << p.y;
        EXPECT_FALSE(t.Inside(b));
    }
}

TEST(Flight, NoTunnellingAtLargeSteps) {
    // dt 0.06 is a time scale of 3 folded into one step; 0.2 moves 1.4 units, far past thin walls.
    for (float dt : {0.02f, 0.06f, 0.2f}) {
        SCOPED_TRACE(dt);
        TestWorld t;
        t.AddWalls({-1, -1}, {1, 1});
        // The fin is 0.02 wide and reaches from y = -0.6 to 0.6, so balls can also pass above and
        // below it and meet its ends.
        t.AddBox({0, 0}, {0.02f, 1.2f});  // a thin fin in the middle
        t.AddShape(Shape::RightTriangle({0.3f, 0.3f}, TriangleCorner::LeftUp), {0.5f, 0.5f});
        // Seeded anew for every dt, so all three step lengths start from the same hundred balls.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> angle(0, 360), pos(-0.85f, 0.85f);
        std::vector<BodyId> balls;
        for (int i = 0; i < 100; ++i) {
            Vec2 p{pos(rng), pos(rng)};
            // The fin plus the ball's radius reaches x = 0.08, so starts closer than 0.12 are
            // moved aside.
            if (std::fabs(p.x) < 0.12f) p.x = 0.3f;
            // Must come after the fin check. A ball drawn at (0.05, 0.5) is first moved to (0.3,
            // 0.5), only 0.05 from the triangle's left side at x = 0.35 and so overlapping it;
            // this line then sends it to the free lower left.
            if (p.x > 0.25f && p.y > 0.25f) p = {-0.5f, -0.5f};
            balls.push_back(t.AddBall(p, Dir(angle(rng)) * kSpeed));
        }
        for (int step = 0; step < 600; ++step) t.world.Step(dt);
        for (BodyId b : balls) {
            Vec2 p = t.world.GetPosition(b);
            ASSERT_TRUE(std::fabs(p.x) <= 1 && std::fabs(p.y) <= 1) << p.x << "," << p.y;
            ASSERT_FALSE(t.Inside(b));
        }
    }
}

// A row of flush boxes must turn the ball just as one long box does. A contact resolved against a
// hidden corner at the seam would show up as a tilted normal or a different velocity.
TEST(Flight, SeamsBetweenFlushBlocksReflectLikeOneFace) {
    struct SeamCase {
        const char* name;
        float offset;  // impact point relative to the seam, along the face
        float inDeg;
    };
    // Floats near 0.31 are about 3e-8 apart, so an offset of 1e-6 survives being added to the
    // seam's position and really lands on one side of it.
    const std::vector<SeamCase> cases = {
        {"on the seam", 0, -60},
        {"a hair before", -1e-6f, -60},
        {"a hair after", 1e-6f, -60},
        {"on the seam, steep", 0, -89},
        {"on the seam, shallow", 0, -8},
        {"on the seam, leftwards", 0, -135},
        {"half a radius after", 0.035f, -30},
    };
    const float w = 0.62f, h = 0.47f, r = kBallRadius;
    for (const auto& c : cases) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (vertical ? " (side faces)" : " (top faces)"));
            TestWorld row, flat;
            Vec2 seam, start, v;
            // Three cells in a row (or a column) against one long box with the same outer face.
            if (!vertical) {
                // The cells cover x from -0.31 to 1.55, the same span as the long box, and the
                // tested seam lies at x = 0.31 between the first two.
                for (int i = 0; i < 3; ++i) row.AddBox({w * i, 0}, {w, h});
                flat.AddBox({w, 0}, {3 * w, h});
                seam = {w / 2, h / 2};
                v = Dir(c.inDeg);
                Vec2 hitCenter{seam.x + c.offset, seam.y + r};
                // Backing off half a unit along the flight puts the ball's centre at hitCenter on
                // impact, whatever the angle.
                start = hitCenter - v * 0.5f;
            } else {
                for (int i = 0; i < 3; ++i) row.AddBox({0, h * i}, {w, h});
                flat.AddBox({0, h}, {w, 3 * h});
                seam = {w / 2, h / 2};
                const Vec2 down = Dir(c.inDeg);
                // For -60 the direction (0.5, -0.87) becomes (-0.87, -0.5), so the part that ran
                // into the top face now runs into the right face.
                v = {down.y, -down.x};  // a quarter turn: towards the right faces, leftwards
                Vec2 hitCenter{seam.x + r, seam.y + c.offset};
                start = hitCenter - v * 0.5f;
            }
            BodyId a = row.AddBall(start, v * kSpeed);
            BodyId b = flat.AddBall(start, v * kSpeed);
            ASSERT_TRUE(row.StepUntilContact());
            ASSERT_TRUE(flat.StepUntilContact());
            Vec2 va = row.world.GetVelocity(a), vb = flat.world.GetVelocity(b);
            EXPECT_NEAR(va.x, vb.x, 1e-4f);
            EXPECT_NEAR(va.y, vb.y, 1e-4f);
            const Vec2 n = vertical ? Vec2{1, 0} : Vec2{0, 1};
            // Agreeing with the long box is not enough on its own; the normal must also be that of
            // the face. The events are still those of the contact step, because StepUntilContact
            // clears the list only before stepping.
            EXPECT_NEAR(row.events[0].normal.x, n.x, 1e-4f);
            EXPECT_NEAR(row.events[0].normal.y, n.y, 1e-4f);
        }
    }
}

TEST(Flight, ShapesMovedOrTurnedIntoABallPushItOut) {
    struct PushCase {
        const char* name;
        Shape shape;
        Vec2 from, to;
        float fromDeg, toDeg;
        Vec2 ballVelocity;
        bool reflected;  // the ball was heading into the shape
    };
    const Shape cell = Shape::Box({0.62f, 0.47f});
    // Every end position overlaps the ball only partly. A box at y = -0.28 has its top at -0.045;
    // the ball leaving at speed 1 has risen 0.02 by then, so its lowest point is at -0.05 and just
    // 0.005 still overlaps. Turning the box by 40 degrees brings it within 0.022 of the ball's
    // centre.
    const std::vector<PushCase> cases = {
        {"box teleported onto a resting ball", cell, {0, -1}, {0, -0.25f}, 0, 0, {0, 0}, false},
        {"box moved into a ball heading at it", cell, {0, -1}, {0, -0.28f}, 0, 0, {0, -1}, true},
        {"box moved under a ball leaving it", cell, {0, -1}, {0, -0.28f}, 0, 0, {0, 1}, false},
        {"box turned into a ball", cell, {0.4f, 0}, {0.4f, 0}, 0, 40, {0, 0}, false},
        {"triangle turned into a ball",
         Shape::RightTriangle({0.62f, 0.62f}, TriangleCorner::LeftDown),
         {0.4f, 0},
         {0.4f, 0},
         0,
         -60,
         {0, 0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        BodyDef def;
        def.type = BodyType::Kinematic;
        def.position = c.from;
        def.angle = c.fromDeg * math::kDeg2Rad;
        BodyId body = t.world.CreateBody(def);
        ColliderDef cd;
        cd.shape = c.shape;
        ColliderId col = t.world.CreateCollider(body, cd);
        BodyId ball = t.AddBall({0, 0}, c.ballVelocity);
        t.world.Step(kDt);
        // Shows that the shape starts clear of the ball, so the contact counted below can only
        // come from the move.
        ASSERT_TRUE(t.events.empty());
        t.world.SetTransform(body, c.to, c.toDeg * math::kDeg2Rad);
        ASSERT_TRUE(t.Inside(ball));
        t.events.clear();
        t.world.Step(kDt);
        EXPECT_FALSE(t.Inside(ball));
        ASSERT_EQ(t.events.size(), 1u);
        EXPECT_TRUE(t.events[0].pushed);
        EXPECT_EQ(t.events[0].collider, col);
        const float vy = t.world.GetVelocity(ball).y;
        if (c.ballVelocity.y != 0) {
            // Expects the sign of vy to flip exactly when reflected is set. Both moving cases end
            // upwards: -1 with reflected gives true != false, and 1 without it gives false !=
            // true.
            EXPECT_EQ(vy > 0, c.reflected != (c.ballVelocity.y > 0));
        }
        // Held in place the next step: no second contact.
        t.events.clear();
        t.world.Step(kDt);
        EXPECT_TRUE(t.events.empty());
    }
}

TEST(Flight, BallStartingInsideAShapeComesOutAndFliesOn) {
    // Centre inside the block, near each face in turn, heading every way.
    const std::vector<Vec2> starts = {{0, 0.2f}, {0, -0.2f}, {0.28f, 0}, {-0.28f, 0.1f}, {0, 0}};
    for (Vec2 s : starts) {
        for (float deg = 0; deg < 360; deg += 45) {
            SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y) + " at " + std::to_string(deg));
            TestWorld t;
            t.AddWalls({-2, -2}, {2, 2});
            t.AddBox({0, 0}, {0.62f, 0.47f});
            BodyId ball = t.AddBall(s, Dir(deg) * kSpeed);
            Vec2 before = t.world.GetPosition(ball);
            for (int i = 0; i < 100; ++i) {
                t.world.Step(kDt);
                // Checked from the first step on: the ball must be out after a single step, not
                // work its way out over several.
                ASSERT_FALSE(t.Inside(ball)) << "step " << i;
            }
            EXPECT_GT(Vec2::Distance(t.world.GetPosition(ball), before), 0.1f);
            // Being pushed out may change the direction but must not add or take away speed.
            EXPECT_NEAR(t.world.GetVelocity(ball).Length(), kSpeed, 1e-4f);
        }
    }
}

TEST(Flight, BounceCapEndsAStepInAWedge) {
    // A wedge so narrow the ball ping-pongs: the cap keeps the step finite and the ball out.
    TestWorld t;
    t.world.SetMaxBouncesPerStep(4);
    // The inner faces stand 0.141 apart around a ball 0.14 wide, leaving 0.001 to cross between
    // bounces. One step covers 0.14, so it would take well over a hundred bounces without the cap.
    t.AddBox({-0.0705f - 0.5f, 0}, {1, 2});
    t.AddBox({0.0705f + 0.5f, 0}, {1, 2});
    BodyId ball = t.AddBall({0, 0}, Dir(1) * kSpeed);
    t.world.Step(kDt);
    EXPECT_LE(t.events.size(), 4u);
    EXPECT_FALSE(t.Inside(ball));
}

}  // namespace
}  // namespace engine::test

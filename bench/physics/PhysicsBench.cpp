// 200 balls for 10 simulated seconds on a 9 x 8 board of boxes and triangles inside four walls,
// once in our physics and once in Box2D 2.4 with the same scene; prints the ratio of step costs.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::Vec2;

// The board is 9 x 0.62 = 5.58 wide and 8 x 0.47 = 3.76 high. kSpeed is each ball's starting speed
// and also the reference both benchmarks measure their speed error against.
constexpr int kColumns = 9, kRows = 8, kBalls = 200;
constexpr float kCellW = 0.62f, kCellH = 0.47f, kRadius = 0.07f, kSpeed = 7, kDt = 0.02f;
constexpr int kSteps = 500;  // 10 s
// The field is centred on x = 0, so the side walls' inner faces lie at -2.79 and 2.79. The block
// rows hang from kTop and end at 3.8 - 3.76 = 0.04, which leaves the space down to kBottom free
// for the balls to start in.
constexpr float kLeft = -kCellW * kColumns / 2, kRight = -kLeft, kTop = 3.8f, kBottom = -3.0f;

struct Block {
    Vec2 center;
    int kind;  // 0 box, 1..4 triangles by right-angle corner
};
struct Ball {
    Vec2 position, velocity;
};
struct Wall {
    Vec2 center, size;
};

struct Scene {
    std::vector<Block> blocks;
    std::vector<Ball> balls;
    std::vector<Wall> walls;
};

// Both benchmarks call this for themselves, so it has to give the same scene each time; nothing in
// it depends on state kept between calls.
Scene MakeScene() {
    Scene s;
    const float t = 0.15f;
    // Each wall is shifted outwards by half its thickness, so its inner face lies exactly on the
    // field's edge. The extra 2 * t of length makes the walls overlap at the corners and leaves no
    // gap for a ball.
    s.walls = {{{0, kBottom - t / 2}, {kRight - kLeft + 2 * t, t}},
               {{0, kTop + t / 2}, {kRight - kLeft + 2 * t, t}},
               {{kLeft - t / 2, (kTop + kBottom) / 2}, {t, kTop - kBottom + 2 * t}},
               {{kRight + t / 2, (kTop + kBottom) / 2}, {t, kTop - kBottom + 2 * t}}};
    // Cell (1, 0) gives 3 % 7 = 3 and holds a block of kind 1; cell (2, 0) gives 6 and stays
    // empty. Rows count downwards from kTop.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            if ((x * 3 + y * 5) % 7 < 4)  // about half the cells hold a block, some flush in rows
                s.blocks.push_back({{kLeft + kCellW * (x + 0.5f), kTop - kCellH * (y + 0.5f)}, (x + y) % 5});
    // The fixed seed gives both engines the same balls. They start at y = -0.3 or lower, so even
    // with the radius of 0.07 they are clear of the lowest blocks at 0.04.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> px(kLeft + 0.2f, kRight - 0.2f), py(kBottom + 0.2f, -0.3f),
        angle(10, 170);
    for (int i = 0; i < kBalls; ++i) {
        // Angles from 10 to 170 degrees have a positive sine, so every ball starts upwards,
        // towards the blocks.
        const float a = angle(rng) * engine::math::kDeg2Rad;
        s.balls.push_back({{px(rng), py(rng)}, {std::cos(a) * kSpeed, std::sin(a) * kSpeed}});
    }
    return s;
}

engine::Shape BlockShape(int kind) {
    const Vec2 size{kCellW, kCellH};
    if (kind == 0) return engine::Shape::Box(size);
    // Kinds 1 to 4 map to the enumerators with values 0 to 3, so the numbering in Block depends on
    // the order of TriangleCorner.
    return engine::Shape::RightTriangle(size, static_cast<engine::TriangleCorner>(kind - 1));
}

// Seconds per simulated step, by benchmark name. RatioReporter fills it while the benchmarks run
// and main reads it afterwards.
std::map<std::string, double> g_stepSeconds;

void BM_Ours(benchmark::State& state) {
    const Scene scene = MakeScene();
    for (auto _ : state) {
        // Every iteration builds a new world, so each one times the same 10 seconds from the same
        // start; the building itself is kept out of the timing.
        state.PauseTiming();
        engine::PhysicsWorld world;
        auto addStatic = [&](const engine::Shape& shape, Vec2 at) {
            engine::BodyDef def;
            def.position = at;
            world.CreateCollider(world.CreateBody(def), {shape});
        };
        for (const auto& w : scene.walls) addStatic(engine::Shape::Box(w.size), w.center);
        for (const auto& b : scene.blocks) addStatic(BlockShape(b.kind), b.center);
        std::vector<engine::BodyId> balls;
        for (const auto& b : scene.balls) {
            engine::BodyDef def;
            def.type = engine::BodyType::Dynamic;
            def.position = b.position;
            def.velocity = b.velocity;
            balls.push_back(world.CreateBody(def));
            world.CreateCollider(balls.back(), {engine::Shape::Circle(kRadius)});
        }
        long contacts = 0;
        world.SetContactListener([&](const engine::ContactEvent&) { ++contacts; });
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world.Step(kDt);
        benchmark::DoNotOptimize(contacts);
        state.counters["contacts"] = static_cast<double>(contacts);
        // Nothing but static bodies is in a ball's way, so lossless bounces would leave its speed
        // at 7. The counter shows the largest departure from that among all balls after the last
        // step.
        float drift = 0;
        for (auto b : balls) drift = std::max(drift, std::fabs(world.GetVelocity(b).Length() - kSpeed));
        state.counters["max_speed_error"] = drift;
    }
    // One item is one step, so the items per second printed are steps per second.
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_Box2D(benchmark::State& state) {
    const Scene scene = MakeScene();
    for (auto _ : state) {
        state.PauseTiming();
        b2World world(b2Vec2(0, 0));
        // The body stays at the origin and the shape's vertices carry the board coordinates.
        // CreateFixture clones the shape, so callers may pass a local one.
        auto addStatic = [&](b2PolygonShape& shape) {
            b2BodyDef def;
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0;
            fd.restitution = 1;
            fd.filter.categoryBits = 0x1;
            body->CreateFixture(&fd);
        };
        for (const auto& w : scene.walls) {
            b2PolygonShape box;
            // SetAsBox takes half extents, hence the halved sizes.
            box.SetAsBox(w.size.x / 2, w.size.y / 2, b2Vec2(w.center.x, w.center.y), 0);
            addStatic(box);
        }
        for (const auto& b : scene.blocks) {
            const engine::Shape s = BlockShape(b.kind);
            b2Vec2 pts[engine::kMaxPolygonVertices];
            for (int i = 0; i < s.count; ++i)
                pts[i] = b2Vec2(b.center.x + s.points[i].x, b.center.y + s.points[i].y);
            b2PolygonShape poly;
            // Set builds the convex hull of the points, so their winding order does not matter
            // here.
            poly.Set(pts, s.count);
            addStatic(poly);
        }
        std::vector<b2Body*> balls;
        for (const auto& b : scene.balls) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(b.position.x, b.position.y);
            def.linearVelocity.Set(b.velocity.x, b.velocity.y);
            def.bullet = true;  // continuous collision against the static board, as ours
            def.fixedRotation = true;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = kRadius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1;
            fd.friction = 0;
            fd.restitution = 1;
            // Box2D uses the lower threshold of the two fixtures, so 0 on the ball is enough to
            // make slow contacts bounce too, instead of losing their normal speed.
            fd.restitutionThreshold = 0;
            fd.filter.categoryBits = 0x2;
            // A pair collides only if each side's mask holds the other's category. For two balls
            // 0x1 & 0x2 is 0; for a ball and a block the ball's mask matches 0x1 and the block
            // keeps the default mask, which accepts all categories.
            fd.filter.maskBits = 0x1;  // balls pass through each other
            body->CreateFixture(&fd);
            balls.push_back(body);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world.Step(kDt, 8, 3);
        float drift = 0;
        for (auto* b : balls) drift = std::max(drift, std::fabs(b->GetLinearVelocity().Length() - kSpeed));
        state.counters["max_speed_error"] = drift;
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// main looks the results up by these bare names. An argument or a fixed iteration count added here
// would lengthen the reported name, as in BM_Ours/8, and the ratio would no longer be printed.
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box2D)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the step cost of each plain run and skips aggregates such as means. The accumulated
    // time covers all iterations, so 2 s over 4 iterations is 0.5 s each and 0.5 / 500 = 1 ms per
    // step. With repetitions the last run stays.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                g_stepSeconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations) / kSteps;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto ours = g_stepSeconds.find("BM_Ours"), box2d = g_stepSeconds.find("BM_Box2D");
    // A filter on the command line can leave out either benchmark, and then there is no ratio to
    // print. A ratio above 1 means our step is the cheaper one.
    if (ours != g_stepSeconds.end() && box2d != g_stepSeconds.end() && ours->second > 0) {
        std::printf("step cost: ours %.1f us, Box2D %.1f us; Box2D / ours = %.2f\n", ours->second * 1e6,
                    box2d->second * 1e6, box2d->second / ours->second);
    }
    return 0;
}

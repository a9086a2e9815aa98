// The scene side: components follow their objects, contacts reach ContactHandler components.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsQueries.h"

namespace engine {
namespace {

struct Recorder : Component, ContactHandler {
    std::vector<ContactInfo> collisions;
    std::vector<Handle<Hitbox>> triggers;
    bool disableOtherOnTrigger = false;
    void OnContact(const ContactInfo& c) override { collisions.push_back(c); }
    void OnOverlap(Hitbox& other) override {
        triggers.emplace_back(&other);
        if (disableOtherOnTrigger) Attached<Hitbox>()->SetEnabled(false);
    }
};

// Handlers whose handler part sits at other distances from their component part: first base,
// after some data, and on a class derived once more.
struct Padding {
    double words[5] = {};
};
struct HandlerFirst : ContactHandler, Component {
    std::vector<Handle<SceneObject>> heard;
    void OnContact(const ContactInfo& c) override { heard.push_back(c.hitObject); }
};
struct HandlerAfterData : Component, Padding, ContactHandler {
    std::vector<Handle<SceneObject>> heard;
    void OnContact(const ContactInfo& c) override { heard.push_back(c.hitObject); }
};
struct HandlerDerived : Padding, HandlerFirst {};

class SceneFixture : public ::testing::Test {
protected:
    Engine engine{EngineOptions{true, 50}};  // 50 fps: one fixed step per frame
    PhysicsQueries physics{engine};

    SceneObject* Wall(const char* name, Vec2 at, Vec2 size, const char* layer = "BG") {
        SceneObject* o = SceneObject::Create(name);
        o->SetLayer(PhysicsQueries::LayerIndex(layer));
        o->SetPosition({at.x, at.y, 0});
        o->Attach<BoxHitbox>(size);
        return o;
    }
    SceneObject* Ball(Vec2 at, Vec2 velocity) {
        SceneObject* o = SceneObject::Create("Ball");
        o->SetPosition({at.x, at.y, 99});
        o->Attach<PhysicsBody>();
        o->Attach<CircleHitbox>(0.07f);
        o->Attach<Recorder>();
        engine.RunFrames(1);  // wake, then the first step
        o->Attached<PhysicsBody>()->SetVelocity(velocity);
        return o;
    }
};

TEST_F(SceneFixture, ABallBouncesAndBothObjectsHearTheContact) {
    SceneObject* down = Wall("down", {0, -1}, {4, 0.15f});
    auto* wallRec = down->Attach<Recorder>();
    SceneObject* ball = Ball({0, 0}, {0, -7});
    engine.RunFrames(10);
    auto* rb = ball->Attached<PhysicsBody>();
    EXPECT_NEAR(rb->Velocity().y, 7, 1e-4f);
    EXPECT_GT(ball->Position().y, -0.85f);
    EXPECT_EQ(ball->Position().z, 99);  // z is the object's own
    auto* ballRec = ball->Attached<Recorder>();
    ASSERT_EQ(ballRec->collisions.size(), 1u);
    ASSERT_EQ(wallRec->collisions.size(), 1u);
    const ContactInfo& b = ballRec->collisions[0];
    EXPECT_EQ(b.collider.Get(), down->Attached<BoxHitbox>());
    EXPECT_EQ(b.otherHitbox.Get(), ball->Attached<CircleHitbox>());
    EXPECT_EQ(b.hitObject.Get(), down);
    EXPECT_NEAR(b.normal.y, 1, 1e-6f);
    EXPECT_NEAR(b.point.y, -0.925f, 1e-4f);
    const ContactInfo& w = wallRec->collisions[0];
    EXPECT_EQ(w.hitObject.Get(), ball);
    EXPECT_EQ(w.rigidbody.Get(), rb);
    EXPECT_NEAR(w.normal.y, -1, 1e-6f);
}

TEST_F(SceneFixture, EachHandlerOfEachKindHearsItsOwnContacts) {
    // Two walls of each kind of handler, a ball between each pair bouncing on both: every
    // handler hears its own contacts, of the ball it met, however its parts are laid out.
    struct Pair {
        float x;
        std::function<std::vector<Handle<SceneObject>>*(SceneObject*)> attach;
    };
    const Pair pairs[] = {
        {-3, [](SceneObject* o) { return &o->Attach<HandlerFirst>()->heard; }},
        {0, [](SceneObject* o) { return &o->Attach<HandlerAfterData>()->heard; }},
        {3, [](SceneObject* o) { return &o->Attach<HandlerDerived>()->heard; }},
    };
    struct Seen {
        SceneObject* ball;
        std::vector<Handle<SceneObject>>* low;
        std::vector<Handle<SceneObject>>* high;
    };
    std::vector<Seen> seen;
    for (const Pair& p : pairs) {
        SceneObject* low = Wall("low", {p.x, -1}, {1, 0.15f});
        SceneObject* high = Wall("high", {p.x, 1}, {1, 0.15f});
        auto* lowHeard = p.attach(low);
        auto* highHeard = p.attach(high);
        seen.push_back({Ball({p.x, 0}, {0, -7}), lowHeard, highHeard});
    }
    engine.RunFrames(60);  // 1.2 s at 7 per second: each wall met at least twice
    for (const Seen& s : seen) {
        ASSERT_GE(s.low->size(), 2u);
        ASSERT_GE(s.high->size(), 2u);
        EXPECT_LE(s.low->size() - s.high->size() + 1, 2u);  // they take turns
        for (auto* heard : {s.low, s.high})
            for (const auto& h : *heard) EXPECT_EQ(h.Get(), s.ball);
        EXPECT_EQ(s.ball->Attached<Recorder>()->collisions.size(), s.low->size() + s.high->size());
    }
}

TEST_F(SceneFixture, TriggerEntersOnceOnBothSidesAndTheQuarterIsNamed) {
    SceneObject* item = Wall("item", {0, 0.5f}, {0.3f, 0.3f}, "Default");
    item->Attached<BoxHitbox>()->SetTrigger(true);
    auto* itemRec = item->Attach<Recorder>();
    itemRec->disableOtherOnTrigger = true;
    // A 2 x 2 block on one object: four colliders, one per quarter.
    SceneObject* block = SceneObject::Create("TxT");
    block->SetLayer(PhysicsQueries::LayerIndex("block"));
    block->SetPosition({0, 1.5f, 0});
    std::vector<BoxHitbox*> quarters;
    for (Vec2 o : {Vec2{-0.31f, -0.235f}, Vec2{-0.31f, 0.235f}, Vec2{0.31f, 0.235f}, Vec2{0.31f, -0.235f}}) {
        quarters.push_back(block->Attach<BoxHitbox>(Vec2{0.62f, 0.47f}));
        quarters.back()->SetOffset(o);
    }
    auto* blockRec = block->Attach<Recorder>();
    SceneObject* ball = Ball({0.3f, 0}, {0, 7});
    ball->Attached<Recorder>()->collisions.clear();
    ball->SetPosition({0.05f, 0, 99});  // code moves the ball: the body follows
    engine.RunFrames(12);
    ASSERT_EQ(itemRec->triggers.size(), 1u);
    EXPECT_EQ(itemRec->triggers[0].Get(), ball->Attached<CircleHitbox>());
    ASSERT_EQ(ball->Attached<Recorder>()->triggers.size(), 1u);
    ASSERT_EQ(blockRec->collisions.size(), 1u);
    EXPECT_EQ(blockRec->collisions[0].otherHitbox.Get(), quarters[3]);
    EXPECT_NEAR(blockRec->collisions[0].point.x, 0.05f, 1e-3f);
}

TEST_F(SceneFixture, MovedAndTurnedObjectsCarryTheirColliders) {
    // A parent turned 90 degrees and scaled 2: the child's 0.5 x 0.1 box becomes a 0.2 x 1 bar.
    SceneObject* parent = SceneObject::Create("board");
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalAngles({0, 0, 90});
    SceneObject* bar = SceneObject::Create("bar", parent);
    bar->SetLocalPosition({0, -0.5f, 0});  // world (1, 0)
    bar->Attach<BoxHitbox>(Vec2{0.5f, 0.1f});
    engine.RunFrames(1);
    auto hit = PhysicsQueries::CastCircle({0, 0.4f}, 0.07f, {1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.HitObject(), bar);
    EXPECT_NEAR(hit.point.x, 0.9f, 1e-4f);
    EXPECT_FALSE(PhysicsQueries::CastCircle({0, 0.6f}, 0.07f, {1, 0}, 5));
    // Layer masks: the bar is on Default, so a BG-only cast misses it.
    EXPECT_FALSE(PhysicsQueries::CastCircle({0, 0.4f}, 0.07f, {1, 0}, 5, PhysicsQueries::MaskOf({"BG"})));

    // Moving the object into a resting ball pushes the ball out, and counts as a contact.
    SceneObject* ball = Ball({1.3f, 0}, {0, 0});
    bar->SetPosition({1.25f, 0, 0});
    engine.RunFrames(1);
    EXPECT_GE(ball->Position().x, 1.25f + 0.1f + 0.07f - 1e-4f);
    EXPECT_EQ(ball->Attached<Recorder>()->collisions.size(), 1u);
    // Switched off, it is gone from flight and queries alike.
    bar->Attached<BoxHitbox>()->SetEnabled(false);
    EXPECT_EQ(PhysicsQueries::FindInCircle({1.35f, 0}, 0.1f), ball->Attached<CircleHitbox>());
}

TEST_F(SceneFixture, ABodyNotSimulatedStaysWhereItIs) {
    SceneObject* ball = Ball({0, 0}, {7, 0});
    auto* rb = ball->Attached<PhysicsBody>();
    rb->SetSimulated(false);
    engine.RunFrames(5);
    EXPECT_EQ(ball->Position().x, 0);
    rb->SetSimulated(true);
    engine.RunFrames(5);
    EXPECT_NEAR(ball->Position().x, 0.7f, 1e-4f);
}

// After steps in which nothing changed, each change to what a collider follows reaches the
// world by the next query: a bar at world (1, 0), 0.2 x 1 on BG, with a static body on its object
// and a stopped one on its parent (which rules the bar's collider only once the bar's own is gone).
TEST_F(SceneFixture, AChangeAfterStillStepsReachesTheWorld) {
    struct Parts {
        Engine* engine;
        SceneObject* parent;
        SceneObject* bar;
        BoxHitbox* box;
        PhysicsBody* body;
        PhysicsBody* stopped;
    };
    struct Case {
        const char* what;
        std::function<void(Parts&)> change;
        float hitX;  // where a BG cast rightwards along y = 0 from x = -1 touches; NaN: no touch
    } cases[] = {
        {"the object moved",
         [](Parts& p) {
             p.bar->SetPosition({2, 0, 0});
         },
         1.9f - 0.07f},
        {"a parent moved",
         [](Parts& p) {
             p.parent->SetPosition({1, 0, 0});
         },
         1.9f - 0.07f},
        {"the object turned", [](Parts& p) { p.bar->SetRotation(90); }, 0.5f - 0.07f},
        {"a parent scaled",
         [](Parts& p) {
             p.parent->SetLocalScale({1, 2, 1});
         },
         0.9f - 0.07f},
        {"the box grew",
         [](Parts& p) {
             p.box->SetSize({1, 1});
         },
         0.5f - 0.07f},
        {"the offset moved",
         [](Parts& p) {
             p.box->SetOffset({0.5f, 0});
         },
         1.4f - 0.07f},
        {"the layer changed", [](Parts& p) { p.bar->SetLayer(PhysicsQueries::LayerIndex("block")); }, NAN},
        {"the body stopped", [](Parts& p) { p.body->SetSimulated(false); }, NAN},
        {"the box switched off", [](Parts& p) { p.box->SetEnabled(false); }, NAN},
        {"the object switched off", [](Parts& p) { p.bar->SetLive(false); }, NAN},
        {"the object's own body went", [](Parts& p) { SceneObject::Destroy(p.body); }, NAN},
        {"the stopped body above went, after still steps under it",
         [](Parts& p) {
             SceneObject::Destroy(p.body);
             p.engine->RunFrames(3);
             SceneObject::Destroy(p.stopped);
         },
         0.9f - 0.07f},
        {"a stopped body came between, after still steps",
         [](Parts& p) {
             SceneObject::Destroy(p.body);
             SceneObject::Destroy(p.stopped);
             p.engine->RunFrames(3);
             SceneObject* middle = SceneObject::Create("middle", p.parent);
             middle->Attach<PhysicsBody>(BodyType::Static)->SetSimulated(false);
             p.engine->RunFrames(3);
             p.bar->SetParent(middle);
         },
         NAN},
        {"a trigger unseen",
         [](Parts& p) {
             PhysicsQueries::SetQueriesSeeTriggers(false);
             p.box->SetTrigger(true);
         },
         NAN},
    };
    const LayerBits bg = PhysicsQueries::MaskOf({"BG"});
    for (const Case& c : cases) {
        Parts p;
        p.engine = &engine;
        p.parent = SceneObject::Create("parent");
        p.stopped = p.parent->Attach<PhysicsBody>(BodyType::Static);
        p.stopped->SetSimulated(false);
        p.bar = SceneObject::Create("bar", p.parent);
        p.bar->SetLayer(PhysicsQueries::LayerIndex("BG"));
        p.bar->SetPosition({1, 0, 0});
        p.body = p.bar->Attach<PhysicsBody>(BodyType::Static);
        p.box = p.bar->Attach<BoxHitbox>(Vec2{0.2f, 1});
        engine.RunFrames(3);
        ShapeHit before = PhysicsQueries::CastCircle({-1, 0}, 0.07f, {1, 0}, 5, bg);
        ASSERT_TRUE(before) << c.what;
        EXPECT_NEAR(before.centroid.x, 0.9f - 0.07f, 1e-4f) << c.what;
        engine.RunFrames(3);
        c.change(p);
        ShapeHit after = PhysicsQueries::CastCircle({-1, 0}, 0.07f, {1, 0}, 5, bg);
        if (std::isnan(c.hitX)) {
            EXPECT_FALSE(after) << c.what;
        } else {
            ASSERT_TRUE(after) << c.what;
            EXPECT_EQ(after.HitObject(), p.bar) << c.what;
            EXPECT_NEAR(after.centroid.x, c.hitX, 1e-4f) << c.what;
        }
        PhysicsQueries::SetQueriesSeeTriggers(true);
        SceneObject::DestroyNow(p.parent);
        engine.RunFrames(1);
    }
}

// A wall moved into a flying ball's way between two steps, after steps in which it stood still,
// turns the ball at its new place; a resting ball put elsewhere by code is found there.
TEST_F(SceneFixture, BallsMeetWallsWhereTheyWereMoved) {
    SceneObject* wall = Wall("wall", {0, 3}, {0.2f, 1});
    SceneObject* ball = Ball({-1, 0}, {7, 0});
    engine.RunFrames(2);
    wall->SetPosition({0.5f, 0, 0});
    engine.RunFrames(10);
    auto* rec = ball->Attached<Recorder>();
    ASSERT_EQ(rec->collisions.size(), 1u);
    EXPECT_EQ(rec->collisions[0].hitObject.Get(), wall);
    EXPECT_NEAR(rec->collisions[0].point.x, 0.4f, 1e-4f);
    EXPECT_LT(ball->Attached<PhysicsBody>()->Velocity().x, 0);

    SceneObject* still = Ball({2, 2}, {0, 0});
    engine.RunFrames(3);
    still->SetPosition({2.5f, 2, 99});
    EXPECT_EQ(PhysicsQueries::FindInCircle({2.5f, 2}, 0.01f), still->Attached<CircleHitbox>());
    EXPECT_EQ(PhysicsQueries::FindInCircle({2, 2}, 0.01f), nullptr);

    // A ball's body switched off leaves its circle where the ball is; switched on again, the
    // body carries it, though no setting or component changed meanwhile.
    auto* stillBody = still->Attached<PhysicsBody>();
    stillBody->SetEnabled(false);
    engine.RunFrames(3);
    EXPECT_EQ(PhysicsQueries::FindInCircle({2.5f, 2}, 0.01f), still->Attached<CircleHitbox>());
    stillBody->SetEnabled(true);
    engine.RunFrames(1);
    stillBody->SetVelocity({0, 5});
    engine.RunFrames(10);
    const Vec3 flown = still->Position();
    EXPECT_GT(flown.y, 2.5f);
    EXPECT_EQ(PhysicsQueries::FindInCircle({flown.x, flown.y}, 0.01f), still->Attached<CircleHitbox>());
    EXPECT_EQ(PhysicsQueries::FindInCircle({2.5f, 2}, 0.01f), nullptr);

    // A resting ball under a parent, after still steps, goes where its parent takes it.
    SceneObject* holder = SceneObject::Create("holder");
    SceneObject* held = Ball({-3, 3}, {0, 0});
    held->SetParent(holder);
    engine.RunFrames(3);
    holder->SetPosition({0.5f, 0.25f, 0});
    engine.RunFrames(3);
    EXPECT_NEAR(held->Position().x, -2.5f, 1e-5f);
    EXPECT_NEAR(held->Position().y, 3.25f, 1e-5f);
    EXPECT_EQ(PhysicsQueries::FindInCircle({-2.5f, 3.25f}, 0.01f), held->Attached<CircleHitbox>());

    // A box on a child of a flying ball is carried along by the ball's own moves.
    SceneObject* carrier = Ball({-2, -2}, {0, 0});
    SceneObject* flag = SceneObject::Create("flag", carrier);
    flag->SetLocalPosition({0, 1, 0});
    auto* flagBox = flag->Attach<BoxHitbox>(Vec2{0.1f, 0.1f});
    engine.RunFrames(3);
    carrier->Attached<PhysicsBody>()->SetVelocity({5, 0});
    engine.RunFrames(10);
    const Vec3 at = flag->Position();
    EXPECT_GT(at.x, -1.5f);
    EXPECT_EQ(PhysicsQueries::FindInCircle({at.x, at.y}, 0.01f), flagBox);
}

// An object another watcher already watches keeps its watcher; its collider still follows it.
TEST_F(SceneFixture, ACollidersObjectWatchedByAnotherStillCarriesIt) {
    struct Counter final : PlaceWatcher {
        int told = 0;
        void PlaceChanged(SceneObject&, Change) override { ++told; }
    } other;
    SceneObject* wall = Wall("wall", {0, 3}, {0.2f, 1});
    wall->SetPlaceWatcher(&other);
    engine.RunFrames(3);
    wall->SetPosition({1, 0, 0});
    EXPECT_EQ(other.told, 1);
    EXPECT_EQ(wall->GetPlaceWatcher(), &other);
    ShapeHit hit = PhysicsQueries::CastCircle({-1, 0}, 0.07f, {1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.HitObject(), wall);
    wall->SetPlaceWatcher(nullptr);
}

}  // namespace
}  // namespace engine

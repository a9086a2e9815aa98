// The scene side: components follow their objects, contacts reach ContactHandler components.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

struct Recorder : Component, ContactHandler {
    std::vector<Collision2D> collisions;
    std::vector<Handle<Collider2D>> triggers;
    bool disableOtherOnTrigger = false;
    void OnCollisionEnter2D(const Collision2D& c) override { collisions.push_back(c); }
    void OnTriggerEnter2D(Collider2D& other) override {
        triggers.emplace_back(&other);
        if (disableOtherOnTrigger) GetComponent<Collider2D>()->SetEnabled(false);
    }
};

class SceneFixture : public ::testing::Test {
protected:
    Engine engine{EngineOptions{true, 50}};  // 50 fps: one fixed step per frame
    Physics2D physics{engine};

    SceneObject* Wall(const char* name, Vec2 at, Vec2 size, const char* layer = "BG") {
        SceneObject* o = SceneObject::Create(name);
        o->SetLayer(Physics2D::NameToLayer(layer));
        o->SetPosition({at.x, at.y, 0});
        o->AddComponent<BoxCollider2D>(size);
        return o;
    }
    SceneObject* Ball(Vec2 at, Vec2 velocity) {
        SceneObject* o = SceneObject::Create("Ball");
        o->SetPosition({at.x, at.y, 99});
        o->AddComponent<Rigidbody2D>();
        o->AddComponent<CircleCollider2D>(0.07f);
        o->AddComponent<Recorder>();
        engine.RunFrames(1);  // wake, then the first step
        o->GetComponent<Rigidbody2D>()->SetVelocity(velocity);
        return o;
    }
};

TEST_F(SceneFixture, ABallBouncesAndBothObjectsHearTheContact) {
    SceneObject* down = Wall("down", {0, -1}, {4, 0.15f});
    auto* wallRec = down->AddComponent<Recorder>();
    SceneObject* ball = Ball({0, 0}, {0, -7});
    engine.RunFrames(10);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    EXPECT_NEAR(rb->Velocity().y, 7, 1e-4f);
    EXPECT_GT(ball->Position().y, -0.85f);
    EXPECT_EQ(ball->Position().z, 99);  // z is the object's own
    auto* ballRec = ball->GetComponent<Recorder>();
    ASSERT_EQ(ballRec->collisions.size(), 1u);
    ASSERT_EQ(wallRec->collisions.size(), 1u);
    const Collision2D& b = ballRec->collisions[0];
    EXPECT_EQ(b.collider.Get(), down->GetComponent<BoxCollider2D>());
    EXPECT_EQ(b.otherCollider.Get(), ball->GetComponent<CircleCollider2D>());
    EXPECT_EQ(b.gameObject.Get(), down);
    EXPECT_NEAR(b.normal.y, 1, 1e-6f);
    EXPECT_NEAR(b.point.y, -0.925f, 1e-4f);
    const Collision2D& w = wallRec->collisions[0];
    EXPECT_EQ(w.gameObject.Get(), ball);
    EXPECT_EQ(w.rigidbody.Get(), rb);
    EXPECT_NEAR(w.normal.y, -1, 1e-6f);
}

TEST_F(SceneFixture, TriggerEntersOnceOnBothSidesAndTheQuarterIsNamed) {
    SceneObject* item = Wall("item", {0, 0.5f}, {0.3f, 0.3f}, "Default");
    item->GetComponent<BoxCollider2D>()->SetTrigger(true);
    auto* itemRec = item->AddComponent<Recorder>();
    itemRec->disableOtherOnTrigger = true;
    // A 2 x 2 block on one object: four colliders, one per quarter.
    SceneObject* block = SceneObject::Create("TxT");
    block->SetLayer(Physics2D::NameToLayer("block"));
    block->SetPosition({0, 1.5f, 0});
    std::vector<BoxCollider2D*> quarters;
    for (Vec2 o : {Vec2{-0.31f, -0.235f}, Vec2{-0.31f, 0.235f}, Vec2{0.31f, 0.235f}, Vec2{0.31f, -0.235f}}) {
        quarters.push_back(block->AddComponent<BoxCollider2D>(Vec2{0.62f, 0.47f}));
        quarters.back()->SetOffset(o);
    }
    auto* blockRec = block->AddComponent<Recorder>();
    SceneObject* ball = Ball({0.3f, 0}, {0, 7});
    ball->GetComponent<Recorder>()->collisions.clear();
    ball->SetPosition({0.05f, 0, 99});  // code moves the ball: the body follows
    engine.RunFrames(12);
    ASSERT_EQ(itemRec->triggers.size(), 1u);
    EXPECT_EQ(itemRec->triggers[0].Get(), ball->GetComponent<CircleCollider2D>());
    ASSERT_EQ(ball->GetComponent<Recorder>()->triggers.size(), 1u);
    ASSERT_EQ(blockRec->collisions.size(), 1u);
    EXPECT_EQ(blockRec->collisions[0].otherCollider.Get(), quarters[3]);
    EXPECT_NEAR(blockRec->collisions[0].point.x, 0.05f, 1e-3f);
}

TEST_F(SceneFixture, MovedAndTurnedObjectsCarryTheirColliders) {
    // A parent turned 90 degrees and scaled 2: the child's 0.5 x 0.1 box becomes a 0.2 x 1 bar.
    SceneObject* parent = SceneObject::Create("board");
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalEulerAngles({0, 0, 90});
    SceneObject* bar = SceneObject::Create("bar", parent);
    bar->SetLocalPosition({0, -0.5f, 0});  // world (1, 0)
    bar->AddComponent<BoxCollider2D>(Vec2{0.5f, 0.1f});
    engine.RunFrames(1);
    auto hit = Physics2D::CircleCast({0, 0.4f}, 0.07f, {1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.GameObject(), bar);
    EXPECT_NEAR(hit.point.x, 0.9f, 1e-4f);
    EXPECT_FALSE(Physics2D::CircleCast({0, 0.6f}, 0.07f, {1, 0}, 5));
    // Layer masks: the bar is on Default, so a BG-only cast misses it.
    EXPECT_FALSE(Physics2D::CircleCast({0, 0.4f}, 0.07f, {1, 0}, 5, Physics2D::GetMask({"BG"})));

    // Moving the object into a resting ball pushes the ball out, and counts as a contact.
    SceneObject* ball = Ball({1.3f, 0}, {0, 0});
    bar->SetPosition({1.25f, 0, 0});
    engine.RunFrames(1);
    EXPECT_GE(ball->Position().x, 1.25f + 0.1f + 0.07f - 1e-4f);
    EXPECT_EQ(ball->GetComponent<Recorder>()->collisions.size(), 1u);
    // Switched off, it is gone from flight and queries alike.
    bar->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapCircle({1.35f, 0}, 0.1f), ball->GetComponent<CircleCollider2D>());
}

TEST_F(SceneFixture, ABodyNotSimulatedStaysWhereItIs) {
    SceneObject* ball = Ball({0, 0}, {7, 0});
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetSimulated(false);
    engine.RunFrames(5);
    EXPECT_EQ(ball->Position().x, 0);
    rb->SetSimulated(true);
    engine.RunFrames(5);
    EXPECT_NEAR(ball->Position().x, 0.7f, 1e-4f);
}

}  // namespace
}  // namespace engine

// Ready-made tweens on an object shaped like a scene object: binding, target, link, rotation modes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Handle.h"
#include "engine/TweenShortcuts.h"

namespace engine {
namespace {

// Checks the ready-made tween helpers against a plain struct that offers the getters and setters
// they call. The helpers take no manager argument, so the fixture installs its own TweenManager as
// the current one before a test creates tweens. Nothing moves until Frames steps that manager by a
// fixed 1/60 s; the tests then read the struct's fields directly.
constexpr float kDt = 1.0f / 60;

// World and local values are separate fields, so a helper that wrote to the wrong space would show
// up. Deriving from Tracked is what lets a linked tween notice that the object has been destroyed.
struct FakeObject : Tracked {
    Vec3 position, localPosition, localScale{1, 1, 1}, euler, localEuler;
    Color color = Color::White();
    Vec2 anchored;
    Vec3 GetPosition() const { return position; }
    void SetPosition(Vec3 v) { position = v; }
    Vec3 GetLocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 v) { localPosition = v; }
    Vec3 GetLocalScale() const { return localScale; }
    void SetLocalScale(Vec3 v) { localScale = v; }
    Vec3 GetAngles() const { return euler; }
    void SetAngles(Vec3 v) { euler = v; }
    Vec3 GetLocalAngles() const { return localEuler; }
    void SetLocalAngles(Vec3 v) { localEuler = v; }
    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    Vec2 GetAnchorOffset() const { return anchored; }
    void SetAnchorOffset(Vec2 v) { anchored = v; }
};

class TweenShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::SetCurrent(&tm);
        obj = std::make_unique<FakeObject>();
    }
    void TearDown() override { TweenManager::SetCurrent(nullptr); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) tm.Update(kDt, kDt);
    }
    TweenManager tm;
    // Declared after tm, so it is destroyed first, while the manager still exists.
    std::unique_ptr<FakeObject> obj;
};

TEST_F(TweenShortcutsTest, EachHelperDrivesItsMember) {
    FakeObject* o = obj.get();
    o->position = {5, 6, 7};
    o->localPosition = {1, 1, 1};
    TweenMove(o, {1, 2, 3}, 1);
    TweenLocalMoveY(o, 3, 1);
    TweenScale(o, 2.0f, 1);
    TweenLocalRotate(o, {0, 0, 90}, 1);
    // A property without a helper of its own is tweened by naming its getter and setter as
    // template arguments.
    TweenProperty<&FakeObject::GetAnchorOffset, &FakeObject::SetAnchorOffset>(o, Vec2{10, 20}, 1);
    // 60 steps of 1/60 s cover the full 1 s duration, so the end values can be compared exactly.
    Frames(60);
    EXPECT_EQ(o->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(o->localPosition, (Vec3{1, 3, 1}));  // only y moved
    EXPECT_EQ(o->localScale, (Vec3{2, 2, 2}));
    EXPECT_EQ(o->localEuler, (Vec3{0, 0, 90}));
    EXPECT_EQ(o->anchored, (Vec2{10, 20}));
}

TEST_F(TweenShortcutsTest, ObjectIsTheTargetAndTheLink) {
    FakeObject* o = obj.get();
    TweenMoveX(o, 4, 1);
    TweenScale(o, Vec3{2, 2, 1}, 1);
    // The test sets no target itself; both tweens are found by the object's address because the
    // helpers set it.
    EXPECT_EQ(tm.CountRunningFor(o), 2);
    EXPECT_EQ(tm.Kill(o), 2);

    TweenMove(o, {1, 1, 1}, 1);
    Frames(2);
    obj.reset();  // the next update would write into freed memory
    Frames(2);
    EXPECT_EQ(tm.TotalActive(), 0);
    EXPECT_FALSE(TweenMove(static_cast<FakeObject*>(nullptr), {1, 1, 1}, 1).IsActive());
}

TEST_F(TweenShortcutsTest, RotateModes) {
    struct Case {
        RotateMode mode;
        // The z angle expected half way, after 30 of the 60 frames.
        float from, to, half;
    };
    // Angles reach the setter unwrapped: from 350 to 10 the short way is +20, so half way reads
    // 360 and not 0.
    const std::vector<Case> cases = {
        {RotateMode::Fast, 350, 10, 360},            // through 360, not back across 180
        {RotateMode::Fast, 0, 270, -45},             // -90 is shorter than +270
        {RotateMode::FastBeyond360, 0, -360, -180},  // a full turn
    };
    for (const Case& c : cases) {
        obj->euler = {0, 0, c.from};
        TweenRotate(obj.get(), {0, 0, c.to}, 1, c.mode).WithEase(Ease::Linear);
        Frames(30);
        EXPECT_NEAR(obj->euler.z, c.half, 1e-2) << c.from << " -> " << c.to;
        // The tween is only half done here and would go on driving the same angle during the next
        // case.
        tm.KillEvery();
    }
}

TEST_F(TweenShortcutsTest, FadeMovesOnlyAlpha) {
    FakeObject* o = obj.get();
    o->color = {1, 0, 0, 1};
    TweenFade(o, 0, 1).WithEase(Ease::Linear);
    Frames(30);
    // The fade has to start from the current colour at every step and replace just the alpha;
    // writing back a colour remembered from the start would reset green to 0.
    o->color.g = 1;  // someone else tints meanwhile
    Frames(30);
    EXPECT_EQ(o->color, (Color{1, 1, 0, 0}));
    TweenColor(o, Color{0, 0, 1, 1}, 1);
    Frames(60);
    EXPECT_EQ(o->color, (Color{0, 0, 1, 1}));
}

TEST_F(TweenShortcutsTest, WaitForCompletionEndsWithTheTween) {
    Tween t = TweenMove(obj.get(), {1, 0, 0}, 2 * kDt);
    ConditionAwaiter wait = UntilTweenDone(t);
    EXPECT_FALSE(wait.done());
    Frames(2);
    EXPECT_TRUE(wait.done());
    // An empty handle counts as done, so waiting on it ends at once.
    ConditionAwaiter none = UntilTweenDone(Tween());
    EXPECT_TRUE(none.done());
}

}  // namespace
}  // namespace engine

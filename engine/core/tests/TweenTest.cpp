// Single tweens: eases, timing, loops, ids, time scale, callbacks, safety inside callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Tween.h"

namespace engine {
namespace {

// Drives single tweens through a manager that the test steps by hand, 60 steps to the second, and
// checks the values written, the order of callbacks and what the handles report. The curves are
// tested first as plain functions, without a manager. The other tests mostly create tweens through
// the fixture, run a known number of frames and compare with values worked out from duration and
// ease. Setters write into local variables captured by reference, so no update may run once those
// variables are gone. Messages are checked through the recent log, which is emptied before each
// fixture test.
constexpr float kDt = 1.0f / 60;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::SetCurrent(&tm);
        // Some tests search the recent log for a message, which must come from the test itself and
        // not from an earlier one.
        Log::ClearRecent();
    }
    void TearDown() override { TweenManager::SetCurrent(nullptr); }

    // Only the first argument of Update is scaled; the second stays the real step, which is what
    // tweens on the real clock follow.
    void Frames(int n, float timeScale = 1) {
        for (int i = 0; i < n; ++i) tm.Update(kDt * timeScale, kDt);
    }
    // Captures v by reference in both getter and setter, so v must outlive the last update that
    // still drives the tween.
    Tween Float(float& v, float to, float duration) {
        return tm.To([&v] { return v; }, [&v](float x) { v = x; }, to, duration);
    }

    TweenManager tm;
};

// --- eases

TEST(EaseTest, EndsAreFixedForEveryCurve) {
    // The bound relies on InOutBounce being the last enumerator and on the values running from 0
    // without gaps; a curve added after it would not be covered.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        Ease ease = static_cast<Ease>(e);
        EXPECT_NEAR(EvaluateEase(ease, 0), 0, 1e-5) << ToString(ease);
        EXPECT_NEAR(EvaluateEase(ease, 1), 1, 1e-5) << ToString(ease);
    }
}

TEST(EaseTest, Midpoints) {
    struct Case {
        Ease ease;
        float at05;
    };
    // An Out curve mirrors its In curve, so at 0.5 the two add up to 1: 0.125 and 0.875 for cubic,
    // -0.0876975 and 1.0876975 for back.
    const std::vector<Case> cases = {
        {Ease::Linear, 0.5f},          {Ease::InQuad, 0.25f},        {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},       {Ease::InCubic, 0.125f},      {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},      {Ease::InQuart, 0.0625f},     {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},      {Ease::InQuint, 0.03125f},    {Ease::OutQuint, 0.96875f},
        {Ease::InSine, 0.292893f},     {Ease::OutSine, 0.707107f},   {Ease::InOutSine, 0.5f},
        {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},    {Ease::InCirc, 0.133975f},
        {Ease::OutCirc, 0.866025f},    {Ease::InBack, -0.0876975f},  {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},       {Ease::OutBounce, 0.765625f}, {Ease::InBounce, 0.234375f},
        {Ease::OutElastic, 1.015625f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.at05, 1e-5) << ToString(c.ease);
    // Quarter points tell in-out curves from linear.
    EXPECT_NEAR(EvaluateEase(Ease::InOutQuad, 0.25f), 0.125f, 1e-6);
    // In the second half the curve is 1 - 4 * (1 - t)^3, so at 0.75 it gives 1 - 4 * 0.015625 =
    // 0.9375.
    EXPECT_NEAR(EvaluateEase(Ease::InOutCubic, 0.75f), 0.9375f, 1e-6);
}

TEST(EaseTest, BackOvershootsAndTheOvershootScalesIt) {
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.05f);
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.3f), -0.05f);
    // The optional third argument is the overshoot; a larger one carries the curve further past 1.
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f, 3.0f), EvaluateEase(Ease::OutBack, 0.7f));
    EXPECT_GT(EvaluateEase(Ease::OutElastic, 0.2f), 1.0f);
}

// --- timing

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    float v = 0;
    Float(v, 1, 1);
    Frames(30);
    // OutQuad half way is 1 - 0.5 * 0.5 = 0.75, where a linear tween would give 0.5.
    EXPECT_NEAR(v, 0.75f, 1e-4);
    EXPECT_EQ(tm.DefaultEase(), Ease::OutQuad);
}

TEST_F(TweenTest, RunsForItsDurationThenCompletesAndDies) {
    float v = 0;
    int completed = 0;
    Tween t = Float(v, 2, 1).WithEase(Ease::Linear).WhenDone([&] { ++completed; });
    Frames(30);
    EXPECT_NEAR(v, 1, 1e-4);
    EXPECT_NEAR(t.ProgressFraction(), 0.5f, 1e-4);
    // 59 frames in all: one step short of the end, so the tween must still be playing and not have
    // rounded up to its end value.
    Frames(29);
    EXPECT_LT(v, 2);
    EXPECT_TRUE(t.IsPlaying());
    Frames(1);
    // Compared exactly, since the last step must land on the end value whatever rounding the
    // summed steps carry.
    EXPECT_EQ(v, 2);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    // Further frames must not fire the completion again.
    Frames(5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tm.TotalActive(), 0);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    float v = 0;
    Tween t = Float(v, 10, 1).WithEase(Ease::Linear).SetDelay(0.5f);
    Frames(10);
    v = 5;  // someone else moves the value during the delay
    // 29 frames in all, one short of the 0.5 s delay, which takes 30.
    Frames(19);
    EXPECT_EQ(v, 5);  // untouched before the start
    EXPECT_FALSE(t.IsComplete());
    Frames(31);  // 1 s: half way from 5 to 10
    // At frame 60 the tween has run 0.5 s of its 1 s, starting from the 5 found at the end of the
    // delay: 5 + 0.5 * (10 - 5) = 7.5. Had the start been read at creation, this would be 5.
    EXPECT_NEAR(v, 7.5f, 1e-3);
    Frames(30);
    EXPECT_EQ(v, 10);
}

TEST_F(TweenTest, ZeroDurationCompletesOnFirstUpdate) {
    float v = 0;
    std::vector<std::string> log;
    Float(v, 3, 0).WhenStarted([&] { log.push_back("start"); }).WhenDone([&] { log.push_back("complete"); });
    // Creating the tween writes nothing, even with no duration; the value changes in the first
    // update.
    EXPECT_EQ(v, 0);
    Frames(1);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(tm.TotalActive(), 0);
}

TEST_F(TweenTest, Loops) {
    struct Case {
        int loops;
        LoopType type;
        float at40Frames;  // 0.667 s: 0.167 s into the second loop
        float final;
    };
    // 40 frames are 0.667 s, so the second loop is 0.167 / 0.5 = 0.333 done. Restart shows that
    // fraction, PingPong runs back and shows 1 - 0.333, and Accumulate adds it to the 1 already
    // gained. PingPong ends at 0 after an even number of loops and at 1 after an odd one.
    const std::vector<Case> cases = {
        {3, LoopType::Restart, 0.3333f, 1},
        {2, LoopType::PingPong, 0.6667f, 0},
        {3, LoopType::PingPong, 0.6667f, 1},
        {3, LoopType::Accumulate, 1.3333f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << " loops, type " << static_cast<int>(c.type));
        float v = 0;
        int steps = 0;
        Tween t =
            Float(v, 1, 0.5f).WithEase(Ease::Linear).Repeat(c.loops, c.type).WhenLoopDone([&] { ++steps; });
        Frames(40);
        EXPECT_NEAR(v, c.at40Frames, 1e-3);
        EXPECT_EQ(t.LoopsDone(), 1);
        // 120 frames make 2 s, past the longest case of 3 * 0.5 = 1.5 s.
        Frames(80);
        EXPECT_NEAR(v, c.final, 1e-6);
        EXPECT_EQ(steps, c.loops);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopsKeepGoing) {
    struct Case {
        LoopType type;
        float at10_9s;  // loop 21, 0.4 s in
    };
    // 654 frames are 10.9 s: 21 full loops take 10.5 s and the remaining 0.4 s is 0.8 of a loop.
    // Counted from 0, loop 21 is odd, so PingPong is on its way back at 1 - 0.8 = 0.2, while
    // Accumulate stands at 21 + 0.8.
    const std::vector<Case> cases = {
        {LoopType::Restart, 0.8f}, {LoopType::PingPong, 0.2f}, {LoopType::Accumulate, 21.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        float v = 0;
        Tween t = Float(v, 1, 0.5f).WithEase(Ease::Linear).Repeat(-1, c.type);
        Frames(654);
        EXPECT_NEAR(v, c.at10_9s, 2e-3);
        EXPECT_TRUE(t.IsPlaying());
        EXPECT_EQ(t.LoopsDone(), 21);
        t.Complete();  // no effect on endless loops
        EXPECT_TRUE(t.IsPlaying());
        // An endless tween never ends by itself and would keep writing to v after this iteration's
        // variable is gone.
        t.Kill();
    }
}

TEST_F(TweenTest, YoyoPlaysTheEaseBackwards) {
    float v = 0;
    Float(v, 1, 1).WithEase(Ease::InQuad).Repeat(2, LoopType::PingPong);
    Frames(90);  // half way back: value of InQuad at 0.5
    // Running the ease forwards again on the way back would give 1 - 0.25 = 0.75 here.
    EXPECT_NEAR(v, 0.25f, 1e-3);
}

TEST_F(TweenTest, RelativeAndFrom) {
    float a = 2, b = 10, c = 10;
    // By offset, the 3 is added to the starting value, so the tween ends at 2 + 3 = 5.
    Float(a, 3, 1).SetByOffset();
    Float(b, 0, 1).From();      // jumps to 0 now, runs back to 10
    Float(c, 5, 1).From(true);  // jumps to 15 now
    // No frame has run yet: From writes the starting value during the call. With true the given
    // value is an offset, hence 10 + 5 = 15.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 15);
    Frames(60);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 10);
}

TEST_F(TweenTest, VectorsAndColours) {
    Vec2 p2{0, 0};
    Vec3 p3{1, 1, 1};
    Color col = Color::Clear();
    tm.To([&] { return p2; }, [&](Vec2 v) { p2 = v; }, Vec2{2, -2}, 1).WithEase(Ease::Linear);
    tm.To([&] { return p3; }, [&](Vec3 v) { p3 = v; }, Vec3{3, 5, -1}, 1).WithEase(Ease::Linear);
    tm.To([&] { return col; }, [&](Color v) { col = v; }, Color::White(), 1).WithEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(p2.x, 1, 1e-4);
    EXPECT_NEAR(p2.y, -1, 1e-4);
    EXPECT_NEAR(p3.y, 3, 1e-4);
    EXPECT_NEAR(p3.z, 0, 1e-4);
    EXPECT_NEAR(col.a, 0.5f, 1e-4);
    EXPECT_NEAR(col.g, 0.5f, 1e-4);
    Frames(30);
    EXPECT_EQ(p3, (Vec3{3, 5, -1}));
    EXPECT_EQ(col, Color::White());
}

TEST_F(TweenTest, VirtualFloat) {
    std::vector<float> seen;
    tm.Virtual(10, 20, 2 * kDt, [&](float v) { seen.push_back(v); }).WithEase(Ease::Linear);
    // One frame more than the tween lasts, to show that the setter is not called again after the
    // end value.
    Frames(3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0], 15, 1e-4);
    EXPECT_EQ(seen[1], 20);
}

// --- time scale

TEST_F(TweenTest, ScaledFollowsTheTimeScaleUnscaledDoesNot) {
    struct Case {
        float scale;
        float scaled;  // after 30 frames of a 1 s linear tween
    };
    // At scale 3, 30 frames advance scaled time by 1.5 s, past the 1 s duration, so the value
    // stops at 1. At scale 0 the scaled tween does not move at all.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 0.5f}, {3, 1}}) {
        SCOPED_TRACE(c.scale);
        float s = 0, u = 0;
        Float(s, 1, 1).WithEase(Ease::Linear);
        Float(u, 1, 1).WithEase(Ease::Linear).SetRealClock(true);
        Frames(30, c.scale);
        EXPECT_NEAR(s, c.scaled, 1e-4);
        EXPECT_NEAR(u, 0.5f, 1e-4);
        // s and u belong to this iteration, so their tweens must be gone before the next one
        // updates the manager.
        tm.KillEvery();
    }
}

// --- ids and targets

TEST_F(TweenTest, ControlById) {
    int target = 0, other = 0;
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    Float(a, 1, 1).SetId("pulse");
    // Text ids match by content: this string object and the literal above form one group of two.
    Float(b, 1, 1).SetId(std::string("pulse"));
    Float(c, 1, 1).SetId(&target);
    Float(d, 1, 1).SetTarget(&target);
    Float(e, 1, 1).SetId(&other);

    EXPECT_TRUE(tm.HasRunningTween("pulse"));
    EXPECT_FALSE(tm.HasRunningTween("pulse2"));
    EXPECT_EQ(tm.CountRunningFor("pulse"), 2);
    EXPECT_EQ(tm.CountRunningFor(&target), 2);  // pointer id and target alike

    EXPECT_EQ(tm.Pause("pulse"), 2);
    // CountRunningFor leaves out paused tweens. HasRunningTween still finds them unless its second
    // argument asks for playing ones only.
    EXPECT_EQ(tm.CountRunningFor("pulse"), 0);
    EXPECT_TRUE(tm.HasRunningTween("pulse"));
    EXPECT_FALSE(tm.HasRunningTween("pulse", true));
    Frames(30);
    EXPECT_EQ(a, 0);
    EXPECT_GT(c, 0);
    EXPECT_EQ(tm.Play("pulse"), 2);
    Frames(1);
    EXPECT_GT(a, 0);

    // Removes c, which has the pointer as its id, and d, which has it as its target.
    EXPECT_EQ(tm.Kill(&target), 2);
    EXPECT_FALSE(tm.HasRunningTween(&target));
    EXPECT_EQ(tm.Complete("pulse"), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(tm.HasRunningTween("pulse"));  // auto-killed on completion
    // Only e is left, under the id that no call so far has named.
    EXPECT_EQ(tm.TotalActive(), 1);
    EXPECT_EQ(tm.KillEvery(), 1);
    EXPECT_EQ(tm.TotalActive(), 0);
}

TEST_F(TweenTest, StaticHelpersUseTheCurrentManager) {
    float v = 0;
    tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetId("x");
    EXPECT_TRUE(tweens::HasRunningTween("x"));
    // With true, the tween is completed before it is killed, so v jumps to its end value without
    // any frame.
    EXPECT_EQ(tweens::Kill("x", true), 1);
    EXPECT_EQ(v, 1);

    TweenManager::SetCurrent(nullptr);
    // Without a current manager the helper logs a message and returns an inert handle.
    Tween none = tweens::To([&] { return v; }, [&](float x) { v = x; }, 5, 1);
    EXPECT_FALSE(none.IsActive());
    EXPECT_NE(Log::Recent().find("no current TweenManager"), std::string::npos);
}

// --- control on the handle

TEST_F(TweenTest, PausePlayRestartGotoComplete) {
    float v = 0;
    // With automatic disposal left on, Complete would end the tween and Restart below would have
    // nothing to act on.
    Tween t = Float(v, 1, 1).WithEase(Ease::Linear).SetDisposeWhenDone(false);
    Frames(30);
    t.Pause();
    Frames(30);
    EXPECT_NEAR(v, 0.5f, 1e-4);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    // Goto writes the value for that time during the call; no update is needed.
    t.Goto(0.25f);
    EXPECT_NEAR(v, 0.25f, 1e-4);
    t.Complete();
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_TRUE(t.IsActive());  // auto-kill off
    EXPECT_FALSE(t.IsPlaying());
    t.Restart();
    EXPECT_EQ(v, 0);
    Frames(15);
    EXPECT_NEAR(v, 0.25f, 1e-4);
    EXPECT_NEAR(t.Elapsed(), 0.25f, 1e-4);
}

TEST_F(TweenTest, KillWithCompleteFiresCompleteThenKill) {
    float v = 0;
    std::vector<std::string> log;
    Tween t = Float(v, 1, 1).WhenDone([&] { log.push_back("complete"); }).WhenKilled([&] {
        log.push_back("kill");
    });
    t.Kill(true);
    EXPECT_EQ(v, 1);
    // The completion callback comes first, and the kill callback closes the tween's life.
    EXPECT_EQ(log, (std::vector<std::string>{"complete", "kill"}));
    float w = 0;
    Tween u = Float(w, 1, 1).WhenDone([&] { log.push_back("no"); });
    // A plain kill leaves the value where it was and does not report completion.
    u.Kill();
    EXPECT_EQ(w, 0);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TweenTest, StaleHandleStaysInertWhenItsRecordIsReused) {
    float v = 0, w = 0;
    Tween old = Float(v, 1, 1);
    old.Kill();
    Tween fresh = Float(w, 1, 1);  // very likely the same record
    // Calls through a dead handle do nothing but can still be chained. They must not reach the new
    // tween, even if it now occupies the same record.
    old.SetId("stale").Pause();
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old == fresh);
    EXPECT_FALSE(tm.HasRunningTween("stale"));
    EXPECT_TRUE(fresh.IsPlaying());
    // A handle that never had a tween behaves the same way and reports a progress of 0.
    Tween none;
    none.WithEase(Ease::Linear).Kill();
    EXPECT_EQ(none.ProgressFraction(), 0);
}

TEST_F(TweenTest, HandlesGoInertWithTheirManager) {
    // Declared outside the block so that it outlives the manager; using it afterwards must not
    // touch the destroyed manager or the captured v.
    Tween t;
    {
        TweenManager local;
        float v = 0;
        t = local.To([&] { return v; }, [&](float x) { v = x; }, 1, 1);
        EXPECT_TRUE(t.IsActive());
    }
    EXPECT_FALSE(t.IsActive());
    t.Kill();
}

// --- callbacks

TEST_F(TweenTest, CallbackOrder) {
    float v = 0;
    std::vector<std::string> log;
    Float(v, 1, 2 * kDt)
        .Repeat(2)
        .WhenStarted([&] { log.push_back("start"); })
        .WhenStepped([&] { log.push_back("update"); })
        .WhenLoopDone([&] { log.push_back("step"); })
        .WhenDone([&] { log.push_back("complete"); })
        .WhenKilled([&] { log.push_back("kill"); });
    // Two loops of two frames take four frames; the two extra ones show that nothing is called
    // after the kill.
    Frames(6);
    // In the frame that ends a loop the update callback runs before the loop callback; completion
    // and kill follow only after the last loop.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "update", "step", "update", "update", "step",
                                             "complete", "kill"}));
}

TEST_F(TweenTest, KillingAndCreatingInsideCallbacks) {
    float a = 0, b = 0, c = 0, d = 0;
    int bSets = 0;
    bool bKilled = false;
    Tween tb;
    Tween tc;
    Tween ta = Float(a, 1, 1).WithEase(Ease::Linear).WhenStepped([&] {
        tb.Kill();  // created after `a`, so it would update later in this frame
        // The callback runs every frame, so the check keeps it from creating a second tween.
        if (!tc) tc = Float(c, 1, 1).WithEase(Ease::Linear);
    });
    tb = tm.To([&] { return b; }, [&](float x) { b = x, ++bSets; }, 1, 1).WhenKilled([&] { bKilled = true; });
    Tween td = Float(d, 1, 1);
    // The callback captures the handle by reference, so it is attached once td has been assigned.
    td.WhenStepped([&] { td.Kill(); });  // kills itself from its own callback
    Frames(1);
    // The kill takes effect within the running update: b's setter is never called, though its
    // tween was active when the frame began.
    EXPECT_EQ(bSets, 0);
    EXPECT_TRUE(bKilled);
    EXPECT_FALSE(td.IsActive());
    EXPECT_TRUE(tc.IsActive());
    EXPECT_EQ(c, 0);  // created this frame: first update next frame
    Frames(1);
    // After two frames c has moved for one and a for two.
    EXPECT_NEAR(c, kDt, 1e-6);
    EXPECT_NEAR(a, 2 * kDt, 1e-6);
}

TEST_F(TweenTest, CompletingAndKillingAllFromCallbacks) {
    float a = 0, b = 0, c = 0;
    Float(b, 1, 10).SetId("slow");
    // The start callback completes another tween in the middle of an update, and the completion
    // callback kills all of them, including the tween it belongs to.
    Float(a, 1, 1).WhenStarted([&] { tm.Complete("slow"); }).WhenDone([&] { tm.KillEvery(); });
    Frames(1);
    // The slow tween would need 10 s, so reaching 1 in the first frame can only come from the
    // Complete call.
    EXPECT_EQ(b, 1);
    Tween late = Float(c, 1, 1);
    // Frame 60 finishes a. The late tween has had at most 59 of its 60 frames, so it is killed
    // short of its end.
    Frames(59);
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(late.IsActive());
    EXPECT_LT(c, 1);
    EXPECT_EQ(tm.TotalActive(), 0);
}

TEST_F(TweenTest, UpdateFromInsideACallbackIsRefused) {
    float v = 0;
    int updates = 0;
    Float(v, 1, 1).WhenStepped([&] {
        ++updates;
        // A nested update would call this callback again and recurse without end; the manager
        // refuses it and logs a message.
        tm.Update(kDt, kDt);
    });
    Frames(1);
    EXPECT_EQ(updates, 1);
    EXPECT_NE(Log::Recent().find("inside a tween callback"), std::string::npos);
}

TEST_F(TweenTest, ThrowingSetterIsLoggedAndKillsOnlyItsTween) {
    float v = 0;
    // The id is set because the log line names the tween by it.
    tm.To([] { return 0.0f; }, [](float) { throw std::runtime_error("bad setter"); }, 1, 1).SetId("boom");
    Float(v, 1, 1);
    Frames(2);
    EXPECT_NE(Log::Recent().find("tween boom: bad setter"), std::string::npos);
    EXPECT_FALSE(tm.HasRunningTween("boom"));
    // The tween beside the failing one keeps running.
    EXPECT_GT(v, 0);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenGoesOn) {
    float v = 0;
    bool completed = false;
    // Unlike a throwing setter, a throwing callback does not end its tween: the value still
    // reaches 1 and completion is reported.
    Float(v, 1, 2 * kDt).SetId("cb").WhenStepped([] { throw std::runtime_error("oops"); }).WhenDone([&] {
        completed = true;
    });
    Frames(2);
    EXPECT_NE(Log::Recent().find("tween cb: oops"), std::string::npos);
    EXPECT_TRUE(completed);
    EXPECT_EQ(v, 1);
}

// --- liveness

struct Owner : Tracked {
    float value = 0;
    int sets = 0;
};

TEST_F(TweenTest, LinkedTweenDiesSilentlyWithItsOwner) {
    auto owner = std::make_unique<Owner>();
    Owner* raw = owner.get();
    int callbacks = 0;
    int* sets = &raw->sets;
    int setsSeen = 0;
    Tween t = tm.To([raw] { return raw->value; },
                    [raw](float v) {
                        raw->value = v;
                        ++raw->sets;
                    },
                    1, 1)
                  .BindLifetime(raw)
                  .WhenDone([&] { ++callbacks; })
                  .WhenKilled([&] { ++callbacks; });
    Frames(2);
    // Copied while the owner still exists, because sets points into it and dangles after the reset
    // below.
    setsSeen = *sets;
    EXPECT_EQ(setsSeen, 2);
    owner.reset();  // the setter would now write into freed memory
    Frames(2);
    EXPECT_FALSE(t.IsActive());
    // When the linked owner dies, neither the completion nor the kill callback runs.
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenTest, LinkCheckedBeforeTheStart) {
    auto owner = std::make_unique<Owner>();
    Owner* raw = owner.get();
    bool started = false;
    tm.To([raw] { return raw->value; }, [raw](float v) { raw->value = v; }, 1, 1)
        .SetDelay(0.1f)
        .BindLifetime(raw)
        .WhenStarted([&] { started = true; });
    // Destroyed while the 0.1 s delay is still waiting. The link must be checked before the start,
    // or the getter would read freed memory when the delay ends after about 6 of the 10 frames.
    owner.reset();
    Frames(10);
    EXPECT_FALSE(started);
    EXPECT_EQ(tm.TotalActive(), 0);
}

}  // namespace
}  // namespace engine

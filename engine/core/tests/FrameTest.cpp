/*
 * Pins down the order of work inside one engine frame and the moments at which routines resume.
 * Tests step a manual clock with RunFrames, 1/60 s of real time per frame, and read the outcome
 * from a Trace, a frame number or a tick counter. A routine started on a live object runs to its
 * first wait inside StartRoutine, and the frames that follow resume it. Tests that loop over cases
 * build a fresh engine for each one beside the fixture's, and count on new objects joining the
 * newer engine.
 */
#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Time.h"

#include <memory>

using namespace engine;
using namespace enginetest;

namespace {

class FrameTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the trace outlives the engine
    // whose components and routines refer to it, and host is created only once the engine exists.
    Trace trace;
    Engine eng{Manual()};
    Host* host = SceneObject::Create("host")->Attach<Host>();
};

// This and the next two loop for good, one line per resumption, so a frame's trace shows where
// each kind of wait resumes. They end only when the engine or their owner drops them.
Routine FrameWaiter(Trace& t) {
    for (;;) {
        co_await NextFrame();
        t.Add("routine.NextFrame");
    }
}
Routine EndWaiter(Trace& t) {
    for (;;) {
        co_await FrameEnd();
        t.Add("routine.EndOfFrame");
    }
}
Routine FixedWaiter(Trace& t) {
    for (;;) {
        co_await NextFixedStep();
        t.Add("routine.FixedStep");
    }
}

TEST_F(FrameTest, OneFrameRunsItsPhasesInOrder) {
    auto* obj = SceneObject::Create("rec");
    obj->Attach<Recorder>(trace, "c", true);
    eng.AddSystem(FramePhase::Input, [&] { trace.Add("input"); });
    eng.AddSystem(FramePhase::PhysicsStep, [&] { trace.Add("physics"); });
    eng.AddSystem(FramePhase::AfterUpdate, [&] { trace.Add("lateSystem"); });
    eng.AddSystem(FramePhase::Layout, [&] { trace.Add("layout"); });
    eng.AddSystem(FramePhase::Render, [&] { trace.Add("render"); });
    eng.AddSystem(FramePhase::EndOfFrame, [&] { trace.Add("endSystem"); });
    host->StartRoutine(FrameWaiter(trace));
    host->StartRoutine(EndWaiter(trace));
    host->StartRoutine(FixedWaiter(trace));
    eng.Time().timeScale = 1.2f;  // 1/60 * 1.2 = exactly one fixed step of 0.02 s per frame
    // The first frame takes up one-time lines such as Start. They are cleared, so the comparison
    // sees a steady frame alone.
    eng.RunFrames(1);
    trace.lines.clear();
    eng.RunFrames(1);
    // Within a fixed step, component hooks come first, then routines, then physics. Routines
    // waiting for the next frame resume between Update and AfterUpdate, and those waiting for the
    // frame's end resume after render but before the EndOfFrame systems.
    EXPECT_EQ(
        trace.Joined(),
        "input,c.OnFixedStep,routine.FixedStep,physics,c.Update,routine.NextFrame,c.AfterUpdate,lateSystem,"
        "layout,render,routine.EndOfFrame,endSystem");
}

TEST_F(FrameTest, FixedStepCountFollowsTimeScale) {
    struct Case {
        float scale;
        int frames;
        int steps;
    };
    // 60 frames of 1/60 s: 1 s of scaled time per unit of scale, 50 steps per second.
    const Case cases[] = {{1, 60, 50}, {3, 60, 150}, {0, 60, 0}, {0.5f, 60, 25}, {10, 6, 50}};
    for (const auto& c : cases) {
        // A new engine per case, so that no unspent fraction of a fixed step carries over. At
        // scale 10 a frame covers 1/6 s, more than eight steps, so one frame must be able to run
        // several.
        Engine e(Manual());
        e.Time().timeScale = c.scale;
        auto before = e.Time().fixedStepCount;
        e.RunFrames(c.frames);
        EXPECT_EQ(e.Time().fixedStepCount - before, c.steps) << "scale " << c.scale;
    }
}

Routine Steps(Trace& t) {
    t.Add("step1");
    co_await NextFrame();
    t.Add("step2");
}

// The caller sees the effects of the code before the first wait as soon as StartRoutine returns,
// with no frame run.
TEST_F(FrameTest, FirstStepRunsInsideStart) {
    host->StartRoutine(Steps(trace));
    EXPECT_EQ(trace.Joined(), "step1");
    eng.RunFrames(1);
    EXPECT_EQ(trace.Joined(), "step1,step2");
}

// Writes through a reference when the wait is over, so the caller's variable must live as long as
// the routine does.
Routine WaitThenMark(float seconds, bool realtime, std::int64_t& doneFrame) {
    if (realtime)
        co_await SleepReal(seconds);
    else
        co_await Sleep(seconds);
    doneFrame = Time::frameCount();
}

TEST_F(FrameTest, TimedWaitsFollowScaleAndZeroWaitsOneFrame) {
    struct Case {
        float seconds;
        bool realtime;
        float scale;
        std::int64_t wantFrames;  // frames after the start frame; -1: still waiting after 200
    };
    // Half a second is 30 frames at scale 1 and 15 at scale 2. A real-time wait takes 30 at any
    // scale, even 0, where the scaled wait never ends. A wait of 0 still costs one frame.
    const Case cases[] = {
        {0, false, 1, 1},    {0, true, 1, 1},      {0.5f, false, 1, 30}, {0.5f, false, 2, 15},
        {0.5f, true, 2, 30}, {0.5f, false, 0, -1}, {0.5f, true, 0, 30},  {1.0f / 60, false, 1, 1},
    };
    for (const auto& c : cases) {
        Engine e(Manual());
        e.Time().timeScale = c.scale;
        auto* h = SceneObject::Create("h")->Attach<Host>();
        e.RunFrames(1);
        std::int64_t start = e.Time().frameCount, done = -1;
        h->StartRoutine(WaitThenMark(c.seconds, c.realtime, done));
        // Gives up after 200 frames, far beyond the longest finite wait of 30; done then stays at
        // -1, which is what the frozen case expects.
        for (int i = 0; i < 200 && done < 0; ++i) e.RunFrames(1);
        EXPECT_EQ(done < 0 ? -1 : done - start, c.wantFrames)
            << c.seconds << "s realtime=" << c.realtime << " scale=" << c.scale;
    }
}

// With frames at 0 it never suspends, which the test of a child that ends at once relies on.
Routine Child(Trace& t, int frames) {
    t.Add("child.begin");
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    t.Add("child.end@" + std::to_string(Time::frameCount()));
}
Routine Parent(Trace& t, int frames) {
    t.Add("parent.begin");
    co_await Child(t, frames);
    t.Add("parent.resumed@" + std::to_string(Time::frameCount()));
}

TEST_F(FrameTest, NestedRoutineResumesParentInTheFrameTheChildEnds) {
    auto start = eng.Time().frameCount;
    host->StartRoutine(Parent(trace, 2));
    // One frame more than the child needs, so a parent resumed too late would show up with a
    // higher frame number instead of being absent.
    eng.RunFrames(3);
    auto end = std::to_string(start + 2);
    EXPECT_EQ(trace.Joined(), "parent.begin,child.begin,child.end@" + end + ",parent.resumed@" + end);
}

TEST_F(FrameTest, NestedRoutineThatEndsAtOnceDoesNotCostAFrame) {
    host->StartRoutine(Parent(trace, 0));
    // No frame is run here: parent and child both finish inside StartRoutine, at frame 0.
    EXPECT_EQ(trace.Joined(), "parent.begin,child.begin,child.end@0,parent.resumed@0");
}

Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame();
    }
}

TEST_F(FrameTest, RoutinesDieWithTheirOwner) {
    struct Case {
        const char* how;
    };
    // Each way of ending the owner or the routine gets its own engine, so the scheduler's count
    // below covers this one routine.
    for (const char* how : {"deactivate", "destroy", "stop", "stopAll", "parentDeactivated"}) {
        Engine e(Manual());
        auto* parent = SceneObject::Create("p");
        auto* obj = SceneObject::Create("o", parent);
        auto* h = obj->Attach<Host>();
        int ticks = 0;
        auto handle = h->StartRoutine(Forever(ticks));
        e.RunFrames(2);
        // One tick comes from StartRoutine itself and one from each of the two frames.
        ASSERT_EQ(ticks, 3) << how;
        std::string s = how;
        if (s == "deactivate") obj->SetLive(false);
        if (s == "destroy") SceneObject::Destroy(obj);
        if (s == "stop") h->StopRoutine(handle);
        if (s == "stopAll") h->StopAllRoutines();
        // Only the parent is switched off; the object must count as inactive through it, and its
        // routine must end too.
        if (s == "parentDeactivated") parent->SetLive(false);
        e.RunFrames(3);
        EXPECT_EQ(ticks, 3) << how;
        // Standing still is not enough: the scheduler must have dropped the routine, not merely
        // paused it.
        EXPECT_EQ(e.Routines().Count(), 0u) << how;
        if (s == "deactivate") {
            obj->SetLive(true);  // coming back does not revive the routine
            e.RunFrames(2);
            EXPECT_EQ(ticks, 3);
        }
    }
}

TEST_F(FrameTest, StartingOnInactiveObjectLogsAndRunsNothing) {
    host->GetObject()->SetLive(false);
    // Empties the log first, so that a match below can only come from this call.
    Log::ClearRecent();
    int ticks = 0;
    auto handle = host->StartRoutine(Forever(ticks));
    // The handle converts to false, and not even the first step has run, hence 0 ticks.
    EXPECT_FALSE(handle);
    EXPECT_EQ(ticks, 0);
    EXPECT_NE(Log::Recent().find("StartRoutine on inactive object 'host'"), std::string::npos);
}

Routine DeactivateSelf(SceneObject* obj, Trace& t) {
    t.Add("before");
    co_await NextFrame();
    obj->SetLive(false);
    t.Add("after-deactivate");  // the current step finishes; nothing after the next wait runs
    co_await NextFrame();
    t.Add("never");
}

TEST_F(FrameTest, RoutineStoppingItsOwnObjectFinishesItsStep) {
    host->StartRoutine(DeactivateSelf(host->GetObject(), trace));
    eng.RunFrames(3);
    EXPECT_EQ(trace.Joined(), "before,after-deactivate");
    // The routine was suspended at its second wait when it was dropped; it must not stay in the
    // scheduler.
    EXPECT_EQ(eng.Routines().Count(), 0u);
}

// Throws after a wait, so the exception arises while a frame runs and not inside the caller's
// StartRoutine.
Routine Throws(Trace& t) {
    t.Add("a");
    co_await NextFrame();
    throw std::runtime_error("routine failed");
}

TEST_F(FrameTest, ThrowingRoutineIsLoggedWithItsOrigin) {
    Log::ClearRecent();
    host->StartRoutine(Throws(trace));
    // The exception must not come out of RunFrames. The engine logs it, drops the routine and
    // carries on with the second frame.
    eng.RunFrames(2);
    auto log = Log::Recent();
    EXPECT_NE(log.find("routine failed"), std::string::npos);
    EXPECT_NE(log.find("routine of"), std::string::npos);
    // The line names the owner's type and object, although they are looked up only for the line.
    EXPECT_NE(log.find("routine of " + host->TypeName() + " on 'host'"), std::string::npos) << log;
    EXPECT_NE(host->TypeName().find("Host"), std::string::npos);
    EXPECT_EQ(eng.Routines().Count(), 0u);
}

// The condition captures flag by reference, so the caller's variable must outlive the wait.
Routine Until(bool& flag, Trace& t) {
    co_await ResumeWhen([&] { return flag; });
    t.Add("until@" + std::to_string(Time::frameCount()));
}

TEST_F(FrameTest, ConditionWaitResumesInTheFrameItHolds) {
    bool flag = false;
    host->StartRoutine(Until(flag, trace));
    eng.RunFrames(3);
    EXPECT_TRUE(trace.lines.empty());
    // Set between frames: the very next frame tests the condition and resumes the routine, without
    // a frame of delay.
    flag = true;
    eng.RunFrames(1);
    EXPECT_EQ(trace.Joined(), "until@" + std::to_string(eng.Time().frameCount));
}

TEST_F(FrameTest, ScaledTimeFreezesAtZeroButRealTimeRuns) {
    eng.Time().timeScale = 0;
    eng.RunFrames(60);
    EXPECT_DOUBLE_EQ(eng.Time().time, 0);
    // Sixty steps of 1/60 s add up to 1 only within rounding, hence the tolerance. Scaled time
    // must be exactly 0, since nothing is ever added to it.
    EXPECT_NEAR(eng.Time().realTime, 1.0, 1e-9);
    EXPECT_NEAR(eng.Time().secondsSinceLaunch, 1.0, 1e-9);
    EXPECT_EQ(eng.Time().frameCount, 60);
}

}  // namespace

#include "engine/TweenShortcuts.h"

namespace {

// The tween is created in the routine's first step, so it already exists when StartRoutine
// returns.
engine::Routine MoveAndMark(engine::SceneObject* obj, std::int64_t& doneFrame) {
    co_await engine::UntilTweenDone(engine::TweenLocalMove(obj, engine::Vec3{1, 0, 0}, 0.5f));
    doneFrame = engine::Time::frameCount();
}

TEST_F(FrameTest, RoutineWaitsForATweenUnderTheTimeScale) {
    struct Case {
        float scale;
        std::int64_t wantFrames;  // the tween ends in frame 30 (or 15); the routine sees it the next frame
    };
    for (const Case& c : {Case{1, 31}, Case{2, 16}}) {
        Engine e(Manual());
        e.Time().timeScale = c.scale;
        auto* obj = SceneObject::Create("mover");
        auto* h = obj->Attach<Host>();
        std::int64_t done = -1;
        h->StartRoutine(MoveAndMark(obj, done));
        // Leaves room beyond the slower case's 31 frames. Half a second takes 30 frames at scale 1
        // and 15 at scale 2, plus one for the routine to notice.
        e.RunFrames(40);
        EXPECT_EQ(done, c.wantFrames) << c.scale;
        EXPECT_FLOAT_EQ(obj->LocalPosition().x, 1.0f);
    }
}

}  // namespace

namespace {

// Conditions that own memory are named before the wait (see ResumeWhen); the routine must keep
// exactly one owner of what the condition captured.
engine::Routine UntilShared(std::shared_ptr<int> p, int& seen) {
    // The capture is a copy and adds an owner for as long as the routine's frame holds the lambda.
    // That frame also holds p itself, and both must go when the routine ends.
    auto ready = [p] { return *p >= 3; };
    co_await engine::ResumeWhen(ready);
    auto stillRunning = [p] { return *p < 5; };
    co_await engine::HoldWhile(stillRunning);
    seen = *p;
}

TEST_F(FrameTest, NamedConditionsKeepTheirCapturesAlive) {
    auto p = std::make_shared<int>(0);
    int seen = -1;
    host->StartRoutine(UntilShared(p, seen));
    for (int i = 0; i < 8; ++i) {
        // Raised before each frame: at 3 the first wait ends and the second begins, at 5 the
        // second ends and seen becomes 5. The last three rounds change only *p.
        ++*p;
        eng.RunFrames(1);
    }
    EXPECT_EQ(seen, 5);
    // Only the test's own pointer is left; a higher count would mean that a finished routine still
    // holds a capture.
    EXPECT_EQ(p.use_count(), 1);
}

}  // namespace

namespace {

// Counts its Update calls; the other per-frame hooks are left to the base class.
class UpdateCounter : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

// Turned off and on again, moved between objects' activity, a component is still updated once
// a frame; one that skips the per-frame hooks leaves the lists without upsetting its neighbours.
TEST_F(FrameTest, PerFrameHooksRunOncePerFrameWhateverTheToggling) {
    // Host overrides none of the per-frame hooks, so this is the component that leaves the lists
    // while the others stay.
    auto* plain = SceneObject::Create("plain")->Attach<Host>();
    auto* obj = SceneObject::Create("counted");
    auto* counter = obj->Attach<UpdateCounter>();
    auto* rec = SceneObject::Create("rec")->Attach<Recorder>(trace, "r", true);
    eng.RunFrames(2);
    EXPECT_EQ(counter->updates, 2);
    // Off and on within a frame: one entry in each list, not two.
    counter->SetEnabled(false);
    counter->SetEnabled(true);
    // The same within one frame through the object's activity, which must not add a second entry
    // either: the count goes up by 1, not 2.
    obj->SetLive(false);
    obj->SetLive(true);
    eng.RunFrames(1);
    EXPECT_EQ(counter->updates, 3);
    eng.RunFrames(1);
    EXPECT_EQ(counter->updates, 4);
    // Off for a frame: no update in it.
    counter->SetEnabled(false);
    eng.RunFrames(1);
    EXPECT_EQ(counter->updates, 4);
    counter->SetEnabled(true);
    eng.RunFrames(1);
    EXPECT_EQ(counter->updates, 5);
    // The neighbours still get every hook after the plain one left the lists.
    trace.lines.clear();
    plain->SetEnabled(false);
    plain->SetEnabled(true);
    eng.RunFrames(1);
    EXPECT_NE(trace.Joined().find("r.Update"), std::string::npos);
    EXPECT_NE(trace.Joined().find("r.AfterUpdate"), std::string::npos);
    EXPECT_EQ(counter->updates, 6);
    // Removing a component that does use the hooks must not make its neighbour miss or repeat an
    // update.
    SceneObject::Destroy(rec->GetObject());
    eng.RunFrames(1);
    EXPECT_EQ(counter->updates, 7);
}

}  // namespace

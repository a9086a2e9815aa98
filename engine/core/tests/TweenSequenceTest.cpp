// Sequences on a manual 1/60 s frame: placement, callback timing, loops, control of nested tweens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Tween.h"

namespace engine {
namespace {

constexpr float kDt = 1.0f / 60;

// Sequences run on a manager that is advanced by hand, so event times are exact frame numbers: a
// time t in seconds falls on frame 60 * t. The log is cleared first because some tests search it
// for refusals.
class TweenSequenceTest : public ::testing::Test {
protected:
    void SetUp() override { Log::ClearRecent(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the update, so callbacks from the first Update are recorded as frame
            // 1.
            ++frame;
            tm.Update(kDt, kDt);
        }
    }
    // The getter and setter hold a reference, so the variable must outlive the last update that
    // drives the tween. Linear easing lets expected values be worked out by hand; a later WithEase
    // replaces it.
    Tween Float(float& v, float to, float duration) {
        return tm.To([&v] { return v; }, [&v](float x) { v = x; }, to, duration).WithEase(Ease::Linear);
    }
    std::function<void()> Mark(std::string name) {
        // The name is copied, while the frame is read when the callback fires, not when it is
        // made.
        return [this, name] { events.emplace_back(name, frame); };
    }

    TweenManager tm;
    int frame = 0;
    std::vector<std::pair<std::string, int>> events;
};

using Events = std::vector<std::pair<std::string, int>>;

TEST_F(TweenSequenceTest, AppendedTweensStartFromWhereThePreviousEnded) {
    // The popup pop: grow past the size, settle under it, then come to rest.
    float scale = 0.5f;
    TweenSequence s = tm.Sequence();
    s.Append(Float(scale, 1.02f, 0.12f).WithEase(Ease::OutQuart).WhenStarted(Mark("shown")))
        .Append(Float(scale, 0.99f, 0.08f).WithEase(Ease::OutQuart))
        .Append(tm.To([&] { return scale; }, [&](float x) { scale = x; }, 1.0f, 0.05f))
        .AddCall(Mark("done"))
        .WhenDone(Mark("complete"));
    // The three appended steps add up: 0.12 + 0.08 + 0.05. The callback adds no length.
    EXPECT_NEAR(s.Duration(), 0.25f, 1e-6);
    Frames(8);  // 0.133 s: the second step is 1/6 of its way from 1.02
    EXPECT_NEAR(scale, 1.02f + (0.99f - 1.02f) * EvaluateEase(Ease::OutQuart, (8 * kDt - 0.12f) / 0.08f),
                1e-4);
    // Now at 14 frames, or 0.233 s, which is still short of the end, so "shown" is the only event
    // so far.
    Frames(6);
    EXPECT_TRUE(events.size() == 1u);
    Frames(1);  // 0.25 s
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(events, (Events{{"shown", 1}, {"done", 15}, {"complete", 15}}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, FinishedOrUnreachedEntriesLeaveTheirValueAlone) {
    float a = 0, b = 0;
    TweenSequence s = tm.Sequence();
    // The first tween covers 0 to 0.25 s, the gap lasts until 0.75 s and the second tween ends at
    // 1 s. The checks fall at 0.33 s, 0.5 s and 1 s.
    s.Append(Float(a, 1, 0.25f)).AddGap(0.5f).Append(Float(b, 1, 0.25f));
    Frames(20);
    EXPECT_EQ(a, 1);
    a = 7;   // the game takes over the value after the entry is done
    b = -3;  // and sets one whose entry has not begun
    Frames(10);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -3);
    Frames(30);  // the second entry starts from whatever the value is then
    EXPECT_EQ(b, 1);
}

TEST_F(TweenSequenceTest, PlacementAndCallbackFrames) {
    float a = 0, b = 0, c = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(a, 1, 0.5f).WhenStarted(Mark("a start")).WhenDone(Mark("a end")))    // [0, 0.5]
        .Join(Float(b, 1, 0.25f).WhenStarted(Mark("b start")).WhenDone(Mark("b end")))  // [0, 0.25]
        .AddGap(0.25f)                                                                  // length 0.75
        .AddCall(Mark("end callback"))                                                  // 0.75
        .Insert(0.1f, Float(c, 1, 0.1f).WhenStarted(Mark("c start")).WhenDone(Mark("c end")))
        .CallAt(0.3f, Mark("0.3 callback"))
        .PrefixGap(0.5f)  // everything 0.5 s later
        .WhenStarted(Mark("seq start"))
        .WhenDone(Mark("seq end"));
    // The insert ends at 0.2 s, inside the existing 0.75 s, so it adds nothing; only the leading
    // gap of 0.5 s lengthens the sequence.
    EXPECT_NEAR(s.Duration(), 1.25f, 1e-6);
    Frames(100);
    // Frames follow from the shifted times: the insert at 0.1 starts at 0.6 s, which is frame 36,
    // and the callback at 0.3 fires at 0.8 s, frame 48. At frame 75 the entry callback comes
    // before the sequence's own end.
    EXPECT_EQ(events, (Events{{"seq start", 1},
                              {"a start", 30},
                              {"b start", 30},
                              {"c start", 36},
                              {"c end", 42},
                              {"b end", 45},
                              {"0.3 callback", 48},
                              {"a end", 60},
                              {"end callback", 75},
                              {"seq end", 75}}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);
}

TEST_F(TweenSequenceTest, PrependPutsATweenFirst) {
    float a = 0, b = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(a, 1, 0.5f).WhenStarted(Mark("a")));
    // Moves the tween already in place back by 0.25 s, so it starts on frame 15 and is halfway at
    // 0.5 s.
    s.Prepend(Float(b, 1, 0.25f).WhenStarted(Mark("b")));
    Frames(30);
    EXPECT_EQ(events, (Events{{"b", 1}, {"a", 15}}));
    EXPECT_NEAR(a, (30 * kDt - 0.25f) / 0.5f, 1e-3);
}

TEST_F(TweenSequenceTest, RestartLoopsRewindAndFireCallbacksEveryLoop) {
    float a = 0;
    int atZero = 0, atEnd = 0, steps = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(a, 1, 0.5f))
        .CallAt(0, [&] { ++atZero; })
        .AddCall([&] { ++atEnd; })
        .Repeat(3)
        .WhenLoopDone([&] { ++steps; });
    // 0.6 s in all: one full loop of 0.5 s, then 0.1 / 0.5 = 0.2 of the second. The callback at
    // zero has fired for both loops, the one at the end for the first only.
    Frames(36);  // 0.1 s into the second loop
    EXPECT_NEAR(a, 0.2f, 1e-3);
    EXPECT_EQ(atZero, 2);
    EXPECT_EQ(atEnd, 1);
    Frames(60);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(atZero, 3);
    EXPECT_EQ(atEnd, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, EndlessYoyoRunsJoinedTweensBackAndForth) {
    // The danger blink: everything fades in together, then out, forever.
    float bg = 0, mark = 0;
    int atZero = 0, atEnd = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(bg, 1, 0.5f))
        .Join(Float(mark, 1, 0.5f))
        .CallAt(0, [&] { ++atZero; })
        .AddCall([&] { ++atEnd; })
        .Repeat(-1, LoopType::PingPong)
        .SetId("warning");
    // 0.75 s is halfway through the second pass, which runs backwards from 1 to 0.
    Frames(45);
    EXPECT_NEAR(bg, 0.5f, 1e-3);
    EXPECT_NEAR(mark, 0.5f, 1e-3);
    Frames(15);
    EXPECT_NEAR(bg, 0, 1e-3);
    Frames(30);
    EXPECT_NEAR(mark, 1, 1e-3);
    Frames(30);  // 2 s: four passes, each boundary fired once
    // The start is touched at 0, 1 and 2 s, the far end at 0.5 and 1.5 s. A turn must not fire the
    // same callback once for each of the two passes that meet there.
    EXPECT_EQ(atZero, 3);
    EXPECT_EQ(atEnd, 2);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(tm.Kill("warning"), 1);
}

// With no length at all, the sequence still waits for an update before it calls anything, and then
// finishes in that same update.
TEST_F(TweenSequenceTest, CallbackOnlySequenceRunsOnTheFirstUpdate) {
    int calls = 0;
    TweenSequence s = tm.Sequence().SetId(this);
    s.AddCall([&] { ++calls; }).WhenDone(Mark("complete"));
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events, (Events{{"complete", 1}}));
    EXPECT_FALSE(tm.HasRunningTween(this));
}

TEST_F(TweenSequenceTest, EndlessEmptySequenceUpdatesEveryFrame) {
    float angle = 0;
    TweenSequence s = tm.Sequence();
    // A loop without length can never use up the frame's time, so it must step once per update.
    // Ten updates of -3 give -30.
    s.Repeat(-1).WhenStepped([&] { angle -= 150 * 0.02f; });
    Frames(10);
    EXPECT_NEAR(angle, -30, 1e-4);
    EXPECT_TRUE(s.IsActive());
}

TEST_F(TweenSequenceTest, NestedTweensBelongToTheirSequence) {
    float a = 0;
    int childKills = 0;
    TweenSequence s = tm.Sequence();
    Tween child = Float(a, 1, 1).SetId("child").WhenKilled([&] { ++childKills; });
    s.Append(child);
    EXPECT_EQ(tm.TotalActive(), 1);  // only the sequence is independent
    // The id lookup passes over nested tweens, so none is counted and the child lives on until its
    // sequence is killed.
    EXPECT_EQ(tm.Kill("child"), 0);
    child.Pause();  // refused: the sequence drives it
    Frames(30);
    EXPECT_NEAR(a, 0.5f, 1e-3);
    s.Pause();
    Frames(30);
    EXPECT_NEAR(a, 0.5f, 1e-3);
    s.Kill();
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(childKills, 1);
    EXPECT_NE(Log::Recent().find("inside a sequence"), std::string::npos);
}

TEST_F(TweenSequenceTest, CompleteJumpsToTheEndWithoutEntryCallbacks) {
    float a = 0, b = 0;
    int entryCallbacks = 0, completes = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(a, 1, 0.2f))
        .AddCall([&] { ++entryCallbacks; })
        .Append(Float(b, 0.8f, 0.2f))
        .Repeat(2, LoopType::PingPong)
        .SetId("fastforward")
        .WhenDone([&] { ++completes; });
    Frames(5);
    EXPECT_EQ(tm.Complete("fastforward"), 1);
    // Both values must be back at 0, although the jump is made from 0.083 s, before the second
    // tween has begun. Its target of 0.8 would show if the jump stopped after one pass.
    EXPECT_EQ(a, 0);  // two yoyo passes end at the start
    EXPECT_EQ(b, 0);
    EXPECT_EQ(entryCallbacks, 0);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, KillingTheSequenceFromItsOwnCallbackStopsIt) {
    float a = 0;
    bool started = false;
    TweenSequence s = tm.Sequence();
    // The callback and the next tween share the time 0.1 s. Once the callback kills the sequence,
    // the rest of that same update must not start the tween.
    s.AddGap(0.1f).AddCall([&] { s.Kill(); }).Append(Float(a, 1, 1).WhenStarted([&] { started = true; }));
    Frames(30);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(started);
    EXPECT_EQ(a, 0);
}

TEST_F(TweenSequenceTest, DelayAndLateEntries) {
    float a = 0, b = 0;
    TweenSequence s = tm.Sequence();
    s.Append(Float(a, 1, 0.5f).WhenStarted(Mark("a"))).SetDelay(0.5f);
    // The delay ends on frame 30, so at frame 31 the sequence counts as started and is closed to
    // new entries. Its duration stays 0.5 s, without the delay.
    Frames(31);
    s.Append(Float(b, 1, 0.5f));  // too late: the sequence has started; the tween runs on its own
    EXPECT_NEAR(s.Duration(), 0.5f, 1e-6);
    Frames(40);
    EXPECT_EQ(events, (Events{{"a", 30}}));
    EXPECT_NEAR(a, 1, 1e-3);
    EXPECT_EQ(b, 1);
    EXPECT_NE(Log::Recent().find("only before it starts"), std::string::npos);
}

TEST_F(TweenSequenceTest, ATweenJoinsOneSequenceOnly) {
    float a = 0;
    Tween t = Float(a, 1, 1);
    TweenSequence first = tm.Sequence();
    TweenSequence second = tm.Sequence();
    first.Append(t);
    // The tween already belongs to the first sequence, so this is ignored and the second stays
    // empty. A sequence added to itself is ignored as well, which keeps the first at 1 s.
    second.Append(t);
    first.Append(first);
    EXPECT_NEAR(first.Duration(), 1, 1e-6);
    EXPECT_NEAR(second.Duration(), 0, 1e-6);
}

TEST_F(TweenSequenceTest, NestedSequence) {
    float a = 0, b = 0;
    TweenSequence inner = tm.Sequence();
    inner.Append(Float(a, 1, 0.25f)).AddCall(Mark("inner"));
    TweenSequence outer = tm.Sequence();
    // One loop lasts 0.75 s: the gap, the inner sequence until 0.5 s, then the last tween. The
    // inner callback therefore fires at 0.5 s and 1.25 s, frames 30 and 75.
    outer.AddGap(0.25f).Append(inner).Append(Float(b, 1, 0.25f)).Repeat(2);
    Frames(30);
    EXPECT_EQ(a, 1);
    EXPECT_NEAR(b, 0, 1e-5);  // just started
    Frames(15);               // second loop: the inner sequence is back at its start
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    Frames(60);
    EXPECT_EQ(events, (Events{{"inner", 30}, {"inner", 75}}));
    EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace engine

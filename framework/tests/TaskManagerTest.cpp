/*
 * Tests how TaskManager and its TaskRunner bring work onto the main thread and spread it over
 * frames. Delayed calls, routines and actions posted from any thread all go through one runner
 * object, which does its work as the engine runs frames or physics steps. The main thread has to
 * create the runner before workers post, because a worker cannot create it and its post is
 * dropped. The tests queue work, advance the engine by a known number of frames and then check
 * what ran, in which order and on which thread.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "FrameworkFixture.h"
#include "Quorvane/TaskManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

using namespace Quorvane;

namespace {
class TaskManagerTest : public fwtest::FrameworkTest {};

TEST_F(TaskManagerTest, DoNextFrameWaitsTheGivenFrames) {
    struct Case {
        int frames;
        int runsAfterCall, runsAfter1, runsAfter2;
    };
    // Zero and negative counts run the action inside the call itself. A count of 2 gives 0 after
    // the call, 0 after one frame and 1 after the second.
    for (Case c : {Case{0, 1, 1, 1}, Case{-3, 1, 1, 1}, Case{1, 0, 1, 1}, Case{2, 0, 0, 1}}) {
        int runs = 0;
        TaskManager::DoNextFrame([&] { ++runs; }, c.frames);
        EXPECT_EQ(runs, c.runsAfterCall) << c.frames;
        eng->RunFrames(1);
        EXPECT_EQ(runs, c.runsAfter1) << c.frames;
        eng->RunFrames(1);
        EXPECT_EQ(runs, c.runsAfter2) << c.frames;
        eng->RunFrames(3);
        EXPECT_EQ(runs, 1) << "exactly once, " << c.frames;
    }
}

TEST_F(TaskManagerTest, DoSecondsAfterFollowsScaledTimeAndNeverRunsInTheCall) {
    int runs = 0;
    // A delay of 0 still waits for the next frame, unlike DoNextFrame with 0.
    TaskManager::DoSecondsAfter([&] { ++runs; }, 0);
    EXPECT_EQ(runs, 0);
    eng->RunFrames(1);
    EXPECT_EQ(runs, 1);

    TaskManager::DoSecondsAfter([&] { ++runs; }, 0.5f);
    engine::Time::setTimeScale(0);
    eng->RunFrames(120);
    EXPECT_EQ(runs, 1) << "time scale 0 holds the wait";
    engine::Time::setTimeScale(1);
    // Half a second is 30 frames of 1/60 s. After 29 frames about 0.483 s have passed and the
    // action must wait; two more bring it to about 0.517 s, which leaves a frame of slack for
    // rounding.
    eng->RunFrames(29);
    EXPECT_EQ(runs, 1);
    eng->RunFrames(2);
    EXPECT_EQ(runs, 2);
}

TEST_F(TaskManagerTest, RunnerIsOnePersistentObject) {
    TaskRunner* r = TaskRunner::Instance();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(TaskRunner::Instance(), r);
    auto* obj = engine::SceneObject::FindByName("TaskRunner");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetScene(), &eng->Scenes().Persistent());
}

TEST_F(TaskManagerTest, DisabledRunnerStartsNothingAndQueueWaits) {
    TaskRunner* r = TaskRunner::Instance();
    r->Component()->SetEnabled(false);
    bool ran = false;
    // Creating the routine does not run its body, so ran can only become true if the runner really
    // starts it.
    auto routine = [&]() -> engine::Routine {
        ran = true;
        co_return;
    };
    EXPECT_FALSE(TaskManager::StartRoutine(routine()));
    // A count of 0 would normally run at once, but a disabled runner starts nothing here either.
    TaskManager::DoNextFrame([&] { ran = true; }, 0);
    int queued = 0;
    TaskManager::ExecuteOnMainThread([&] { ++queued; });
    eng->RunFrames(3);
    EXPECT_FALSE(ran);
    EXPECT_EQ(queued, 0);
    // Queued actions are kept while the runner is disabled and run on the first frame after it is
    // enabled.
    r->Component()->SetEnabled(true);
    eng->RunFrames(1);
    EXPECT_EQ(queued, 1);
}

TEST_F(TaskManagerTest, QueueDrainsActionsQueuedDuringTheDrain) {
    TaskRunner::Instance();
    std::vector<std::string> order;
    // Actions queued during the drain go to the back of the same queue and still run in that
    // frame. "c" is queued while "a" runs, so it follows "b" and "e"; "d" is queued by "c" and
    // comes last.
    TaskManager::ExecuteOnMainThread([&] {
        order.push_back("a");
        TaskManager::ExecuteOnMainThread([&] {
            order.push_back("c");
            TaskManager::ExecuteOnMainThread([&] { order.push_back("d"); });
        });
    });
    TaskManager::ExecuteOnMainThread([&] { order.push_back("b"); });
    // An empty action is logged and skipped, and it does not stop "e" behind it.
    TaskManager::ExecuteOnMainThread(nullptr);
    TaskManager::ExecuteOnMainThread([&] { order.push_back("e"); });
    eng->RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "e", "c", "d"}));
    EXPECT_TRUE(LogHas("the queued action is empty"));
}

TEST_F(TaskManagerTest, ThrowingActionLeavesTheRestForTheNextFrame) {
    TaskRunner::Instance();
    std::vector<int> ran;
    TaskManager::ExecuteOnMainThread([&] { ran.push_back(1); });
    TaskManager::ExecuteOnMainThread([] { throw std::runtime_error("boom"); });
    TaskManager::ExecuteOnMainThread([&] { ran.push_back(3); });
    eng->RunFrames(1);
    // The exception ends the drain for this frame but does not escape RunFrames. The throwing
    // action has already left the queue, so the next frame goes on with 3 and does not throw
    // again.
    EXPECT_EQ(ran, std::vector<int>{1});
    eng->RunFrames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(TaskManagerTest, WorkerThreadsKeepTheirOrderAndEachActionRunsOnce) {
    // Made here on the main thread before any worker starts; otherwise the early posts would be
    // dropped.
    TaskRunner::Instance();
    constexpr int kThreads = 6, kPerThread = 500;
    // Neither seen nor allOnMain has a lock, because the actions that touch them run on the main
    // thread. Only posted is changed by the workers, so only it is atomic.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> posted{0};
    const auto mainId = std::this_thread::get_id();
    bool allOnMain = true;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the action may run after the loop has moved on or the
                // worker has ended.
                TaskManager::ExecuteOnMainThread([&, t, i] {
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                    seen[t].push_back(i);
                });
                // Counted after the post, so once the total reaches 6 * 500 = 3000 every action is
                // already in the queue.
                ++posted;
            }
        });
    // Frames run while the workers post.
    while (posted.load() < kThreads * kPerThread) eng->RunFrames(1);
    for (auto& w : workers) w.join();
    // The last actions may have been posted after the final drain in the loop, so one more frame
    // empties the queue.
    eng->RunFrames(1);
    EXPECT_TRUE(allOnMain);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread)) << t;
        // Order is promised within one worker only; how the workers mix with each other is not
        // checked.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

// A worker that reaches the runner before the main thread does must not become "the main thread":
// it gets no runner (its post is dropped with an assertion), and once the main thread has made the
// runner, posts from the main thread and from workers all run on the main thread.
TEST_F(TaskManagerTest, WorkerCallingFirstDoesNotTakeTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    // A non-null marker that is never dereferenced. Finding nullptr later proves that the worker
    // got that answer; workerWasMain starts as true for the same reason.
    TaskRunner* seenByWorker = reinterpret_cast<TaskRunner*>(1);
    bool workerWasMain = true;
    int early = 0;
    std::thread first([&] {
        workerWasMain = TaskRunner::IsMainThread();
        seenByWorker = TaskRunner::Instance();
        TaskManager::ExecuteOnMainThread([&] { ++early; });
    });
    first.join();
    EXPECT_FALSE(workerWasMain);
    EXPECT_EQ(seenByWorker, nullptr) << "a worker never makes the runner";
    EXPECT_EQ(engine::SceneObject::FindByName("TaskRunner", true), nullptr);
    EXPECT_TRUE(LogHas("[ASSERT]_")) << "the dropped post is an assertion line";

    EXPECT_TRUE(TaskRunner::IsMainThread());
    std::vector<std::thread::id> ranOn;
    // This post comes from the main thread and so creates the runner, which lets the worker's post
    // below be accepted.
    TaskManager::ExecuteOnMainThread([&] { ranOn.push_back(std::this_thread::get_id()); });
    std::thread later(
        [&] { TaskManager::ExecuteOnMainThread([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    later.join();
    eng->RunFrames(1);
    // The early post was dropped for good, not held back until a runner existed.
    EXPECT_EQ(early, 0);
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{mainId, mainId}));
}

// A runner of an engine that is gone takes no more posts from workers (nobody would drain them).
TEST_F(TaskManagerTest, PostsToARunnerOfAnEngineThatIsGoneAreDropped) {
    TaskRunner::Instance();
    // The old engine is destroyed before the new one is built; a plain assignment would construct
    // the new one while the old still lived.
    eng.reset();
    eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
    // Clears earlier lines, so the assertion found below must come from the worker's post.
    engine::Log::ClearRecent();
    std::thread worker([] { TaskManager::ExecuteOnMainThread([] {}); });
    worker.join();
    EXPECT_TRUE(LogHas("[ASSERT]_"));
    int runs = 0;
    TaskManager::ExecuteOnMainThread([&] { ++runs; });  // the main thread makes the new engine's runner
    eng->RunFrames(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(TaskManagerTest, ManagedRoutinesStepPerPhysicsStepAndPause) {
    TaskRunner* r = TaskRunner::Instance();
    int steps = 0;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must outlive the routine. The same holds for the other routine lambdas here.
    auto counting = [&]() -> Tasks::Enumerator {
        for (int i = 0; i < 100; ++i) {
            ++steps;
            co_yield Tasks::NextStep;
        }
    };
    r->RunManaged(counting());
    // Read after RunManaged: the match with steps below also shows that starting a routine does
    // not run its first step.
    const auto fixedBefore = eng->Time().fixedStepCount;
    eng->RunFrames(30);
    const auto fixedSteps = eng->Time().fixedStepCount - fixedBefore;
    EXPECT_EQ(steps, fixedSteps);
    r->PauseManaged();
    eng->RunFrames(30);
    EXPECT_EQ(steps, fixedSteps);
    r->ResumeManaged();
    eng->RunFrames(120);
    // The 100th yield still leaves the routine alive. One further step runs it off the end of the
    // loop, and only then does ManagedCount fall to 0.
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(r->Component()->ManagedCount(), 0u);
}

TEST_F(TaskManagerTest, ManagedRoutinesStartedDuringAStepRunFromTheNextStepOn) {
    // A step that starts many more routines grows the list far past its storage while it is
    // being stepped; each started routine notes the physics step of its first step.
    TaskRunner* r = TaskRunner::Instance();
    constexpr int kChildren = 64;
    std::vector<int> childSteps(kChildren, 0);
    // -1 means the child never ran. Both vectors have their full size from the start, so the
    // children only write to their own slot.
    std::vector<std::int64_t> firstStep(kChildren, -1);
    int parentSteps = 0;
    std::int64_t startedInStep = -1;
    auto child = [&](int i) -> Tasks::Enumerator {
        const auto k = static_cast<std::size_t>(i);
        firstStep[k] = eng->Time().fixedStepCount;
        for (int n = 0; n < 3; ++n) {
            ++childSteps[k];
            co_yield Tasks::NextStep;
        }
    };
    auto parent = [&]() -> Tasks::Enumerator {
        ++parentSteps;
        startedInStep = eng->Time().fixedStepCount;
        // The index is a parameter, so each coroutine keeps its own copy after the loop has moved
        // on.
        for (int i = 0; i < kChildren; ++i) r->RunManaged(child(i));
        co_yield Tasks::NextStep;
        ++parentSteps;
    };
    r->RunManaged(parent());
    eng->RunFrames(30);
    ASSERT_GE(startedInStep, 0);
    EXPECT_EQ(parentSteps, 2);
    for (int i = 0; i < kChildren; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(childSteps[k], 3) << i;
        EXPECT_EQ(firstStep[k], startedInStep + 1) << i;  // the next physics step, not this one
    }
    EXPECT_EQ(r->Component()->ManagedCount(), 0u);
}

TEST_F(TaskManagerTest, RunSyncIgnoresWaitsAndStopEndsStartedRoutines) {
    TaskRunner* r = TaskRunner::Instance();
    int steps = 0;
    auto inner = [&]() -> Tasks::Enumerator {
        ++steps;
        co_yield Tasks::NextStep;
        ++steps;
    };
    auto outer = [&]() -> Tasks::Enumerator {
        // Yielding another enumerator runs it to its end before outer continues. RunSync does this
        // without any frame: two steps in inner and one in outer make 3.
        co_yield inner();
        ++steps;
    };
    r->RunSync(outer());
    EXPECT_EQ(steps, 3);

    int frames = 0;
    // Has no way out of its own, so a count that stands still can only come from Stop.
    auto forever = [&]() -> engine::Routine {
        for (;;) {
            ++frames;
            co_await engine::NextFrame();
        }
    };
    EXPECT_TRUE(TaskManager::StartRoutine(forever()));
    eng->RunFrames(3);
    r->Stop();
    const int at = frames;
    eng->RunFrames(3);
    EXPECT_EQ(frames, at);
}

TEST_F(TaskManagerTest, DestroyForgetsTheRunner) {
    TaskRunner::Instance();
    TaskRunner::Destroy();
    EXPECT_FALSE(TaskRunner::Exists());
    EXPECT_EQ(engine::SceneObject::FindByName("TaskRunner", true), nullptr);
    int runs = 0;
    // Destroy does not bar a new runner, in contrast to the Zozid singleton.
    TaskManager::DoNextFrame([&] { ++runs; }, 1);  // makes a new one
    eng->RunFrames(1);
    EXPECT_EQ(runs, 1);
}

}  // namespace

/*
 * Drives the task lists one MoveNext at a time and checks which advance runs which step. Small
 * coroutines append labels to a trace, and AdvanceAll puts a "#n" mark in front of each advance,
 * so the trace shows where a step ran. A routine's body starts with the first advance, not when it
 * is added, so whatever it refers to must outlive the run. Starts, endings and refused arguments
 * are checked through the log.
 */
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "Quorvane/Tasks.h"

using namespace Quorvane::Tasks;

namespace {

using Trace = std::vector<std::string>;

// name is passed by value so that the coroutine frame owns a copy; a reference to the temporary
// made from "A" would dangle by the first advance. n steps take n + 1 advances, the last of which
// only leaves the loop.
Enumerator Steps(Trace& trace, std::string name, int n) {
    for (int i = 1; i <= n; ++i) {
        trace.push_back(name + std::to_string(i));
        co_yield NextStep;
    }
}

// Advances until the enumerator ends; returns the number of advances (the last one included).
int AdvanceAll(Enumerator& e, Trace& trace, int limit = 100) {
    int n = 0;
    // The limit keeps a routine without an end from hanging the test; the result is then limit
    // itself.
    while (n < limit) {
        ++n;
        trace.push_back("#" + std::to_string(n));
        if (!e.MoveNext()) break;
    }
    return n;
}

class TasksTest : public fwtest::FrameworkTest {};

TEST_F(TasksTest, SerialAdvanceCounts) {
    Trace trace;
    auto list = std::make_shared<SerialTasks>();
    list->Add(Steps(trace, "A", 3));
    list->Add(Steps(trace, "B", 1));
    bool done = false;
    list->AddOnComplete([&] { done = true; });
    Enumerator run = list->GetEnumerator();
    // Seven advances in all: three steps of A and one that ends it, one step of B and one that
    // ends it, then one that ends the list and calls the callback.
    for (int i = 1; i <= 6; ++i) ASSERT_TRUE(run.MoveNext()) << i;
    EXPECT_TRUE(list->isRunning());
    EXPECT_FALSE(done);
    EXPECT_FALSE(run.MoveNext()) << "the seventh ends the list";
    EXPECT_TRUE(done);
    EXPECT_FALSE(list->isRunning());
    EXPECT_EQ(trace, (Trace{"A1", "A2", "A3", "B1"}));
    EXPECT_EQ(list->registeredTasks(), 0u) << "the run consumes the list";
    EXPECT_TRUE(LogHas("Serialized Tasks Started, number of tasks: 2"));
    EXPECT_TRUE(LogHas("All Serialized Tasks Ended"));
}

TEST_F(TasksTest, SerialStepsInTheRightAdvances) {
    Trace trace;
    auto list = std::make_shared<SerialTasks>();
    list->Add(Steps(trace, "A", 3));
    list->Add(Steps(trace, "B", 1));
    Enumerator run = list->GetEnumerator();
    AdvanceAll(run, trace);
    EXPECT_EQ(trace, (Trace{"#1", "A1", "#2", "A2", "#3", "A3", "#4", "#5", "B1", "#6", "#7"}));
}

TEST_F(TasksTest, ParallelRotatesOneStepPerAdvance) {
    Trace trace;
    auto list = std::make_shared<ParallelTasks>();
    list->Add(Steps(trace, "A", 2));
    list->Add(Steps(trace, "B", 2));
    int completions = 0;
    list->AddOnComplete([&] { ++completions; });
    Enumerator run = list->GetEnumerator();
    // The lists take turns A, B, A, B; #5 and #6 find A and B finished, and #7 ends the list.
    EXPECT_EQ(AdvanceAll(run, trace), 7);
    EXPECT_EQ(trace, (Trace{"#1", "A1", "#2", "B1", "#3", "A2", "#4", "B2", "#5", "#6", "#7"}));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(LogHas("Parallel Tasks Started, number of tasks: 2"));
}

TEST_F(TasksTest, NestedRoutineRunsToItsEndBeforeItsParent) {
    Trace trace;
    // A coroutine lambda keeps its captures in the closure object, not in the frame, so parent
    // must stay alive until the run ends.
    auto parent = [&]() -> Enumerator {
        trace.push_back("P1");
        co_yield Steps(trace, "C", 2);
        trace.push_back("P2");
    };
    SingleTask task(parent());
    Enumerator run = task.GetEnumerator();
    while (run.MoveNext()) {
    }
    EXPECT_EQ(trace, (Trace{"P1", "C1", "C2", "P2"}));
}

TEST_F(TasksTest, ListsNestAndTasksRunThrough) {
    Trace trace;
    auto inner = std::make_shared<SerialTasks>();
    inner->Add(Steps(trace, "I", 1));
    auto outer = std::make_shared<SerialTasks>();
    outer->Add(std::make_shared<FuncTask>([&] { trace.push_back("F"); }));
    // The cast selects the Add overload for routine sources.
    outer->Add(std::static_pointer_cast<IRoutineSource>(inner));
    Enumerator run = outer->GetEnumerator();
    while (run.MoveNext()) {
    }
    EXPECT_EQ(trace, (Trace{"F", "I1"}));
}

TEST_F(TasksTest, EmptyListIsReportedButAddedAndCompletesAtOnce) {
    auto empty = std::make_shared<SerialTasks>();
    auto outer = std::make_shared<ParallelTasks>();
    outer->Add(std::static_pointer_cast<IRoutineSource>(empty));
    EXPECT_TRUE(LogHas("Avoid to Register zero size tasks"));
    EXPECT_EQ(outer->registeredTasks(), 1u);

    auto alone = std::make_shared<SerialTasks>();
    bool done = false;
    alone->AddOnComplete([&] { done = true; });
    Enumerator run = alone->GetEnumerator();
    EXPECT_FALSE(run.MoveNext());
    EXPECT_TRUE(done);
    EXPECT_TRUE(LogHas("Serialized Tasks Started, number of tasks: 0"));
}

struct Pending : IPendingRequest {
    bool done = false;
    bool IsDone() const override { return done; }
};

TEST_F(TasksTest, PendingRequestHoldsSerialButNotParallel) {
    auto req = std::make_shared<Pending>();
    Trace trace;
    // r is a copy in the frame, so the routine itself keeps the request alive while it waits.
    auto waiting = [&](std::shared_ptr<IPendingRequest> r) -> Enumerator {
        co_yield r;
        trace.push_back("after");
    };
    auto serial = std::make_shared<SerialTasks>();
    serial->Add(waiting(req));
    Enumerator run = serial->GetEnumerator();
    for (int i = 0; i < 10; ++i) run.MoveNext();
    EXPECT_TRUE(trace.empty()) << "the request is not done";
    req->done = true;
    while (run.MoveNext()) {
    }
    EXPECT_EQ(trace, Trace{"after"});

    trace.clear();
    auto parallel = std::make_shared<ParallelTasks>();
    // The test keeps no pointer to this request, so its done flag stays false and "after" can only
    // come from the list going on without it.
    parallel->Add(waiting(std::make_shared<Pending>()));
    Enumerator prun = parallel->GetEnumerator();
    prun.MoveNext();
    prun.MoveNext();
    EXPECT_EQ(trace, Trace{"after"}) << "the parallel list only waits a step";
}

TEST_F(TasksTest, MissingArgumentsAreRefused) {
    auto list = std::make_shared<SerialTasks>();
    // The empty pointers are typed to reach each Add overload in turn; a bare nullptr would not
    // say which one is meant.
    list->Add(std::shared_ptr<ITask>());
    list->Add(std::shared_ptr<IRoutineSource>());
    list->Add(Enumerator());
    EXPECT_EQ(list->registeredTasks(), 0u);
    EXPECT_EQ(LogCount("invalid argument"), 3u);
}

TEST_F(TasksTest, SingleTaskWithoutRoutineCompletesAtOnce) {
    // Braces are needed: with parentheses this line would declare a function.
    SingleTask task{Enumerator()};
    int done = 0;
    task.AddOnComplete([&] { ++done; });
    Enumerator run = task.GetEnumerator();
    EXPECT_FALSE(run.MoveNext());
    EXPECT_EQ(done, 1);
}

}  // namespace

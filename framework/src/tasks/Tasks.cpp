// Stepping a routine stack: the routine on top takes one step. When it has ended it is popped.
// Otherwise its value decides: nothing or an unknown value waits for the next step; a routine is
// pushed; a routine source is asked for a new routine, which is pushed; a pending request is
// pushed wrapped so that it steps until done (the parallel list does not know requests and waits).
// So a nested routine runs to its end before its parent continues.
#include "Quorvane/Tasks.h"

#include "engine/Log.h"

namespace Quorvane::Tasks {

// ---------------------------------------------------------------- Enumerator

bool Enumerator::MoveNext() {
    // An empty handle and a finished routine both answer false, so calling again after the end
    // does no harm and never resumes a completed coroutine.
    if (!handle_ || handle_.done()) return false;
    // Drops the value of the previous step, with whatever routine or request it still holds,
    // before the body runs on.
    handle_.promise().current = std::monostate{};
    handle_.resume();
    if (handle_.done()) {
        // The exception is taken out of the promise, so it is thrown once. The routine counts as
        // done by then, and a later call just returns false.
        if (auto ex = std::exchange(handle_.promise().exception, nullptr)) std::rethrow_exception(ex);
        return false;
    }
    return true;
}

// The reference points into the coroutine's promise, so it needs a valid handle and holds good
// only until the next MoveNext. RoutineStack::Step moves the value out of it.
YieldValue& Enumerator::Current() { return handle_.promise().current; }

// The function is taken by value and so lives in the coroutine frame. An empty function ends the
// routine without a single yield.
Enumerator Enumerator::FromFunction(std::function<bool()> step) {
    while (step && step()) co_yield NextStep;
}

// ---------------------------------------------------------------- callbacks

int CallbackList::Add(Callback cb) {
    std::lock_guard lock(mutex_);
    // Ids count upwards and are not reused after Remove, so an old id cannot hit a newer callback.
    list_.emplace_back(++lastId_, std::move(cb));
    return lastId_;
}

void CallbackList::Remove(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(list_, [id](const auto& p) { return p.first == id; });
}

// Callbacks run from a copy with the lock released, so one of them may call Add or Remove on this
// same list. Such a change counts from the next Invoke: a callback removed during the round still
// runs in it.
void CallbackList::Invoke() const {
    std::vector<std::pair<int, Callback>> copy;
    {
        std::lock_guard lock(mutex_);
        copy = list_;
    }
    for (auto& [id, cb] : copy)
        if (cb) cb();
}

std::size_t CallbackList::Count() const {
    std::lock_guard lock(mutex_);
    return list_.size();
}

// ---------------------------------------------------------------- tasks

void FuncTask::Execute() {
    if (func_) func_();
    // Set before the callbacks so that they see the task as done. If the function throws, the task
    // stays undone and no callback runs.
    isDone_ = true;
    onComplete_.Invoke();
}

// The task is passed as a parameter, which moves into the coroutine frame; a lambda capture would
// die with the temporary closure. A task that is done right after Execute ends the routine without
// a yield.
Enumerator EnumerableTask::GetEnumerator() {
    // The routine keeps its own reference: the source may be dropped while it runs.
    return [](std::shared_ptr<ITask> task) -> Enumerator {
        task->Execute();
        while (!task->isDone()) co_yield NextStep;
    }(task_);
}

Enumerator RequestEnumerator(std::shared_ptr<IPendingRequest> request) {
    while (request && !request->IsDone()) co_yield NextStep;
}

// ---------------------------------------------------------------- stack

RoutineStack::RoutineStack(Enumerator first, bool knowsRequests) : knowsRequests_(knowsRequests) {
    stack_.push_back(std::make_shared<Enumerator>(std::move(first)));
}

void RoutineStack::Step() {
    if (stack_.empty()) return;
    // This second owner keeps the routine alive through its resume, whatever happens to the stack
    // meanwhile.
    std::shared_ptr<Enumerator> top = stack_.back();
    // Popping uses up the step, and the parent resumes in the next one. With a nested routine of
    // two yields, step 1 pushes it, steps 2 and 3 run its yields, step 4 pops it and step 5
    // continues the parent. If MoveNext throws, the ended routine stays on top until the next step
    // pops it.
    if (!top->MoveNext()) {
        stack_.pop_back();
        return;
    }
    YieldValue value = std::move(top->Current());
    if (auto* nested = std::get_if<std::shared_ptr<Enumerator>>(&value)) {
        if (*nested) stack_.push_back(std::move(*nested));
    } else if (auto* source = std::get_if<std::shared_ptr<IRoutineSource>>(&value)) {
        if (*source) stack_.push_back(std::make_shared<Enumerator>((*source)->GetEnumerator()));
    } else if (auto* request = std::get_if<std::shared_ptr<IPendingRequest>>(&value)) {
        if (*request && knowsRequests_)
            stack_.push_back(std::make_shared<Enumerator>(RequestEnumerator(std::move(*request))));
    }
}

// ---------------------------------------------------------------- single

Enumerator SingleTask::GetEnumerator() { return Run(weak_from_this().lock(), this); }

// The unused first parameter holds the task alive for as long as the coroutine frame exists. It is
// null when no shared_ptr owns the task, and then the caller must keep the task alive.
Enumerator SingleTask::Run(std::shared_ptr<SingleTask> /*keep*/, SingleTask* self) {
    // Without a routine the task completes at once, callbacks included. This is also the path of a
    // second run, since the first one moves the routine out.
    if (!self->_enumerator.Valid()) {
        self->onComplete_.Invoke();
        co_return;
    }
    RoutineStack stack(std::move(self->_enumerator));
    while (!stack.Empty()) {
        stack.Step();
        // Yields even after the step that empties the stack, so the callbacks run one advance
        // after the routine has ended.
        co_yield NextStep;
    }
    self->_enumerator = Enumerator();
    self->onComplete_.Invoke();
}

// ---------------------------------------------------------------- lists

void Tasks::Add(std::shared_ptr<ITask> task) {
    if (!task) {
        engine::Log::Error("Tasks.Add: the task is missing (invalid argument)");
        return;
    }
    // The cast gives the argument the exact type of the routine-source overload, which does the
    // registering.
    Add(std::static_pointer_cast<IRoutineSource>(std::make_shared<EnumerableTask>(std::move(task))));
}

void Tasks::Add(const std::shared_ptr<IRoutineSource>& source) {
    if (!source) {
        engine::Log::Error("Tasks.Add: the routine source is missing (invalid argument)");
        return;
    }
    if (auto* list = dynamic_cast<Tasks*>(source.get()); list && list->registeredTasks() == 0)
        engine::Log::Error("Avoid to Register zero size tasks");
    // The routine is created here, at registration, and not when the list starts to run.
    registeredEnumerators.push_back(source->GetEnumerator());
}

void Tasks::Add(Enumerator routine) {
    if (!routine.Valid()) {
        engine::Log::Error("Tasks.Add: the routine is missing (invalid argument)");
        return;
    }
    registeredEnumerators.push_back(std::move(routine));
}

Enumerator Tasks::GetEnumerator() { return Run(weak_from_this().lock()); }

// The loop looks at the live vector, so routines added during the run are appended and still get
// their turn. The running routine has been moved into its own stack, so a reallocation by Add does
// not touch it.
Enumerator SerialTasks::Run(std::shared_ptr<Tasks> /*keep*/) {
    isRunning_ = true;
    engine::Log::Info("Serialized Tasks Started, number of tasks: " +
                      std::to_string(registeredEnumerators.size()));
    while (!registeredEnumerators.empty()) {
        RoutineStack stack(std::move(registeredEnumerators.front()));
        while (!stack.Empty()) {
            stack.Step();
            co_yield NextStep;
        }
        // The emptied front slot stays until its routine has ended, so the vector's size includes
        // the running one.
        registeredEnumerators.erase(registeredEnumerators.begin());
    }
    // Cleared before the callbacks, which therefore see a list that no longer runs.
    isRunning_ = false;
    engine::Log::Info("All Serialized Tasks Ended");
    onComplete_.Invoke();
}

Enumerator ParallelTasks::Run(std::shared_ptr<Tasks> /*keep*/) {
    isRunning_ = true;
    std::vector<RoutineStack> listOfStacks;
    // All routines are taken over at the start. One added later stays in registeredEnumerators and
    // is not part of this run.
    for (auto& e : registeredEnumerators) listOfStacks.emplace_back(std::move(e), false);
    registeredEnumerators.clear();
    engine::Log::Info("Parallel Tasks Started, number of tasks: " + std::to_string(listOfStacks.size()));
    std::size_t turn = 0;
    while (!listOfStacks.empty()) {
        if (turn >= listOfStacks.size()) turn = 0;
        // The turn is not moved on after an erase, because the next stack slides into the same
        // index: with A, B, C and turn 1, removing B leaves C at 1. The check above wraps the turn
        // when the last one was removed.
        if (listOfStacks[turn].Empty()) {
            // The next stack takes the turn in the same advance.
            listOfStacks.erase(listOfStacks.begin() + static_cast<std::ptrdiff_t>(turn));
            continue;
        }
        listOfStacks[turn].Step();
        ++turn;
        // One advance steps one stack, not all: three stacks need three advances to take one step
        // each.
        co_yield NextStep;
    }
    engine::Log::Info("All Parallel Tasks Ended");
    isRunning_ = false;
    onComplete_.Invoke();
}

}  // namespace Quorvane::Tasks

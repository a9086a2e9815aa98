#include "Quorvane/TaskManager.h"

#include <thread>

#include "Quorvane/Debugger.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace Quorvane {
namespace {

// The one runner. Guarded because other threads read it to post to the queue.
std::mutex g_runnerMutex;
std::unique_ptr<TaskRunner> g_runner;
// Namespace-scope initialisation runs on the process's initial thread, before main: the default
// until the launch names the engine's thread. Guarded by g_runnerMutex.
std::thread::id g_mainThread = std::this_thread::get_id();

engine::Routine WaitFrames(std::function<void()> action, int frameCount) {
    for (int counter = 0; counter < frameCount; ++counter) co_await engine::NextFrame();
    if (action) action();
}

engine::Routine WaitSeconds(std::function<void()> action, float seconds) {
    co_await engine::Sleep(seconds);
    if (action) action();
}

// One step of the sequence per frame, nested routines depth first.
engine::Routine StepPerFrame(std::shared_ptr<Tasks::SingleTask> task) {
    Tasks::Enumerator run = task->GetEnumerator();
    while (run.MoveNext()) co_await engine::NextFrame();
}

}  // namespace

// ---------------------------------------------------------------- queue

bool MainThreadQueue::Push(Action action) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    actions_.push_back(std::move(action));
    return true;
}

void MainThreadQueue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    actions_.clear();
}

bool MainThreadQueue::IsOpen() const {
    std::lock_guard lock(mutex_);
    return !closed_;
}

bool MainThreadQueue::Pop(Action& out) {
    std::lock_guard lock(mutex_);
    if (actions_.empty()) return false;
    out = std::move(actions_.front());
    actions_.pop_front();
    return true;
}

std::size_t MainThreadQueue::Size() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

// ---------------------------------------------------------------- component

void TaskRunnerComponent::ExecuteOnMainThread(Action action) {
    executeOnMainThreadQueue->Push(std::move(action));
}

std::size_t TaskRunnerComponent::QueuedCount() const { return executeOnMainThreadQueue->Size(); }

void TaskRunnerComponent::StartRoutineManaged(Tasks::Enumerator routine) {
    auto task = std::make_shared<Tasks::SingleTask>(std::move(routine));
    Tasks::Enumerator run = task->GetEnumerator();
    _enumerators.push_back({std::move(task), std::move(run)});
}

void TaskRunnerComponent::Update() {
    // Actions queued while this runs (also by a running action) run in this same drain.
    Action action;
    while (executeOnMainThreadQueue->Pop(action)) {
        if (!action) {
            Debugger::LogWarning("TaskRunnerComponent.executeOnMainThreadQueue: the queued action is empty");
            continue;
        }
        try {
            action();
        } catch (const std::exception& e) {
            // The rest waits for the next frame's drain.
            engine::Log::Exception("main-thread action", e.what());
            return;
        } catch (...) {
            engine::Log::Exception("main-thread action", "unknown exception");
            return;
        }
    }
}

void TaskRunnerComponent::OnFixedStep() {
    if (paused) return;
    // The list being stepped is taken out of _enumerators, so a step that starts another managed
    // routine appends to an empty list instead of growing (and moving) the one it runs from; the
    // routines it started join after this step and run from the next one on.
    std::vector<Managed> stepping = std::move(_enumerators);
    _enumerators.clear();
    stepping_ = &stepping;
    std::vector<bool> ended(stepping.size(), false);
    for (std::size_t i = 0; i < stepping.size(); ++i) {
        try {
            ended[i] = !stepping[i].run.MoveNext();
        } catch (const std::exception& e) {
            engine::Log::Exception("managed routine", e.what());
            ended[i] = true;
        } catch (...) {
            engine::Log::Exception("managed routine", "unknown exception");
            ended[i] = true;
        }
    }
    stepping_ = nullptr;
    std::vector<Managed> kept;
    kept.reserve(stepping.size() + _enumerators.size());
    for (std::size_t i = 0; i < stepping.size(); ++i)
        if (!ended[i]) kept.push_back(std::move(stepping[i]));
    for (auto& m : _enumerators) kept.push_back(std::move(m));
    _enumerators = std::move(kept);
}

// ---------------------------------------------------------------- runner

void TaskRunner::SetMainThread(std::thread::id id) {
    if (id == std::thread::id{}) return;
    std::lock_guard lock(g_runnerMutex);
    g_mainThread = id;
}

bool TaskRunner::IsMainThread() {
    std::lock_guard lock(g_runnerMutex);
    return g_mainThread == std::this_thread::get_id();
}

TaskRunner* TaskRunner::Instance() {
    std::lock_guard lock(g_runnerMutex);
    // Other threads only read the runner (making it touches the scene), and only a live one: the
    // queue of a runner whose component is gone is closed.
    if (g_mainThread != std::this_thread::get_id())
        return g_runner && g_runner->queue_ && g_runner->queue_->IsOpen() ? g_runner.get() : nullptr;
    if (g_runner && g_runner->_runner) return g_runner.get();
    auto* engine = engine::Engine::Current();
    if (!engine) return g_runner.get();
    engine::SceneObject* obj = engine::SceneObject::FindByName("TaskRunner", true);
    if (!obj) {
        obj = engine::SceneObject::Create("TaskRunner");
        engine::SceneObject::KeepAcrossScenes(obj);
    }
    auto runner = std::make_unique<TaskRunner>();
    auto* component = obj->Attach<TaskRunnerComponent>();
    runner->_runner = engine::Handle<TaskRunnerComponent>(component);
    runner->queue_ = component->executeOnMainThreadQueue;
    g_runner = std::move(runner);
    return g_runner.get();
}

bool TaskRunner::Exists() {
    std::lock_guard lock(g_runnerMutex);
    return g_runner && g_runner->_runner;
}

bool TaskRunner::Usable() const {
    TaskRunnerComponent* c = _runner.Get();
    return c && c->IsEnabled() && c->GetObject();
}

engine::RoutineHandle TaskRunner::Run(engine::Routine routine) {
    if (!Usable()) return {};
    TaskRunnerComponent* c = _runner.Get();
    c->GetObject()->SetLive(true);
    return c->StartRoutine(std::move(routine));
}

engine::RoutineHandle TaskRunner::Run(Tasks::Enumerator sequence) {
    if (!Usable()) return {};
    return Run(StepPerFrame(std::make_shared<Tasks::SingleTask>(std::move(sequence))));
}

void TaskRunner::RunSync(Tasks::Enumerator sequence) {
    auto task = std::make_shared<Tasks::SingleTask>(std::move(sequence));
    Tasks::Enumerator run = task->GetEnumerator();
    while (run.MoveNext()) {
    }
}

void TaskRunner::RunManaged(Tasks::Enumerator sequence) {
    if (!Usable()) return;
    TaskRunnerComponent* c = _runner.Get();
    c->GetObject()->SetLive(true);
    c->StartRoutineManaged(std::move(sequence));
}

void TaskRunner::PauseManaged() {
    if (auto* c = _runner.Get()) c->paused = true;
}

void TaskRunner::ResumeManaged() {
    if (auto* c = _runner.Get()) c->paused = false;
}

void TaskRunner::Stop() {
    if (auto* c = _runner.Get()) c->StopAllRoutines();
}

void TaskRunner::Destroy() {
    std::unique_ptr<TaskRunner> old;
    {
        std::lock_guard lock(g_runnerMutex);
        old = std::move(g_runner);
    }
    if (!old) return;
    old->Stop();
    if (auto* c = old->_runner.Get()) engine::SceneObject::Destroy(c->GetObject());
}

void TaskRunner::ExecuteOnMainThread(TaskRunnerComponent::Action action) {
    const bool posted = queue_ && queue_->Push(std::move(action));
    Debugger::Assert(posted);
}

// ---------------------------------------------------------------- static entry

void TaskManager::DoNextFrame(std::function<void()> action, int frameCount) {
    if (auto* r = TaskRunner::Instance()) r->Run(WaitFrames(std::move(action), frameCount));
}

void TaskManager::DoSecondsAfter(std::function<void()> action, float seconds) {
    if (auto* r = TaskRunner::Instance()) r->Run(WaitSeconds(std::move(action), seconds));
}

engine::RoutineHandle TaskManager::StartRoutine(engine::Routine routine) {
    auto* r = TaskRunner::Instance();
    return r ? r->Run(std::move(routine)) : engine::RoutineHandle{};
}

engine::RoutineHandle TaskManager::StartRoutine(const std::shared_ptr<Tasks::IRoutineSource>& source) {
    auto* r = TaskRunner::Instance();
    if (!r || !source) return {};
    return r->Run(source->GetEnumerator());
}

void TaskManager::ExecuteOnMainThread(std::function<void()> action) {
    if (TaskRunner::IsMainThread()) {
        TaskRunner* r = TaskRunner::Instance();
        Debugger::Assert(r != nullptr);
        if (r) r->ExecuteOnMainThread(std::move(action));
        return;
    }
    // Another thread: take the queue itself under the lock, so that a runner replaced meanwhile on
    // the main thread cannot be used after it is gone. Before the runner exists the action is dropped.
    std::shared_ptr<MainThreadQueue> queue;
    {
        std::lock_guard lock(g_runnerMutex);
        if (g_runner) queue = g_runner->queue_;
    }
    const bool posted = queue && queue->Push(std::move(action));
    Debugger::Assert(posted);
}

}  // namespace Quorvane

#pragma once
// The task runner: work later on the main thread without a scene object of one's own.
//
//   TaskManager::DoNextFrame(fn, frames)      after a number of frames (0 or less: at once)
//   TaskManager::DoSecondsAfter(fn, seconds)  after seconds of scaled game time (never at once)
//   TaskManager::StartRoutine(routine)        an engine routine across frames
//   TaskManager::ExecuteOnMainThread(fn)      from ANY thread: runs at the next frame's drain
//
// Everything runs on one persistent scene object "TaskRunner" (made on first use, kept across scene
// loads). The queue is drained completely, in order, once per frame; actions queued during a drain
// run in that drain. Managed routines (Tasks::Enumerator) step once per physics step; one started
// during a step (also by a managed routine) runs from the next step on.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Quorvane/Tasks.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {
class Engine;
}

namespace Quorvane {

// The main-thread queue, shared by the runner's component and whoever posts to it.
class MainThreadQueue {
public:
    using Action = std::function<void()>;
    // False (the action is dropped) once the queue is closed.
    bool Push(Action action);
    bool Pop(Action& out);
    std::size_t Size() const;
    // The runner's component is gone: nobody drains any more.
    void Close();
    bool IsOpen() const;

private:
    mutable std::mutex mutex_;
    std::deque<Action> actions_;
    bool closed_ = false;
};

class TaskRunnerComponent : public engine::Component {
public:
    using Action = MainThreadQueue::Action;
    TaskRunnerComponent() : executeOnMainThreadQueue(std::make_shared<MainThreadQueue>()) {}
    ~TaskRunnerComponent() override { executeOnMainThreadQueue->Close(); }

    // Safe from any thread. The lock is held only to append or take one action.
    void ExecuteOnMainThread(Action action);
    void StartRoutineManaged(Tasks::Enumerator routine);
    bool paused = false;

    std::size_t QueuedCount() const;
    // Managed routines, also while a physics step is stepping them.
    std::size_t ManagedCount() const { return _enumerators.size() + (stepping_ ? stepping_->size() : 0); }

    void OnCreate() override { paused = false; }
    void Update() override;       // drains the queue
    void OnFixedStep() override;  // steps managed routines

private:
    friend class TaskRunner;
    std::shared_ptr<MainThreadQueue> executeOnMainThreadQueue;
    struct Managed {
        std::shared_ptr<Tasks::SingleTask> task;
        Tasks::Enumerator run;
    };
    std::vector<Managed> _enumerators;
    const std::vector<Managed>* stepping_ = nullptr;  // the list a physics step is stepping, or none
};

class TaskRunner {
public:
    // The instance, made on first use on the main thread; a call from any other thread never makes
    // it (it gives the existing live one, or none). A new engine (tests) gets a new runner.
    static TaskRunner* Instance();
    // The thread that runs the engine's frames. It is the process's initial thread until the launch
    // names it explicitly; a worker's call can never take the role.
    static void SetMainThread(std::thread::id id = std::this_thread::get_id());
    static bool IsMainThread();
    // True while an instance with a live component exists (does not make one).
    static bool Exists();

    engine::RoutineHandle Run(engine::Routine routine);
    engine::RoutineHandle Run(Tasks::Enumerator sequence);  // one step per frame
    void RunSync(Tasks::Enumerator sequence);               // every step now, waits ignored
    void RunManaged(Tasks::Enumerator sequence);
    void PauseManaged();
    void ResumeManaged();
    void Stop();
    // Stops, destroys the runner object and forgets the instance.
    static void Destroy();
    void ExecuteOnMainThread(TaskRunnerComponent::Action action);

    TaskRunnerComponent* Component() const { return _runner.Get(); }

private:
    friend class TaskManager;
    bool Usable() const;
    engine::Handle<TaskRunnerComponent> _runner;
    std::shared_ptr<MainThreadQueue> queue_;  // posted to from other threads without touching the scene
};

class TaskManager {
public:
    static void DoNextFrame(std::function<void()> action, int frameCount);
    static void DoSecondsAfter(std::function<void()> action, float seconds);
    static engine::RoutineHandle StartRoutine(engine::Routine routine);
    static engine::RoutineHandle StartRoutine(const std::shared_ptr<Tasks::IRoutineSource>& source);
    static void ExecuteOnMainThread(std::function<void()> action);
};

}  // namespace Quorvane

#pragma once
// Task composition: steppable routines ("enumerators"), nested depth first, run one after another
// (SerialTasks) or side by side (ParallelTasks), with completion callbacks.
//
//   Quorvane::Tasks::Enumerator Blink() { co_yield NextStep; co_yield Inner(); }   // Inner runs to its end
//   first auto list = std::make_shared<SerialTasks>(); list->Add(Blink());
//   list->Add(std::make_shared<FuncTask>([] { ... })); TaskManager::StartRoutine(list)   // or step
//   list->GetEnumerator() yourself
//
// One advance is one MoveNext of the composed enumerator by whoever drives it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Quorvane::Tasks {

class Enumerator;

// Anything that can make a routine.
class IRoutineSource {
public:
    virtual ~IRoutineSource() = default;
    virtual Enumerator GetEnumerator() = 0;
};

// A pending HTTP request (or any outside operation) that a routine waits for.
class IPendingRequest {
public:
    virtual ~IPendingRequest() = default;
    virtual bool IsDone() const = 0;
};

// Yielded to wait for the next advance.
inline constexpr std::monostate NextStep{};

// A value that is neither a routine, a source nor a request: the routine just waits a step.
struct OtherValue {
    int value = 0;
};

// What one step of a routine produced.
using YieldValue = std::variant<std::monostate, OtherValue, std::shared_ptr<Enumerator>,
                                std::shared_ptr<IRoutineSource>, std::shared_ptr<IPendingRequest>>;

// A steppable routine: a C++20 generator of YieldValue. Move-only; owns its coroutine.
class Enumerator {
public:
    struct promise_type {
        YieldValue current;
        std::exception_ptr exception;
        Enumerator get_return_object() { return Enumerator(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
        std::suspend_always yield_value(std::monostate) {
            current = std::monostate{};
            return {};
        }
        std::suspend_always yield_value(OtherValue v) {
            current = v;
            return {};
        }
        std::suspend_always yield_value(Enumerator&& nested) {
            current = std::make_shared<Enumerator>(std::move(nested));
            return {};
        }
        std::suspend_always yield_value(std::shared_ptr<IRoutineSource> source) {
            current = std::move(source);
            return {};
        }
        std::suspend_always yield_value(std::shared_ptr<IPendingRequest> request) {
            current = std::move(request);
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Enumerator() = default;
    explicit Enumerator(Handle h) : handle_(h) {}
    Enumerator(Enumerator&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Enumerator& operator=(Enumerator&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Enumerator(const Enumerator&) = delete;
    ~Enumerator() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    // Runs to the next yield. False when the routine has ended (then Current is empty).
    // An exception thrown inside the routine is rethrown here.
    bool MoveNext();
    YieldValue& Current();

    // A routine from a plain step function: it is called once per advance until it returns false.
    static Enumerator FromFunction(std::function<bool()> step);

private:
    Handle handle_;
};

// Completion callbacks, safe to add and remove from any thread.
class CallbackList {
public:
    using Callback = std::function<void()>;
    int Add(Callback cb);
    void Remove(int id);
    void Invoke() const;
    std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, Callback>> list_;
    int lastId_ = 0;
};

class ITask {
public:
    virtual ~ITask() = default;
    virtual int AddOnComplete(std::function<void()> cb) = 0;
    virtual void RemoveOnComplete(int id) = 0;
    virtual bool isDone() const = 0;
    virtual void Execute() = 0;
};

class FuncTask : public ITask {
public:
    explicit FuncTask(std::function<void()> func) : func_(std::move(func)) {}
    int AddOnComplete(std::function<void()> cb) override { return onComplete_.Add(std::move(cb)); }
    void RemoveOnComplete(int id) override { onComplete_.Remove(id); }
    bool isDone() const override { return isDone_; }
    void Execute() override;

private:
    CallbackList onComplete_;
    bool isDone_ = false;
    std::function<void()> func_;
};

// An ITask as a routine source: Execute, then wait while the task is not done.
class EnumerableTask : public IRoutineSource {
public:
    explicit EnumerableTask(std::shared_ptr<ITask> task) : task_(std::move(task)) {}
    Enumerator GetEnumerator() override;
    const std::shared_ptr<ITask>& task() const { return task_; }

private:
    std::shared_ptr<ITask> task_;
};

// A stack of routines stepped depth first; the shared step of the composed routines.
class RoutineStack {
public:
    explicit RoutineStack(Enumerator first, bool knowsRequests = true);
    bool Empty() const { return stack_.empty(); }
    std::size_t Depth() const { return stack_.size(); }
    // One step of the routine on top (see the file comment of Tasks.cpp for the rules).
    void Step();

private:
    std::vector<std::shared_ptr<Enumerator>> stack_;
    bool knowsRequests_;
};

// A routine that keeps stepping while the request is not done.
Enumerator RequestEnumerator(std::shared_ptr<IPendingRequest> request);

// Runs one routine depth first; the task runner wraps every managed routine in one.
class SingleTask : public IRoutineSource, public std::enable_shared_from_this<SingleTask> {
public:
    explicit SingleTask(Enumerator routine) : _enumerator(std::move(routine)) {}
    Enumerator GetEnumerator() override;
    int AddOnComplete(std::function<void()> cb) { return onComplete_.Add(std::move(cb)); }
    void RemoveOnComplete(int id) { onComplete_.Remove(id); }

private:
    static Enumerator Run(std::shared_ptr<SingleTask> keep, SingleTask* self);
    Enumerator _enumerator;
    CallbackList onComplete_;
};

// A list of routines, filled with Add and run once (the run consumes the list).
class Tasks : public IRoutineSource, public std::enable_shared_from_this<Tasks> {
public:
    void Add(std::shared_ptr<ITask> task);
    void Add(const std::shared_ptr<IRoutineSource>& source);
    void Add(Enumerator routine);

    bool isRunning() const { return isRunning_; }
    std::size_t registeredTasks() const { return registeredEnumerators.size(); }
    int AddOnComplete(std::function<void()> cb) { return onComplete_.Add(std::move(cb)); }
    void RemoveOnComplete(int id) { onComplete_.Remove(id); }

    Enumerator GetEnumerator() override;

protected:
    // The routine that runs the list; `keep` holds the list alive while it runs (may be null).
    virtual Enumerator Run(std::shared_ptr<Tasks> keep) = 0;
    std::vector<Enumerator> registeredEnumerators;
    bool isRunning_ = false;
    CallbackList onComplete_;
};

class SerialTasks : public Tasks {
protected:
    Enumerator Run(std::shared_ptr<Tasks> keep) override;
};

class ParallelTasks : public Tasks {
protected:
    Enumerator Run(std::shared_ptr<Tasks> keep) override;
};

}  // namespace Quorvane::Tasks

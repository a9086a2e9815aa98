#pragma once
// Routines: C++20 coroutines that run across frames, started on a component.
//
//   engine::Routine Blink(Foo* self) {
//       co_await engine::Sleep(0.5f);
//       co_await Other();               // nested: resumes in the same frame the child ends
//   }
//   component->StartRoutine(Blink(this));
//
// The first step runs inside StartRoutine. A routine ends with its owner's deactivation or destruction.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

class RoutineScheduler;
struct RoutineEntry;

class Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;  // set once the scheduler owns the routine
        std::exception_ptr exception;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

    // co_await on a routine runs it as a child of the awaiting routine.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    Handle handle_;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.Valid(); }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

// Identifies a started routine; stays harmless after the routine ends.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, EndOfFrame, FixedStep, Condition, Child };

// The awaitables. Each parks the routine in the scheduler until its phase of the frame.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
struct NextFrameAwaiter : WaitBase {
    void await_suspend(Routine::Handle h);
};
struct SecondsAwaiter : WaitBase {
    float seconds;
    bool realtime;
    void await_suspend(Routine::Handle h);
};
struct FrameEndAwaiter : WaitBase {
    void await_suspend(Routine::Handle h);
};
struct FixedStepAwaiter : WaitBase {
    void await_suspend(Routine::Handle h);
};
struct ConditionAwaiter {
    std::function<bool()> done;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
struct RoutineWaitAwaiter : WaitBase {  // waits for an already started routine
    RoutineHandle target;
    void await_suspend(Routine::Handle h);
};

inline NextFrameAwaiter NextFrame() { return {}; }
// Scaled game seconds; 0 still waits one frame.
inline SecondsAwaiter Sleep(float seconds) { return {{}, seconds, false}; }
inline SecondsAwaiter SleepReal(float seconds) { return {{}, seconds, true}; }
inline FrameEndAwaiter FrameEnd() { return {}; }
inline FixedStepAwaiter NextFixedStep() { return {}; }
// g++ 12 destroys a temporary that sits in a co_await expression twice. A lambda whose captures
// own something (a shared_ptr, a string) would be released twice, so such a condition must be
// named first:  auto ready = [p] { return p->done; };  co_await ResumeWhen(ready);
template <class F>
constexpr bool kSafeAwaitTemporary =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

template <class F>
ConditionAwaiter ResumeWhen(F&& pred) {
    static_assert(kSafeAwaitTemporary<F>,
                  "name a condition whose captures own memory before co_await ResumeWhen(cond)");
    return {std::function<bool()>(std::forward<F>(pred))};
}
template <class F>
ConditionAwaiter HoldWhile(F&& pred) {
    static_assert(kSafeAwaitTemporary<F>,
                  "name a condition whose captures own memory before co_await HoldWhile(cond)");
    return {[p = std::function<bool()>(std::forward<F>(pred))] { return !p(); }};
}
inline RoutineWaitAwaiter WaitFor(RoutineHandle h) { return {{}, h}; }

}  // namespace engine

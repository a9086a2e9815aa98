#pragma once
// Runs routines in their phase of the frame. Owned by the Engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class Component;
struct TimeState;

struct RoutineEntry {
    std::uint64_t id = 0;
    Routine::Handle handle;
    Handle<Component> owner;
    // For log lines: the owner as it was at the start. Its type is named only when a line is
    // written, since a routine starts at every block hit.
    const std::type_info* ownerType = nullptr;
    std::string ownerName;
    std::string Origin() const;
    WaitKind wait = WaitKind::None;
    double until = 0;        // for timed waits
    std::int64_t stamp = 0;  // frame or fixed-step count when the wait began
    std::function<bool()> condition;
    std::uint64_t waitingOn = 0;  // child routine id
    std::uint64_t parent = 0;     // routine waiting on this one
    bool running = false;
    bool finished = false;
    bool stopped = false;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(TimeState& time) : time_(time) {}
    ~RoutineScheduler();

    // Takes the routine and runs its first step now.
    RoutineHandle Start(Component* owner, Routine routine, std::uint64_t parent = 0);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const;

    // Phases
    void RunFrameWaits();  // next frame, timed, condition
    void RunEndOfFrame();
    void RunFixedStep();
    void CollectGarbage();  // frees finished entries; call at a quiet point of the frame

    // Used by the awaiters
    RoutineEntry* Entry(std::uint64_t id) const;
    TimeState& Time() { return time_; }
    bool InEndOfFramePhase() const { return inEndOfFrame_; }

private:
    void Resume(RoutineEntry* e);
    void Finish(RoutineEntry* e);
    void RunWaits(WaitKind a, WaitKind b, WaitKind c, WaitKind d);
    TimeState& time_;
    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    std::uint64_t nextId_ = 0;
    bool inEndOfFrame_ = false;
};

}  // namespace engine

/*
 * Runs coroutines step by step. Start runs a routine up to its first wait; the awaiter writes the
 * kind of wait and a stamp into the routine's RoutineEntry, and the three Run passes resume
 * entries whose wait is over. Steps begin in Resume, and ended or stopped routines go through
 * Finish, which frees the coroutine frame and wakes a waiting parent. Finished entries stay in
 * entries_ until CollectGarbage. Awaiters reach the clock and scheduler through Engine::Current(),
 * so an engine must be current whenever a routine waits.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace engine {

// Finish clears the handle it destroys, so only frames still suspended are freed here.
RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

// Uses the type and name recorded at start and never touches the owner, which may be gone when an
// error is logged.
std::string RoutineEntry::Origin() const {
    return ownerType ? "routine of " + Component::TypeNameOf(*ownerType) + " on '" + ownerName + "'"
                     : std::string();
}

// The first step runs before this returns, so the handle may already name a finished routine. An
// empty Routine gives an empty handle.
RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine, std::uint64_t parent) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry* e = entry.get();
    e->id = ++nextId_;
    e->handle = h;
    e->owner = Handle<Component>(owner);
    e->parent = parent;
    if (owner) {
        e->ownerType = &typeid(*owner);
        e->ownerName = owner->Name();
    }
    // The promise link and the list entry must both exist before Resume: awaiters find the entry
    // through the promise, and a child looks up its parent by id.
    h.promise().entry = e;
    entries_.push_back(std::move(entry));
    Resume(e);
    return {e->id};
}

RoutineEntry* RoutineScheduler::Entry(std::uint64_t id) const {
    if (id == 0) return nullptr;
    // Entries stay in id order, so a binary search finds one.
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), id,
                         [](const std::unique_ptr<RoutineEntry>& e, std::uint64_t v) { return e->id < v; });
    return it != entries_.end() && (*it)->id == id ? it->get() : nullptr;
}

// Does nothing for an entry that is finished, stopped or already inside a step, so a routine
// cannot be re-entered.
void RoutineScheduler::Resume(RoutineEntry* e) {
    if (e->finished || e->stopped || e->running || !e->handle) return;
    // Cleared before the step, because the next awaiter sets the new wait during it.
    e->wait = WaitKind::None;
    e->condition = nullptr;
    e->running = true;
    e->handle.resume();
    e->running = false;
    if (e->handle.done()) {
        // An exception ends only this routine. It is logged, and a waiting parent then goes on as
        // after a normal end.
        if (auto ex = e->handle.promise().exception) {
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& err) {
                Log::Exception(e->Origin(), err.what());
            } catch (...) {
                Log::Exception(e->Origin(), "unknown exception");
            }
        }
        Finish(e);
    } else if (e->stopped) {
        // Stopped during its own step: the frame could not be destroyed while executing, so that
        // happens now that it is suspended.
        Finish(e);
    }
}

void RoutineScheduler::Finish(RoutineEntry* e) {
    if (e->finished) return;
    // Set before the frame is destroyed, since destructors of the routine's locals run then and
    // may call back into Stop.
    e->finished = true;
    if (e->handle && !e->running) {
        e->handle.destroy();
        e->handle = {};
    }
    if (RoutineEntry* p = Entry(e->parent)) {
        // The parent resumes in the same phase, the same frame its child ends.
        if (!p->stopped && !p->finished && p->wait == WaitKind::Child && p->waitingOn == e->id) Resume(p);
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    RoutineEntry* e = Entry(handle.id);
    if (!e || e->finished) return;
    e->stopped = true;
    // The wait goes down the chain. This entry is already marked stopped, so the child's Finish
    // does not resume it. Stopping only the child, in contrast, lets the parent continue.
    if (e->wait == WaitKind::Child) Stop({e->waitingOn});
    if (!e->running) Finish(e);
}

void RoutineScheduler::StopAll(const Component* owner) {
    // Victims are collected first because Finish can run routine code that starts new routines and
    // grows entries_ during the loop. Those inside a step are only marked; Resume finishes them
    // later.
    std::vector<RoutineEntry*> victims;
    for (auto& e : entries_)
        if (!e->finished && e->owner.Get() == owner) {
            e->stopped = true;
            victims.push_back(e.get());
        }
    for (auto* e : victims)
        if (!e->running) Finish(e);
}

// A parked routine counts as running. Id 0 and ids already collected give false.
bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    RoutineEntry* e = Entry(handle.id);
    return e && !e->finished;
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->finished; }));
}

void RoutineScheduler::RunFrameWaits() {
    const auto frame = time_.frameCount;
    // Loops by index, since a resumed routine may append to entries_ and invalidate iterators.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry* e = entries_[i].get();
        // A wait begun in frame 10 is first looked at in frame 11, so even zero seconds or a true
        // condition takes a frame.
        if (e->finished || e->running || e->stamp >= frame) continue;
        if (!e->owner) {  // owner destroyed without deactivation hooks
            e->stopped = true;
            Finish(e);
            continue;
        }
        bool ready = false;
        switch (e->wait) {
            case WaitKind::NextFrame: ready = true; break;
            // The tolerance absorbs rounding in summed frame times: with until at 2.5, a clock at
            // 2.4999999995 is ready.
            case WaitKind::ScaledSeconds: ready = time_.time + 1e-9 >= e->until; break;
            case WaitKind::RealSeconds: ready = time_.secondsSinceLaunch + 1e-9 >= e->until; break;
            // An empty condition counts as met. A std::exception from it stops the routine without
            // another step, and a waiting parent resumes.
            case WaitKind::Condition: try { ready = !e->condition || e->condition();
                } catch (const std::exception& err) {
                    Log::Exception(e->Origin() + " (wait condition)", err.what());
                    e->stopped = true;
                    Finish(e);
                    continue;
                }
                break;
            // Child waits end in Finish; end-of-frame and fixed-step waits have their own passes.
            default: break;
        }
        if (ready) Resume(e);
    }
}

void RoutineScheduler::RunEndOfFrame() {
    inEndOfFrame_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry* e = entries_[i].get();
        if (!e->finished && !e->running && e->wait == WaitKind::EndOfFrame && e->stamp < time_.frameCount)
            Resume(e);
    }
    inEndOfFrame_ = false;
}

void RoutineScheduler::RunFixedStep() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry* e = entries_[i].get();
        if (!e->finished && !e->running && e->wait == WaitKind::FixedStep && e->stamp < time_.fixedStepCount)
            Resume(e);
    }
}

// Removal keeps the id order that Entry searches by. Call it between passes, which hold indexes
// and raw pointers into entries_.
void RoutineScheduler::CollectGarbage() {
    std::erase_if(entries_,
                  [](const std::unique_ptr<RoutineEntry>& e) { return e->finished && !e->running; });
}

// ---------------------------------------------------------------- awaiters

namespace {
RoutineEntry* Park(Routine::Handle h, WaitKind kind) {
    RoutineEntry* e = h.promise().entry;
    auto& time = Engine::Current()->Time();
    e->wait = kind;
    e->stamp = time.frameCount;
    return e;
}
}  // namespace

void NextFrameAwaiter::await_suspend(Routine::Handle h) { Park(h, WaitKind::NextFrame); }

void SecondsAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = Park(h, realtime ? WaitKind::RealSeconds : WaitKind::ScaledSeconds);
    auto& time = Engine::Current()->Time();
    e->until = (realtime ? time.secondsSinceLaunch : time.time) + seconds;
}

void FrameEndAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = Park(h, WaitKind::EndOfFrame);
    // Asked for during the end-of-frame phase itself: that is the next frame's end.
    if (!Engine::Current()->Routines().InEndOfFramePhase())
        e->stamp = Engine::Current()->Time().frameCount - 1;
}

void FixedStepAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = Park(h, WaitKind::FixedStep);
    // Replaces Park's frame number, because RunFixedStep compares with the step count: parked at
    // step 40, resumed at 41.
    e->stamp = Engine::Current()->Time().fixedStepCount;
}

void ConditionAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = Park(h, WaitKind::Condition);
    e->condition = std::move(done);
}

void RoutineWaitAwaiter::await_suspend(Routine::Handle h) {
    auto& scheduler = Engine::Current()->Routines();
    RoutineEntry* e = Park(h, WaitKind::Condition);
    // Polls by id, so a target already collected counts as ended. Unlike a child, the target is
    // not stopped together with the waiter.
    e->condition = [&scheduler, t = target] { return !scheduler.IsRunning(t); };
}

// Returning true leaves the parent suspended; false continues it within the same step.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineEntry* p = parent.promise().entry;
    auto& scheduler = Engine::Current()->Routines();
    Component* owner = p->owner.Get();
    // The child gets the parent's owner, so StopAll reaches both.
    RoutineHandle child_handle = scheduler.Start(owner, std::move(child), p->id);
    RoutineEntry* c = scheduler.Entry(child_handle.id);
    if (p->stopped) return true;          // the child's step stopped us: park, the scheduler frees us
    if (!c || c->finished) return false;  // the child ended in its first step: go on at once
    // Set only after the first step, so a child ending there does not try to wake a parent that is
    // still running.
    p->wait = WaitKind::Child;
    p->waitingOn = c->id;
    return true;
}

}  // namespace engine

/*
 * Drives a game one frame at a time: Frame reads the clock, updates time_ and then runs input,
 * fixed steps, component hooks, routines, tweens, drawing and clean-up in a fixed order.
 * Components enter through RegisterActive, which puts a handle and a serial in the hook lists that
 * ForEachIn walks. They leave through UnregisterActive, which makes those entries stale instead of
 * erasing them. Stale entries are erased at the end of a frame, so the indexes of a running walk
 * stay valid. Run, RunFrames and RunSeconds repeat Frame until a limit or Quit.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/RoutineScheduler.h"

#if __has_include("engine/Tween.h")
#include "engine/Tween.h"
#else
namespace engine {
// An empty class for builds without the tween header, so the calls below compile and do nothing.
class TweenManager {
public:
    void Update(float, float) {}
    static void SetCurrent(TweenManager*) {}
};
}  // namespace engine
#endif

namespace engine {
namespace {
Engine* g_current = nullptr;
// Incremented before use, so the first engine gets 1; atomic, so engines made on different threads
// get different serials.
std::atomic<std::uint64_t> g_lastSerial{0};
}  // namespace

Engine* Engine::Current() { return g_current; }

Engine::Engine(EngineOptions options)
    : options_(options), serial_(++g_lastSerial), targetFrameRate_(options.targetFrameRate) {
    if (options.manualClock) {
        auto manual = std::make_unique<ManualFrameClock>();
        // clock_ owns the object; manual_ is the pointer through which Frame advances it. At a
        // rate of 60, 120 frames are 2 seconds of clock time, however long they take to run.
        manual_ = manual.get();
        clock_ = std::move(manual);
        engineSleeps_ = false;
    } else {
        clock_ = std::make_unique<SteadyFrameClock>();
    }
    startSeconds_ = lastFrameSeconds_ = clock_->Seconds();
    // Engines nest: the destructor makes the previous engine and its tweens current again, so the
    // inner engine must be destroyed before the outer one.
    previous_ = g_current;
    g_current = this;
    templates_ = std::make_unique<Templates>();
    routines_ = std::make_unique<RoutineScheduler>(time_);
    tweens_ = std::make_unique<TweenManager>();
    TweenManager::SetCurrent(tweens_.get());
    scenes_ = std::make_unique<SceneSwitcher>();
}

Engine::~Engine() {
    g_current = this;  // our objects' hooks must see this engine while they go
    // Scenes go first, while tweens and routines still exist for hooks that use them.
    scenes_->DestroyEverything();
    scenes_.reset();
    TweenManager::SetCurrent(nullptr);
    tweens_.reset();
    routines_.reset();
    g_current = previous_;
    if (previous_) TweenManager::SetCurrent(&previous_->Tweens());
}

// Builds an origin such as "OnPauseChange of Door on 'Gate'"; with a null component the origin
// stands alone.
void Engine::ReportGuarded(const char* origin, const Component* c, const char* what) {
    Log::Exception(std::string(origin) + (c ? " of " + c->TypeName() + " on '" + c->Name() + "'" : ""), what);
}

// ---------------------------------------------------------------- the frame

void Engine::Frame() {
    inFrame_ = true;
    if (manual_) manual_->Advance(1.0 / targetFrameRate_);
    double now = clock_->Seconds();
    // A clock that steps back gives 0, and a stall is cut to the cap, which also bounds the fixed
    // steps. With a cap of 0.1, a step of 0.02 and a time scale of 1, a 3-second stall costs about
    // 5 steps, not 150.
    double dt = std::clamp(now - lastFrameSeconds_, 0.0, static_cast<double>(time_.deltaTimeCap));
    lastFrameSeconds_ = now;

    ++time_.frameCount;
    time_.realDeltaTime = static_cast<float>(dt);
    // A timeScale of 0 gives a deltaTime of 0, which adds nothing to the fixed-step accumulator,
    // while realDeltaTime still moves.
    time_.deltaTime = static_cast<float>(dt * time_.timeScale);
    time_.realTime += dt;
    time_.time += time_.deltaTime;
    // Taken from the clock, not summed from dt, so it includes the stall time that the cap keeps
    // out of realTime.
    time_.secondsSinceLaunch = now - startSeconds_;

    // 1. input
    RunPhase(FramePhase::Input);
    // 2. fixed steps
    FixedSteps();
    // 3. frame updates
    ForEachIn(
        starts_,
        [](Component* c) {
            // The flag is set before the call, so a Start that throws is logged once and not run
            // again.
            if (!c->started_) {
                c->started_ = true;
                c->Start();
            }
        },
        0, "Start");
    ForEachIn(
        updates_, [](Component* c) { c->Update(); }, Component::kLacksUpdate, "Update");
    // 4. routines waiting for the next frame, a timed wait or a condition
    routines_->RunFrameWaits();
    // 5. after updates
    ForEachIn(
        lateUpdates_, [](Component* c) { c->AfterUpdate(); }, Component::kLacksLateUpdate, "AfterUpdate");
    RunPhase(FramePhase::AfterUpdate);
    // 6. tweens
    tweens_->Update(time_.deltaTime, time_.realDeltaTime);
    // 7. layout and drawing
    RunPhase(FramePhase::Layout);
    RunPhase(FramePhase::Render);
    // 8. end of frame
    routines_->RunEndOfFrame();
    RunPhase(FramePhase::EndOfFrame);
    // 9. clean-up
    ProcessDestroys();
    scenes_->ProcessLoads(true);
    routines_->CollectGarbage();
    // The lists are walked past their holes; they are closed up only once holes make up half of
    // them, so that a frame in which a few components switch off does not touch every entry.
    if (activeHoles_ > kCompactAfter && activeHoles_ * 2 > active_.size()) {
        std::erase_if(active_, [](const Handle<Component>& h) { return !h; });
        // Closing the holes moves later entries down: in [A, hole, B], B goes from 2 to 1. Without
        // the new index UnregisterActive would not find B's slot.
        for (std::size_t i = 0; i < active_.size(); ++i) active_[i]->activeIndex_ = static_cast<int>(i);
        activeHoles_ = 0;
    }
    if (staleHookEntries_ > kCompactAfter &&
        staleHookEntries_ * 2 > starts_.size() + fixedUpdates_.size() + updates_.size() + lateUpdates_.size())
        CompactHookLists();
    inFrame_ = false;
}

// Turns frame time into whole steps and carries the rest over: with a step of 0.02, a frame of
// 0.05 runs two steps and leaves 0.01 for the next frame.
void Engine::FixedSteps() {
    const double step = time_.fixedStepSeconds;
    fixedAccumulator_ += time_.deltaTime;
    const float frameDelta = time_.deltaTime;
    // The slack accepts a sum that rounding left just short, such as 0.01999995 for a step of
    // 0.02; the accumulator may then go slightly below zero.
    while (fixedAccumulator_ + 1e-7 >= step) {
        fixedAccumulator_ -= step;
        ++time_.fixedStepCount;
        time_.fixedStepTime += step;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedStepSeconds;  // inside a fixed step, the step is the frame
        ForEachIn(
            fixedUpdates_, [](Component* c) { c->OnFixedStep(); }, Component::kLacksFixedUpdate,
            "OnFixedStep");
        routines_->RunFixedStep();
        RunPhase(FramePhase::PhysicsStep);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
}

// Calls one hook on the live entries of a list. Entries are reached by index because a hook may
// enable components, which can grow the list and move its storage. An exception is logged and the
// walk goes on.
template <class Hook>
void Engine::ForEachIn(std::vector<HookEntry>& list, Hook hook, std::uint8_t lacksBit, const char* origin) {
    const std::size_t n = list.size();  // components enabled during the loop start next frame
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i].component.Get();
        // A serial that differs means the component was disabled after this entry was made; if it
        // was enabled again, a newer entry serves it.
        if (!c || c->activeSerial_ != list[i].serial || !c->enabledCalled_ || c->destroying_) continue;
        try {
            hook(c);
        } catch (const std::exception& e) {
            Log::Exception(std::string(origin) + " of " + c->TypeName() + " on '" + c->Name() + "'",
                           e.what());
        } catch (...) {
            Log::Exception(std::string(origin) + " of " + c->TypeName() + " on '" + c->Name() + "'",
                           "unknown exception");
        }
        // The hook may have destroyed the component: look it up again.
        c = list[i].component.Get();
        // A lacksBit of 0 marks the start list, whose entries are spent once started_ is set; in
        // the other lists an entry is spent once the component's lacks_ has the bit.
        if (c && ((lacksBit && (c->lacks_ & lacksBit)) || (!lacksBit && c->started_))) {
            list[i].component.Reset();  // the hook is empty for it, or it has started
            ++staleHookEntries_;
        }
    }
}

void Engine::CompactHookLists() {
    auto stale = [](const HookEntry& e) {
        Component* c = e.component.Get();
        return !c || c->activeSerial_ != e.serial || !c->enabledCalled_;
    };
    for (auto* list : {&starts_, &fixedUpdates_, &updates_, &lateUpdates_}) std::erase_if(*list, stale);
    staleHookEntries_ = 0;
}

void Engine::RunPhase(FramePhase phase) {
    const std::size_t n = systems_.size();
    // n keeps systems added during the walk for a later phase run; the second test guards against
    // a list that has shrunk.
    for (std::size_t i = 0; i < n && i < systems_.size(); ++i) {
        if (systems_[i].phase != phase || !systems_[i].run) continue;
        auto run = systems_[i].run;  // a system may add or remove systems
        try {
            run();
        } catch (const std::exception& e) {
            Log::Exception("engine system", e.what());
        }
    }
}

// Unlike Run, this and RunSeconds neither sleep between frames nor call NotifyQuit.
void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i) Frame();
}

void Engine::RunSeconds(double seconds) {
    // The slack keeps rounding from costing an extra frame: a clock reading of 0.9999999999 counts
    // as a full second.
    const double end = time_.secondsSinceLaunch + seconds - 1e-9;
    while (time_.secondsSinceLaunch < end && !quitRequested_) Frame();
}

// A negative limit means no limit. Limits are checked before a frame, so a maxFrames of 0 runs
// none but still calls NotifyQuit.
void Engine::Run(std::int64_t maxFrames, double maxSeconds) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    const std::int64_t firstFrame = time_.frameCount;
    const double startReal = time_.secondsSinceLaunch;
    while (!quitRequested_) {
        if (maxFrames >= 0 && time_.frameCount - firstFrame >= maxFrames) break;
        if (maxSeconds >= 0 && time_.secondsSinceLaunch - startReal >= maxSeconds - 1e-9) break;
        Frame();
        if (!engineSleeps_) continue;
        // Each deadline follows from the last one, not from the current time, so a slow frame is
        // made up by shorter sleeps. A rate of 60 gives 16,666,666 ns.
        next += std::chrono::nanoseconds(1'000'000'000LL / targetFrameRate_);
        auto now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > std::chrono::milliseconds(100))
            next = now;  // fell far behind (a stall): don't sprint to catch up
    }
    NotifyQuit();
}

void Engine::Quit() { quitRequested_ = true; }

// ---------------------------------------------------------------- life cycle

void Engine::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // A copy is walked because a hook may enable components and so grow active_.
    for (auto& h : std::vector<Handle<Component>>(active_))
        if (Component* c = h.Get()) Guard("OnPauseChange", c, [c, paused] { c->OnPauseChange(paused); });
    for (auto& l : std::vector<std::function<void(bool)>>(pauseListeners_)) l(paused);
    if (paused)
        if (auto* prefs = Preferences::Current()) prefs->Save();
}

void Engine::NotifyQuit() {
    if (quitNotified_) return;
    // Set before the hooks run, so a nested call returns at once. Saving comes after them, so
    // preferences they store are included.
    quitNotified_ = true;
    for (auto& h : std::vector<Handle<Component>>(active_))
        if (Component* c = h.Get()) Guard("OnShutdown", c, [c] { c->OnShutdown(); });
    if (auto* prefs = Preferences::Current()) prefs->Save();
}

int Engine::AddSystem(FramePhase phase, std::function<void()> run) {
    systems_.push_back({++lastSystemId_, phase, std::move(run)});
    return lastSystemId_;
}

void Engine::RemoveSystem(int id) {
    // RunPhase may be walking the list, so within a frame the entry is only emptied, and skipped
    // from then on. A later call outside a frame erases it.
    for (auto& s : systems_)
        if (s.id == id) s.run = nullptr;
    if (!inFrame_) std::erase_if(systems_, [](const System& s) { return !s.run; });
}

int Engine::AddPauseListener(std::function<void(bool)> listener) {
    pauseListeners_.push_back(std::move(listener));
    return static_cast<int>(pauseListeners_.size());
}

// ---------------------------------------------------------------- bookkeeping

void Engine::RegisterActive(Component* c) {
    if (c->activeIndex_ >= 0) return;
    c->activeIndex_ = static_cast<int>(active_.size());
    active_.emplace_back(c);
    // Ties the new entries to this activation. If the serial becomes 5 here, disabling makes it 6
    // and enabling again 7, so entries carrying 5 stay dead although their handle still resolves.
    const std::uint32_t serial = ++c->activeSerial_;
    if (!c->started_) starts_.push_back({Handle<Component>(c), serial});
    if (!(c->lacks_ & Component::kLacksFixedUpdate)) fixedUpdates_.push_back({Handle<Component>(c), serial});
    if (!(c->lacks_ & Component::kLacksUpdate)) updates_.push_back({Handle<Component>(c), serial});
    if (!(c->lacks_ & Component::kLacksLateUpdate)) lateUpdates_.push_back({Handle<Component>(c), serial});
}

// Leaves a hole in active_ rather than erasing, so the activeIndex_ of other components stays
// right.
void Engine::UnregisterActive(Component* c) {
    if (c->activeIndex_ < 0) return;
    if (c->activeIndex_ < static_cast<int>(active_.size()) && active_[c->activeIndex_].Get() == c)
        active_[c->activeIndex_].Reset();
    c->activeIndex_ = -1;
    ++c->activeSerial_;  // its entries in the hook lists go stale
    ++activeHoles_;
    // Adds one for each list that still holds a live entry: a component not yet started that lacks
    // only the fixed update adds 1 + 0 + 1 + 1 = 3.
    staleHookEntries_ += !c->started_ + !(c->lacks_ & Component::kLacksFixedUpdate) +
                         !(c->lacks_ & Component::kLacksUpdate) + !(c->lacks_ & Component::kLacksLateUpdate);
}

void Engine::QueueDestroy(SceneObject* obj) { destroyObjects_.emplace_back(obj); }
void Engine::QueueDestroy(Component* c) { destroyComponents_.emplace_back(c); }

// Destroying may queue more destroys, so this repeats up to 8 rounds; what is left then waits for
// the next frame's clean-up.
void Engine::ProcessDestroys() {
    // inFrame_ stays true for the hooks, so destroys they ask for queue up for the next round.
    for (int round = 0; round < 8 && (!destroyComponents_.empty() || !destroyObjects_.empty()); ++round) {
        // The queues are emptied before the walk, so new requests land in fresh lists and not in
        // the ones being iterated.
        auto comps = std::move(destroyComponents_);
        auto objs = std::move(destroyObjects_);
        destroyComponents_.clear();
        destroyObjects_.clear();
        inFrame_ = false;
        for (auto& h : comps)
            if (Component* c = h.Get()) SceneObject::Destroy(c);
        for (auto& h : objs)
            if (SceneObject* o = h.Get()) SceneObject::DestroyNow(o);
        inFrame_ = true;
    }
}

// Searches tree by tree and returns null if no object has the id. The visitor cannot stop early,
// so the tree holding the match is walked to its end.
SceneObject* Engine::FindByInstanceId(int id) const {
    SceneObject* found = nullptr;
    for (auto* root : scenes_->AllRoots()) {
        root->ForEachInTree([&](SceneObject* o) {
            if (o->InstanceId() == id) found = o;
        });
        if (found) break;
    }
    return found;
}

}  // namespace engine

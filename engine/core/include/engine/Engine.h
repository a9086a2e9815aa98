#pragma once
// The engine instance and its frame. One per process (tests make their own).
//
// One frame, in this order:
//   1. Input            systems in FramePhase::Input (poll events, back key, pointer)
//   2. Fixed steps      while the accumulator of scaled time holds 0.02 s, each step runs:
//                         OnFixedStep hooks, routines waiting for a fixed step,
//                         then FramePhase::PhysicsStep systems (the physics step and its contact events)
//   3. Frame updates    Start for components that have not started, then Update hooks
//   4. Routines         waiting for the next frame, a timed wait, a condition
//   5. After updates    AfterUpdate hooks, then FramePhase::AfterUpdate systems
//   6. Tweens           the TweenManager, scaled and unscaled
//   7. Layout, drawing  FramePhase::Layout then FramePhase::Render systems
//   8. End of frame     routines waiting for the end of the frame, FramePhase::EndOfFrame systems
//   9. Clean-up         deferred destroys, then pending scene loads
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

class RoutineScheduler;
class TweenManager;

enum class FramePhase { Input, PhysicsStep, AfterUpdate, Layout, Render, EndOfFrame };

struct EngineOptions {
    bool manualClock = false;  // tests: every frame advances exactly 1/targetFrameRate
    int targetFrameRate = 60;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    // Tells engines apart even when a later one takes the place of an earlier one in memory (tests
    // make one engine after another): no two engines of one process share a serial.
    std::uint64_t Serial() const { return serial_; }

    // --- running
    void Frame();
    void RunFrames(int frames);
    // Loop until Quit() (or the given number of frames or seconds of real time); each frame is paced
    // to the target frame rate unless vsync paces it or the clock is manual.
    void Run(std::int64_t maxFrames = -1, double maxSeconds = -1);
    // Steps frames on the manual clock until `seconds` of real time have passed.
    void RunSeconds(double seconds);
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 60; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetFramePacing(bool engineSleeps) { engineSleeps_ = engineSleeps; }

    // --- application life cycle (window focus, minimise, the phone's pause)
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }
    // Runs the quit hooks once and saves the preference store.
    void NotifyQuit();

    // --- services
    TimeState& Time() { return time_; }
    SceneSwitcher& Scenes() { return *scenes_; }
    Templates& ObjectTemplates() { return *templates_; }
    RoutineScheduler& Routines() { return *routines_; }
    TweenManager& Tweens() { return *tweens_; }
    ManualFrameClock* ManualClock() { return manual_; }

    // Systems run in their phase, in the order added. Returns an id for RemoveSystem.
    int AddSystem(FramePhase phase, std::function<void()> run);
    void RemoveSystem(int id);
    // Called after pause hooks (paused = true) and after resume hooks.
    int AddPauseListener(std::function<void(bool paused)> listener);

    // --- engine-internal bookkeeping used by scene objects and components
    void RegisterActive(Component* c);
    void UnregisterActive(Component* c);
    void QueueDestroy(SceneObject* obj);
    void QueueDestroy(Component* c);
    bool InFrame() const { return inFrame_; }
    int NextInstanceId() { return ++lastInstanceId_; }
    SceneObject* FindByInstanceId(int id) const;

    // Calls `fn`, catching and logging anything it throws, with `origin` in the line. A template,
    // so that the per-contact and per-hook calls wrap no std::function.
    template <class F>
    static void Guard(const char* origin, const Component* c, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportGuarded(origin, c, e.what());
        } catch (...) {
            ReportGuarded(origin, c, "unknown exception");
        }
    }

private:
    static void ReportGuarded(const char* origin, const Component* c, const char* what);
    void RunPhase(FramePhase phase);
    void FixedSteps();
    void ProcessDestroys();
    // A component in one hook's list, as registered.
    struct HookEntry {
        Handle<Component> component;
        std::uint32_t serial;
    };
    template <class Hook>
    void ForEachIn(std::vector<HookEntry>& list, Hook hook, std::uint8_t lacksBit, const char* origin);
    void CompactHookLists();

    EngineOptions options_;
    std::uint64_t serial_ = 0;
    Engine* previous_ = nullptr;  // the engine that was current before this one (tests nest them)
    TimeState time_;
    std::unique_ptr<FrameClock> clock_;
    ManualFrameClock* manual_ = nullptr;
    double lastFrameSeconds_ = 0;
    double startSeconds_ = 0;
    double fixedAccumulator_ = 0;
    int targetFrameRate_ = 60;
    bool engineSleeps_ = true;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool quitNotified_ = false;
    bool paused_ = false;
    int lastInstanceId_ = 0;
    int lastSystemId_ = 0;

    struct System {
        int id;
        FramePhase phase;
        std::function<void()> run;
    };
    std::vector<System> systems_;
    std::vector<std::function<void(bool)>> pauseListeners_;
    std::vector<Handle<Component>> active_;  // components on active objects, enabled, with holes
    std::size_t activeHoles_ = 0;            // slots emptied since the last compaction
    static constexpr std::size_t kCompactAfter = 32;
    // The active components still to start, and those that have each per-frame hook, in the
    // order they became active.
    std::vector<HookEntry> starts_, fixedUpdates_, updates_, lateUpdates_;
    std::size_t staleHookEntries_ = 0;  // entries gone stale since the last compaction (about)
    std::vector<Handle<SceneObject>> destroyObjects_;
    std::vector<Handle<Component>> destroyComponents_;

    std::unique_ptr<Templates> templates_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<SceneSwitcher> scenes_;
};

}  // namespace engine

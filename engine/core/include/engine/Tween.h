#pragma once
// Tweens: any value animated through a getter and a setter, sequences of them, loops, ids.
//
//   TweenManager& tweens = engine.Tweens();
//   tweens.To([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.5f)
//       .WithEase(Ease::OutBack).Repeat(-1, LoopType::PingPong).SetId("pulse");
//   TweenSequence s = tweens.Sequence().SetId(this);
//   s.Append(a).Join(b).AddGap(0.1f).AddCall([] { ... });
//   tweens.Kill("pulse");
//
// Model: the TweenManager keeps every tween as a plain record in contiguous storage and walks
// them in one loop per frame (Update). Tween and TweenSequence are small handles that turn inert
// once their tween is gone (completed with auto-kill, killed, or the manager destroyed).
//
// Time: a tween starts (reads its start value through the getter, fires WhenStarted) in the first
// update that reaches the end of its delay; a duration of 0 completes in that same update.
// Scaled tweens advance by the scaled frame delta, so time scale 0 freezes them; unscaled ones
// (SetRealClock(true)) advance by the real frame delta.
//
// Safety: callbacks may create, kill or complete tweens. A killed tween is skipped at once and
// its record is released after the outermost update or call returns; a tween created during
// Update gets its first update in the next frame. Whatever a callback, getter or setter throws is
// logged with engine::Log::Exception ("tween <id>"); a throwing getter or setter kills its tween.
// A tween linked to a life token (BindLifetime) is killed silently, without any callback or setter,
// as soon as the token reads dead.
//
// Single-threaded: one manager is used from the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/Ease.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class TweenManager;
namespace tween_detail {
class TweenWorld;
struct TweenHot;
}  // namespace tween_detail

// Values a tween can animate. Specialise for another type made of up to 4 floats.
template <class T>
struct TweenValue;
template <>
struct TweenValue<float> {
    static constexpr int kSize = 1;
    static void Pack(float v, float* out) { out[0] = v; }
    static float Unpack(const float* v) { return v[0]; }
};
template <>
struct TweenValue<Vec2> {
    static constexpr int kSize = 2;
    static void Pack(Vec2 v, float* out) { out[0] = v.x, out[1] = v.y; }
    static Vec2 Unpack(const float* v) { return {v[0], v[1]}; }
};
template <>
struct TweenValue<Vec3> {
    static constexpr int kSize = 3;
    static void Pack(Vec3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
    static Vec3 Unpack(const float* v) { return {v[0], v[1], v[2]}; }
};
template <>
struct TweenValue<Color> {
    static constexpr int kSize = 4;
    static void Pack(Color c, float* out) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }
    static Color Unpack(const float* v) { return {v[0], v[1], v[2], v[3]}; }
};

// The value type a getter returns.
template <class Getter>
using TweenValueOf = std::remove_cvref_t<std::invoke_result_t<Getter&>>;

enum class LoopType : unsigned char {
    Restart,     // every loop runs start -> end again
    PingPong,    // odd loops run backwards (end -> start), the ease played in reverse
    Accumulate,  // every loop continues from where the previous one ended (start + n * change)
};

enum class RotateMode : unsigned char {
    FastBeyond360,  // angles interpolate as plain numbers: to -360 turns a full circle
    Fast,           // each angle takes the shorter way round (at most 180 degrees)
};

// A handle to one tween or sequence. Copies refer to the same tween. Every call on an inert
// handle (default-constructed, or its tween gone) does nothing and reads neutral values.
class Tween {
public:
    Tween() = default;

    // --- state
    bool IsActive() const;   // the tween exists (not yet killed)
    bool IsPlaying() const;  // active, not paused and not complete
    bool IsComplete() const;
    // 0..1 of the whole run (includeLoops) or of the current loop. Endless tweens: current loop.
    float ProgressFraction(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;   // seconds after the delay
    float Duration(bool includeLoops = true) const;  // one loop, or all of them (endless: one loop)
    int LoopsDone() const;
    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween& other) const;

    // --- settings (fluent). Delay, loops and duration of a tween must be set before it is
    // added to a sequence: the sequence places it by its length at that moment.
    Tween& SetDelay(float seconds);
    Tween& WithEase(Ease ease, float overshoot = 0);
    Tween& Repeat(int loops, LoopType type = LoopType::Restart);  // -1 (any negative): endless
    Tween& SetId(std::string_view id);
    Tween& SetId(const char* id) { return SetId(std::string_view(id)); }
    Tween& SetId(const void* id);
    Tween& SetTarget(const void* target);
    Tween& SetRealClock(bool unscaled);        // true: real time, untouched by the time scale
    Tween& SetDisposeWhenDone(bool autoKill);  // default true: killed as soon as it completes
    Tween& SetByOffset(bool relative = true);  // the end value is an offset from the start value
    Tween& SetRotateMode(RotateMode mode);
    // The tween dies silently with the object that owns `token`.
    Tween& BindLifetime(std::shared_ptr<LifeToken> token);
    template <class U, class = decltype(std::declval<const U*>()->Token())>
    Tween& BindLifetime(const U* object) {
        return BindLifetime(object ? object->Token() : std::shared_ptr<LifeToken>());
    }
    // Turns the tween around: the value jumps to the given end value now (offset from the current
    // value when `relative`) and the tween runs back to the current value. Only before it starts.
    Tween& From(bool relative = false);

    // Callbacks, in the order they fire within one update: start (once), update, step complete
    // (each finished loop), complete, kill (also when killed without completing).
    Tween& WhenStarted(std::function<void()> fn);
    Tween& WhenStepped(std::function<void()> fn);
    Tween& WhenLoopDone(std::function<void()> fn);
    Tween& WhenDone(std::function<void()> fn);
    Tween& WhenKilled(std::function<void()> fn);

    // --- control. A tween inside a sequence is driven by its sequence and ignores these.
    void Kill(bool complete = false);
    void Complete();  // jumps to the end (no effect on endless loops); sequence callbacks are skipped
    Tween& Pause();
    Tween& Play();
    Tween& Restart(bool includeDelay = true);
    Tween& Goto(float seconds, bool andPlay = false);  // seconds after the delay, loops included

protected:
    friend class TweenManager;
    friend class TweenSequence;
    Tween(TweenManager* manager, std::uint32_t index, std::uint32_t gen);
    tween_detail::TweenWorld* World() const;
    tween_detail::TweenHot* Record() const;  // null when inert
    // The record when this handle may steer it on its own (not inside a sequence).
    tween_detail::TweenHot* Steerable(const char* what) const;

    Handle<TweenManager> manager_;
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

// A timeline of tweens and callbacks. Added tweens leave independent updating: the sequence
// drives them. Build it before it starts; a started sequence refuses new entries (a refused tween
// stays an ordinary tween). Endless loops inside a sequence run once.
class TweenSequence : public Tween {
public:
    TweenSequence() = default;

    TweenSequence& Append(const Tween& tween);   // at the current end
    TweenSequence& Prepend(const Tween& tween);  // at 0, everything else moves later
    TweenSequence& Join(const Tween& tween);     // at the start of the last appended or inserted entry
    TweenSequence& Insert(float atSeconds, const Tween& tween);
    TweenSequence& AddGap(float seconds);
    TweenSequence& PrefixGap(float seconds);
    TweenSequence& AddCall(std::function<void()> fn);
    TweenSequence& PrefixCall(std::function<void()> fn);
    TweenSequence& CallAt(float atSeconds, std::function<void()> fn);

    // The shared settings again, so a chain of sequence calls stays a sequence.
    TweenSequence& SetDelay(float s) { return Self(Tween::SetDelay(s)); }
    TweenSequence& WithEase(Ease e, float overshoot = 0) { return Self(Tween::WithEase(e, overshoot)); }
    TweenSequence& Repeat(int n, LoopType t = LoopType::Restart) { return Self(Tween::Repeat(n, t)); }
    TweenSequence& SetId(std::string_view id) { return Self(Tween::SetId(id)); }
    TweenSequence& SetId(const char* id) { return Self(Tween::SetId(id)); }
    TweenSequence& SetId(const void* id) { return Self(Tween::SetId(id)); }
    TweenSequence& SetTarget(const void* target) { return Self(Tween::SetTarget(target)); }
    TweenSequence& SetRealClock(bool unscaled) { return Self(Tween::SetRealClock(unscaled)); }
    TweenSequence& SetDisposeWhenDone(bool autoKill) { return Self(Tween::SetDisposeWhenDone(autoKill)); }
    TweenSequence& BindLifetime(std::shared_ptr<LifeToken> token) {
        return Self(Tween::BindLifetime(std::move(token)));
    }
    template <class U, class = decltype(std::declval<const U*>()->Token())>
    TweenSequence& BindLifetime(const U* object) {
        return Self(Tween::BindLifetime(object));
    }
    TweenSequence& WhenStarted(std::function<void()> fn) { return Self(Tween::WhenStarted(std::move(fn))); }
    TweenSequence& WhenStepped(std::function<void()> fn) { return Self(Tween::WhenStepped(std::move(fn))); }
    TweenSequence& WhenLoopDone(std::function<void()> fn) { return Self(Tween::WhenLoopDone(std::move(fn))); }
    TweenSequence& WhenDone(std::function<void()> fn) { return Self(Tween::WhenDone(std::move(fn))); }
    TweenSequence& WhenKilled(std::function<void()> fn) { return Self(Tween::WhenKilled(std::move(fn))); }
    TweenSequence& Pause() { return Self(Tween::Pause()); }
    TweenSequence& Play() { return Self(Tween::Play()); }

private:
    friend class TweenManager;
    using Tween::Tween;
    TweenSequence& Self(Tween&) { return *this; }
};

// Owns and runs tweens. The engine owns one and updates it once per frame in the tween phase;
// tests make their own and step it by hand.
class TweenManager : public Tracked {
public:
    TweenManager();
    // Releases every tween without firing callbacks: their owners may already be gone.
    ~TweenManager() override;

    // The manager behind the free functions in engine::tweens and the shortcuts.
    static TweenManager* Current() { return current_; }
    static void SetCurrent(TweenManager* manager) { current_ = manager; }

    void Update(float scaledDt, float realDt);

    // Tweens the value behind `get`/`set` to `end` over `duration` seconds.
    template <class Getter, class Setter>
    Tween To(Getter get, Setter set, const TweenValueOf<Getter>& end, float duration);
    // A float running from `from` to `to`, handed to `onValue` every update.
    Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
    TweenSequence Sequence();

    // By id or target. Text ids match text ids; a pointer matches pointer ids and targets.
    // Tweens inside sequences are not matched. Each returns how many tweens it acted on.
    int Kill(std::string_view id, bool complete = false);
    int Kill(const char* id, bool complete = false) { return Kill(std::string_view(id), complete); }
    int Kill(const void* idOrTarget, bool complete = false);
    int Complete(std::string_view id);
    int Complete(const char* id) { return Complete(std::string_view(id)); }
    int Complete(const void* idOrTarget);
    int Pause(std::string_view id);
    int Pause(const char* id) { return Pause(std::string_view(id)); }
    int Pause(const void* idOrTarget);
    int Play(std::string_view id);
    int Play(const char* id) { return Play(std::string_view(id)); }
    int Play(const void* idOrTarget);
    int Restart(std::string_view id);
    int Restart(const char* id) { return Restart(std::string_view(id)); }
    int Restart(const void* idOrTarget);
    bool HasRunningTween(std::string_view id, bool alsoCheckPlaying = false) const;
    bool HasRunningTween(const char* id, bool alsoCheckPlaying = false) const {
        return HasRunningTween(std::string_view(id), alsoCheckPlaying);
    }
    bool HasRunningTween(const void* idOrTarget, bool alsoCheckPlaying = false) const;
    int CountRunningFor(std::string_view id) const;
    int CountRunningFor(const char* id) const { return CountRunningFor(std::string_view(id)); }
    int CountRunningFor(const void* idOrTarget) const;
    int KillEvery(bool complete = false);

    int TotalActive() const;  // independent tweens and sequences (not the tweens inside them)
    int CountRunning() const;

    // The ease of new tweens; OutQuad unless changed.
    void SetDefaultEase(Ease ease);
    Ease DefaultEase() const;

private:
    friend class Tween;
    Tween CreateValue(int size, const float* end, float duration, std::function<void(const float*)> set,
                      std::function<void(float*)> get);

    std::unique_ptr<tween_detail::TweenWorld> world_;
    static inline TweenManager* current_ = nullptr;
};

template <class Getter, class Setter>
Tween TweenManager::To(Getter get, Setter set, const TweenValueOf<Getter>& end, float duration) {
    using T = TweenValueOf<Getter>;
    static_assert(TweenValue<T>::kSize >= 1 && TweenValue<T>::kSize <= 4,
                  "a tween value holds 1 to 4 floats");
    float packed[4] = {};
    TweenValue<T>::Pack(end, packed);
    return CreateValue(
        TweenValue<T>::kSize, packed, duration,
        [set = std::move(set)](const float* v) mutable { set(TweenValue<T>::Unpack(v)); },
        [get = std::move(get)](float* out) mutable { TweenValue<T>::Pack(get(), out); });
}

// The same, on TweenManager::Current(). Without a current manager they log an error and give an
// inert tween (or 0 / false).
namespace tweens {
TweenManager* Manager();  // Current(), or an error line and null
template <class Getter, class Setter>
Tween To(Getter get, Setter set, const TweenValueOf<Getter>& end, float duration) {
    TweenManager* m = Manager();
    return m ? m->To(std::move(get), std::move(set), end, duration) : Tween();
}
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
TweenSequence Sequence();
int Kill(std::string_view id, bool complete = false);
inline int Kill(const char* id, bool complete = false) { return Kill(std::string_view(id), complete); }
int Kill(const void* idOrTarget, bool complete = false);
int Complete(std::string_view id);
inline int Complete(const char* id) { return Complete(std::string_view(id)); }
int Complete(const void* idOrTarget);
int Pause(std::string_view id);
inline int Pause(const char* id) { return Pause(std::string_view(id)); }
int Pause(const void* idOrTarget);
int Play(std::string_view id);
inline int Play(const char* id) { return Play(std::string_view(id)); }
int Play(const void* idOrTarget);
bool HasRunningTween(std::string_view id, bool alsoCheckPlaying = false);
inline bool HasRunningTween(const char* id, bool alsoCheckPlaying = false) {
    return HasRunningTween(std::string_view(id), alsoCheckPlaying);
}
bool HasRunningTween(const void* idOrTarget, bool alsoCheckPlaying = false);
int CountRunningFor(std::string_view id);
inline int CountRunningFor(const char* id) { return CountRunningFor(std::string_view(id)); }
int CountRunningFor(const void* idOrTarget);
int KillEvery(bool complete = false);
}  // namespace tweens

}  // namespace engine

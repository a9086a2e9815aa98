/*
 * Stores the tween records and advances them frame by frame. Update walks running_, and Advance
 * either moves a value tween within its loop or goes through Startup and RenderTo, which work out
 * loop and position, write the value and fire callbacks. User code may call back in, so Kill only
 * marks a record and queues it in dead_; Flush releases it once depth_ is zero. Kill, Complete,
 * Restart and Goto raise the record's epoch, and code further up the stack hands the epoch it
 * saved to Ok after user code has run, stopping if that fails.
 */
#include "TweenWorld.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "EaseCurves.h"
#include "engine/Log.h"

namespace engine::tween_detail {

namespace {
constexpr std::uint32_t kNoChild = SeqItem::kNoChild;
}  // namespace

// Chunks die with the world; no callback runs (owners may already be gone).
TweenWorld::~TweenWorld() = default;

TweenHot* TweenWorld::Find(std::uint32_t i, std::uint32_t gen) {
    if (i >= count_) return nullptr;
    TweenHot& h = H(i);
    // A killed record is hidden from handles at once, although its slot is released later.
    return h.gen == gen && (h.flags & (kAlive | kKilled)) == kAlive ? &h : nullptr;
}

const TweenHot* TweenWorld::Find(std::uint32_t i, std::uint32_t gen) const {
    return const_cast<TweenWorld*>(this)->Find(i, gen);
}

// --- records

std::uint32_t TweenWorld::Alloc() {
    std::uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        // Growth adds a chunk and moves no existing record, so a TweenHot reference held across a
        // callback that creates tweens stays valid.
        if (count_ == chunks_.size() * kChunkSize) chunks_.push_back(std::make_unique<Chunk>());
        i = count_++;
    }
    TweenHot& h = H(i);
    // A new tween plays at once and disposes of itself when done, unless its settings say
    // otherwise.
    h.flags = kAlive | kPlaying | kAutoKill;
    (updating_ ? pending_ : running_).push_back(i);
    return i;
}

void TweenWorld::Release(std::uint32_t i) {
    TweenHot& h = H(i);
    // Move the callables out before resetting: their destructors may run code that calls back in.
    auto set = std::move(h.set);
    auto link = std::move(h.link);
    TweenCold cold = std::move(C(i));
    // The new generation cuts off old handles. It is carried over the reset, and 0 is skipped on
    // wrap-around because sequences pass 0 for "matches nothing".
    std::uint32_t gen = h.gen + 1;
    h = TweenHot{};
    h.gen = gen == 0 ? 1 : gen;
    C(i) = TweenCold{};
}

void TweenWorld::Flush() {
    // Something further up the stack may still be using a killed record or a replaced callback, so
    // nothing is released yet.
    if (depth_ > 0) return;
    std::vector<std::uint32_t> released;
    // Destructors run below may call back in; the raised depth keeps such calls from starting a
    // second flush.
    ++depth_;
    {
        auto retired = std::move(retired_);
        retired_.clear();
    }
    // Releasing a record may kill further tweens, so each round takes the queue as a batch and the
    // loop runs until no new ones arrive.
    while (!dead_.empty()) {
        std::vector<std::uint32_t> batch;
        batch.swap(dead_);
        for (std::uint32_t i : batch) {
            Release(i);
            released.push_back(i);
        }
    }
    --depth_;
    if (runningDirty_ || !released.empty() || !pending_.empty()) {
        running_.insert(running_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        // Besides dead records this drops tweens that have joined a sequence: the parent moves
        // them, and staying here would advance them twice.
        std::erase_if(running_,
                      [this](std::uint32_t i) { return (H(i).flags & (kAlive | kNested)) != kAlive; });
        runningDirty_ = false;
    }
    // Only now may released records be reused: no list refers to them any more.
    free_.insert(free_.end(), released.begin(), released.end());
}

std::uint32_t TweenWorld::CreateValue(int size, const float* end, float duration,
                                      std::function<void(const float*)> set,
                                      std::function<void(float*)> get) {
    std::uint32_t i = Alloc();
    TweenHot& h = H(i);
    h.size = static_cast<std::uint8_t>(size);
    // Until Startup or From runs, `change` holds the end value (or the offset), not a difference.
    // The caller must supply `size` floats.
    for (int d = 0; d < size; ++d) h.change[d] = end[d];
    h.duration = duration > 0 ? duration : 0;  // NaN and negatives alike
    h.invDuration = h.duration > 0 ? 1 / h.duration : 0;
    h.ease = defaultEase;
    h.set = std::move(set);
    C(i).get = std::move(get);
    return i;
}

std::uint32_t TweenWorld::CreateSequence() {
    std::uint32_t i = Alloc();
    TweenHot& h = H(i);
    h.flags |= kSequence;
    // An ease on a sequence bends its whole timeline, so the default ease is not applied to it.
    h.ease = Ease::Linear;
    return i;
}

double TweenWorld::FullDuration(const TweenHot& h) const {
    // An endless tween counts as one loop here; callers that need a real end check `loops` first.
    return h.loops < 0 ? h.duration : h.duration * h.loops;
}

// --- the frame

void TweenWorld::Update(float scaledDt, float realDt) {
    if (updating_) {
        Log::Error("TweenManager::Update called from inside a tween callback; ignored");
        return;
    }
    Scope scope(*this);
    updating_ = true;
    // Written as a negated test so that NaN becomes 0 as well as negative steps.
    if (!(scaledDt > 0)) scaledDt = 0;
    if (!(realDt > 0)) realDt = 0;
    // New tweens go to pending_ meanwhile, so running_ keeps its size during this loop.
    for (std::size_t k = 0; k < running_.size(); ++k) {
        std::uint32_t i = running_[k];
        TweenHot& h = H(i);
        // One masked compare skips the dead, killed, nested and paused. Callbacks earlier in this
        // loop may have changed the flags, so they are read afresh for each index.
        if ((h.flags & (kAlive | kKilled | kNested | kPlaying)) != (kAlive | kPlaying)) continue;
        if (!Live(h)) {
            // A silent kill, so its kill callback does not run.
            Kill(i, false, true);
            continue;
        }
        Advance(i, (h.flags & kUnscaled) ? realDt : scaledDt);
    }
    updating_ = false;
}

void TweenWorld::Advance(std::uint32_t i, float dt) {
    TweenHot& h = H(i);
    h.elapsed += dt;
    // Most frames stay inside the current loop of a value tween: no loop arithmetic, no crossing.
    if ((h.flags & (kStarted | kSequence | kDone)) == kStarted && h.pos + dt < h.duration) {
        h.pos += dt;
        // Saved before the setter runs: if that kills or moves this tween, the update callback
        // must not follow.
        const std::uint32_t epoch = h.epoch;
        if (Apply(i) && Ok(i, epoch) && (h.flags & kHasUpdate)) Fire(i, Callback::Update);
        return;
    }
    if (!(h.flags & kStarted)) {
        if (h.elapsed < h.delay) return;
        if (!Startup(i)) return;
    }
    // The time beyond the delay is kept: with a delay of 0.5 and 0.6 elapsed, the first render is
    // at 0.1.
    RenderTo(i, h.elapsed - h.delay, true);
}

// Runs when the delay is over, or early from Complete, Goto or the parent sequence. It returns
// false when the tween may no longer be used, and callers must then stop.
bool TweenWorld::Startup(std::uint32_t i) {
    TweenHot& h = H(i);
    std::uint32_t epoch = h.epoch;
    if (!(h.flags & kSequence)) {
        // From has already captured a start, and reading the current value again would overwrite
        // it.
        if (!(h.flags & kStartCaptured)) {
            if (!Live(h)) {
                Kill(i, false, true);
                return false;
            }
            float current[4] = {};
            if (C(i).get) {
                try {
                    C(i).get(current);
                } catch (const std::exception& e) {
                    LogThrow(i, e.what());
                    Kill(i, false, false);
                    return false;
                } catch (...) {
                    LogThrow(i, "unknown exception");
                    Kill(i, false, false);
                    return false;
                }
                // The getter is user code and may have killed or moved this tween.
                if (!Ok(i, epoch)) return false;
            }
            for (int d = 0; d < h.size; ++d) {
                float end = h.change[d];
                h.start[d] = current[d];
                // From a current value of 2 with an end of 10, the change is 8; a relative tween
                // keeps 10 and ends at 12.
                h.change[d] = (h.flags & kRelative) ? end : end - current[d];
            }
            h.flags |= kStartCaptured;
        }
        // Reduces the turn to at most half a circle either way: a change of 270 becomes -90.
        if (h.flags & kShortestAngle)
            for (int d = 0; d < h.size; ++d) h.change[d] = std::remainder(h.change[d], 360.0f);
    }
    h.flags |= kStarted | kFresh;
    if (h.flags & kHasStart) {
        Fire(i, Callback::Start);
        if (!Ok(i, epoch)) return false;
    }
    return true;
}

// Moves tween `i` to `t` seconds after its delay and fires what that crossing means.
void TweenWorld::RenderTo(std::uint32_t i, double t, bool itemCallbacks) {
    TweenHot& h = H(i);
    const std::uint32_t epoch = h.epoch;
    // The old state is saved because the callbacks below depend on what was crossed, not just on
    // where the tween ends up.
    const int oldLoop = h.loop;
    const double oldPos = h.pos;
    const bool wasDone = (h.flags & kDone) != 0;
    int newLoop;
    double newPos;
    bool done = false;
    if (h.duration <= 0) {
        // Zero length: finite runs finish at once, endless ones finish one loop per update.
        newPos = 0;
        if (h.loops >= 0) {
            newLoop = h.loops;
            done = true;
        } else {
            newLoop = oldLoop < INT_MAX ? oldLoop + 1 : oldLoop;
        }
    } else {
        // With a duration of 2 and t = 5, n is 2 and the position 1. If there are only 2 loops the
        // tween is done instead, stored as loop 2 at position 2.
        double n = std::floor(t / h.duration);
        if (h.loops >= 0 && n >= h.loops) {
            newLoop = h.loops;
            newPos = h.duration;
            done = true;
        } else {
            // Raises a negative count to 0 and keeps a huge one inside int before the cast.
            n = std::clamp(n, 0.0, static_cast<double>(INT_MAX - 1));
            newLoop = static_cast<int>(n);
            newPos = std::max(0.0, t - n * h.duration);
        }
    }
    if (h.flags & kSequence) {
        // Children and entry callbacks run before the sequence stores its own new state. On false
        // a callback has ended or moved the sequence, and storing would overwrite that.
        if (!SequencePasses(i, oldLoop, oldPos, wasDone, newLoop, newPos, done, itemCallbacks)) return;
    }
    h.loop = newLoop;
    h.pos = newPos;
    if (done)
        h.flags |= kDone;
    else
        h.flags &= ~kDone;
    if (!(h.flags & kSequence)) {
        if (!Apply(i) || !Ok(i, epoch)) return;
    }
    if (h.flags & kHasUpdate) {
        Fire(i, Callback::Update);
        if (!Ok(i, epoch)) return;
    }
    if ((h.flags & kHasStep) && newLoop > oldLoop) {
        // A long frame may cross several loops, and each gets its own call. A backward move fires
        // none.
        for (int n = newLoop - oldLoop; n > 0; --n) {
            Fire(i, Callback::Step);
            if (!Ok(i, epoch)) return;
        }
    }
    // Only the change to done counts, so rendering a finished tween again does not complete it
    // twice.
    if (done && !wasDone) {
        // A nested tween stays playing and alive, because its parent may loop or seek back and
        // need it again.
        if (!(h.flags & kNested)) h.flags &= ~kPlaying;
        if (h.flags & kHasComplete) {
            Fire(i, Callback::Complete);
            if (!Ok(i, epoch)) return;
        }
        if ((h.flags & kAutoKill) && !(h.flags & kNested)) Kill(i, false, false);
    }
}

// Writes the value for the current loop and position through the setter.
bool TweenWorld::Apply(std::uint32_t i) {
    TweenHot& h = H(i);
    if (!h.set) return true;
    // Checked right before the setter runs, since a callback earlier in the same frame may have
    // changed the answer.
    if (!Live(h)) {
        Kill(i, false, true);
        return false;
    }
    int loop;
    float r;
    if (h.flags & kDone) {
        // The stored loop of a finished tween is one past the last one shown, so step back: after
        // 2 loops the value comes from loop 1.
        loop = h.loops > 0 ? h.loops - 1 : 0;
        r = 1;
    } else if (h.duration <= 0) {
        loop = h.loop > 0 ? h.loop - 1 : 0;
        r = 1;
    } else {
        loop = h.loop;
        r = static_cast<float>(h.pos * h.invDuration);
    }
    // Odd loops run backwards, so a ping-pong of 2 loops finishes on its start value.
    if (h.loopType == LoopType::PingPong && (loop & 1)) r = 1 - r;
    float k = ease_detail::Evaluate(h.ease, r, h.overshoot);
    // Each finished loop adds one full change: halfway through loop 2 with a linear ease, k is
    // 2.5.
    if (h.loopType == LoopType::Accumulate) k += static_cast<float>(loop);
    float v[4];
    // Fills four components whatever the size, so the setter always gets a full array.
    for (int d = 0; d < 4; ++d) v[d] = h.start[d] + h.change[d] * k;
    try {
        h.set(v);
    } catch (const std::exception& e) {
        LogThrow(i, e.what());
        // A setter that throws ends its tween, as it would probably throw again on every frame. A
        // callback that throws is only logged.
        Kill(i, false, false);
        return false;
    } catch (...) {
        LogThrow(i, "unknown exception");
        Kill(i, false, false);
        return false;
    }
    return true;
}

// --- control

void TweenWorld::Kill(std::uint32_t i, bool complete, bool silent) {
    TweenHot& h = H(i);
    if ((h.flags & (kAlive | kKilled)) != kAlive) return;
    Scope scope(*this);
    // Endless tweens have no end to jump to and are simply killed.
    if (complete && !silent && !(h.flags & kDone) && h.loops >= 0) {
        Complete(i);
        if ((h.flags & (kAlive | kKilled)) != kAlive) return;  // auto-killed on completion
    }
    // The epoch and flags change before any callback runs, so calls made from one already see this
    // tween as gone, and a repeated Kill returns at the top.
    ++h.epoch;
    h.flags |= kKilled;
    h.flags &= ~kPlaying;
    dead_.push_back(i);
    runningDirty_ = true;
    // A sequence takes its nested tweens with it, without completing them.
    if (h.flags & kSequence)
        for (const SeqItem& it : C(i).items)
            if (it.child != kNoChild) Kill(it.child, false, silent);
    // Runs last, once the children are marked too. The record still exists because release waits
    // for Flush.
    if (!silent && (h.flags & kHasKill) && Live(h)) Fire(i, Callback::Kill);
}

void TweenWorld::Complete(std::uint32_t i) {
    TweenHot& h = H(i);
    if ((h.flags & (kAlive | kKilled)) != kAlive || h.loops < 0 || (h.flags & kDone)) return;
    Scope scope(*this);
    ++h.epoch;
    // A tween still in its delay skips the rest of it, but must capture its start value before it
    // can show its end.
    if (!(h.flags & kStarted)) {
        h.elapsed = h.delay;
        if (!Startup(i)) return;
    }
    double full = FullDuration(h);
    h.elapsed = h.delay + full;
    // False suppresses the callbacks placed on a sequence's timeline; the tween's own update, loop
    // and completion callbacks still fire.
    RenderTo(i, full, false);
}

// Leaves the epoch alone, so a render that pauses its own tween from a callback still finishes.
void TweenWorld::Pause(std::uint32_t i) { H(i).flags &= ~kPlaying; }

void TweenWorld::Play(std::uint32_t i) {
    TweenHot& h = H(i);
    if (!(h.flags & kDone)) h.flags |= kPlaying;
}

void TweenWorld::Restart(std::uint32_t i, bool includeDelay) {
    TweenHot& h = H(i);
    Scope scope(*this);
    ++h.epoch;
    // An unstarted tween has nothing to undo. A started one goes back to its captured start value
    // without reading the target again.
    if (h.flags & kStarted) {
        Rewind(i);
        if ((h.flags & (kAlive | kKilled)) != kAlive) return;
    }
    h.elapsed = includeDelay ? 0 : h.delay;
    h.flags &= ~kDone;
    h.flags |= kPlaying;
}

void TweenWorld::Goto(std::uint32_t i, double seconds, bool andPlay) {
    TweenHot& h = H(i);
    Scope scope(*this);
    ++h.epoch;
    // With this argument order NaN gives 0. Seeking a finite tween to its end completes it, and
    // auto-kill then applies.
    double t = std::max(0.0, seconds);
    if (h.loops >= 0) t = std::min(t, FullDuration(h));
    if (!(h.flags & kStarted)) {
        h.elapsed = h.delay;
        if (!Startup(i)) return;
    }
    h.elapsed = h.delay + t;
    RenderTo(i, t, false);
    // When andPlay is false the play flag is not set, so a paused tween stays paused.
    if (andPlay) Play(i);
}

void TweenWorld::From(std::uint32_t i, bool relative) {
    TweenHot& h = H(i);
    // Startup turns `change` from an end value into a difference, so swapping the ends afterwards
    // would use the wrong numbers.
    if ((h.flags & (kSequence | kStarted | kStartCaptured)) || !h.set) {
        Log::Warning(Origin(i) + ": From only applies to a value tween before it starts; ignored");
        return;
    }
    Scope scope(*this);
    float current[4] = {};
    try {
        if (C(i).get && Live(h)) C(i).get(current);
    } catch (const std::exception& e) {
        LogThrow(i, e.what());
        Kill(i, false, false);
        return;
    } catch (...) {
        LogThrow(i, "unknown exception");
        Kill(i, false, false);
        return;
    }
    for (int d = 0; d < h.size; ++d) {
        // With a current value of 10 and a given 3, it runs from 3 to 10; relative, it runs from
        // 13 to 10.
        float from = relative ? current[d] + h.change[d] : h.change[d];
        h.start[d] = from;
        h.change[d] = current[d] - from;
    }
    h.flags |= kStartCaptured;
    if (!Live(h)) return;
    try {
        // Shows the start value at once instead of leaving the old one visible until the delay is
        // over.
        h.set(h.start);
    } catch (const std::exception& e) {
        LogThrow(i, e.what());
        Kill(i, false, false);
    } catch (...) {
        LogThrow(i, "unknown exception");
        Kill(i, false, false);
    }
}

void TweenWorld::SetCallback(std::uint32_t i, Callback which, std::function<void()> fn) {
    TweenCold& c = C(i);
    std::function<void()>* slot = nullptr;
    std::uint32_t bit = 0;
    switch (which) {
        case Callback::Start: slot = &c.onStart, bit = kHasStart; break;
        case Callback::Update: slot = &c.onUpdate, bit = kHasUpdate; break;
        case Callback::Step: slot = &c.onStep, bit = kHasStep; break;
        case Callback::Complete: slot = &c.onComplete, bit = kHasComplete; break;
        case Callback::Kill: slot = &c.onKill, bit = kHasKill; break;
    }
    // Keep the old one alive until the end of this call: it may be the one running right now.
    std::function<void()> old = std::move(*slot);
    *slot = std::move(fn);
    // The bit mirrors whether the slot holds a function, so the frame code can skip the cold data
    // when there is nothing to call. An empty function clears the callback.
    if (*slot)
        H(i).flags |= bit;
    else
        H(i).flags &= ~bit;
    // Inside a callback the old function may be the one running, so it is parked until Flush finds
    // depth_ at zero.
    if (depth_ > 0 && old) retired_.push_back(std::move(old));
}

// --- callbacks and errors

void TweenWorld::Fire(std::uint32_t i, Callback which) {
    const TweenCold& c = C(i);
    const std::function<void()>* fn = nullptr;
    switch (which) {
        case Callback::Start: fn = &c.onStart; break;
        case Callback::Update: fn = &c.onUpdate; break;
        case Callback::Step: fn = &c.onStep; break;
        case Callback::Complete: fn = &c.onComplete; break;
        case Callback::Kill: fn = &c.onKill; break;
    }
    if (*fn) Invoke(i, *fn);
}

// An exception stops here: it is logged with the tween's origin, and the tween carries on.
void TweenWorld::Invoke(std::uint32_t i, const std::function<void()>& fn) {
    Scope scope(*this);
    try {
        fn();
    } catch (const std::exception& e) {
        LogThrow(i, e.what());
    } catch (...) {
        LogThrow(i, "unknown exception");
    }
}

std::string TweenWorld::Origin(std::uint32_t i) const {
    const TweenCold& c = C(i);
    // The most telling name wins: text id, pointer id, target, then the bare slot index, which
    // later tweens may reuse.
    if (c.hasTextId) return "tween " + c.textId;
    char buf[64];
    if (c.ptrId)
        std::snprintf(buf, sizeof buf, "tween %p", c.ptrId);
    else if (c.target)
        std::snprintf(buf, sizeof buf, "tween on %p", c.target);
    else
        std::snprintf(buf, sizeof buf, "tween #%u", static_cast<unsigned>(i));
    return buf;
}

void TweenWorld::LogThrow(std::uint32_t i, const char* what) { Log::Exception(Origin(i), what); }

}  // namespace engine::tween_detail

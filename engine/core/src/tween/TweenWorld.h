#pragma once
// The tween records and the code that runs them. Records live in fixed-size chunks so their
// addresses stay put while callbacks create new tweens; a record is released only when no update
// or callback is running (depth 0), so code running inside a callback never loses its record.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Ease.h"
#include "engine/Handle.h"
#include "engine/Tween.h"

namespace engine::tween_detail {

enum Flag : std::uint32_t {
    kAlive = 1u << 0,    // the record is in use
    kKilled = 1u << 1,   // killed, release pending
    kPlaying = 1u << 2,  // not paused (a complete tween is not playing)
    kStarted = 1u << 3,  // delay over, start value read, WhenStarted fired
    kDone = 1u << 4,     // complete
    kUnscaled = 1u << 5,
    kAutoKill = 1u << 6,
    kRelative = 1u << 7,
    kNested = 1u << 8,         // driven by a sequence
    kStartCaptured = 1u << 9,  // start and change are final (From, or started)
    kSequence = 1u << 10,
    kFresh = 1u << 11,  // sequence at a loop start whose 0-time callbacks have not fired yet
    kShortestAngle = 1u << 12,
    kSeekSet = 1u << 13,  // nested: `elapsed` holds the last seek
    kHasStart = 1u << 14,
    kHasUpdate = 1u << 15,
    kHasStep = 1u << 16,
    kHasComplete = 1u << 17,
    kHasKill = 1u << 18,
};

// What the update loop reads every frame.
struct TweenHot {
    double elapsed = 0;  // independent: seconds since (re)start, delay included; nested: last seek
    double pos = 0;      // seconds inside the current loop
    // Doubles, so a sequence's entry times and its length add up to exactly the same numbers.
    double duration = 0;
    double invDuration = 0;  // value tweens: 1 / duration (0 for no length), saves a division per frame
    double delay = 0;
    float overshoot = 0;
    int loops = 1;  // < 0: endless
    int loop = 0;   // completed loops
    std::uint32_t flags = 0;
    std::uint32_t gen = 1;
    std::uint32_t epoch = 0;  // bumped by every jump (kill, complete, restart, goto): stale renders stop
    float start[4] = {};
    float change[4] = {};   // before the start: the end value as given
    std::uint8_t size = 0;  // floats in the value; 0 for sequences
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    std::function<void(const float*)> set;
    std::shared_ptr<LifeToken> link;
};

struct SeqItem {
    double at = 0;
    std::uint32_t child = kNoChild;  // kNoChild: a callback
    std::function<void()> callback;
    static constexpr std::uint32_t kNoChild = 0xffffffffu;
};

// What only creation, callbacks and id look-ups read.
struct TweenCold {
    std::function<void(float*)> get;
    std::function<void()> onStart, onUpdate, onStep, onComplete, onKill;
    std::string textId;
    bool hasTextId = false;
    const void* ptrId = nullptr;
    const void* target = nullptr;
    std::uint32_t parent = SeqItem::kNoChild;
    // Sequences
    std::vector<SeqItem> items;  // sorted by `at`, insertion order among equals
    double lastAt = 0;           // where Join places its tween
};

constexpr std::uint32_t kChunkBits = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

struct Chunk {
    std::array<TweenHot, kChunkSize> hot;
    std::array<TweenCold, kChunkSize> cold;
};

enum class Callback { Start, Update, Step, Complete, Kill };

class TweenWorld {
public:
    TweenWorld() = default;
    ~TweenWorld();

    TweenHot& H(std::uint32_t i) { return chunks_[i >> kChunkBits]->hot[i & (kChunkSize - 1)]; }
    TweenCold& C(std::uint32_t i) { return chunks_[i >> kChunkBits]->cold[i & (kChunkSize - 1)]; }
    const TweenHot& H(std::uint32_t i) const { return chunks_[i >> kChunkBits]->hot[i & (kChunkSize - 1)]; }
    const TweenCold& C(std::uint32_t i) const { return chunks_[i >> kChunkBits]->cold[i & (kChunkSize - 1)]; }

    // The record behind a handle, or null when the handle is stale.
    TweenHot* Find(std::uint32_t i, std::uint32_t gen);
    const TweenHot* Find(std::uint32_t i, std::uint32_t gen) const;

    std::uint32_t CreateValue(int size, const float* end, float duration,
                              std::function<void(const float*)> set, std::function<void(float*)> get);
    std::uint32_t CreateSequence();

    void Update(float scaledDt, float realDt);

    // Control on one record (index already validated by the caller).
    void Kill(std::uint32_t i, bool complete, bool silent);
    void Complete(std::uint32_t i);
    void Pause(std::uint32_t i);
    void Play(std::uint32_t i);
    void Restart(std::uint32_t i, bool includeDelay);
    void Goto(std::uint32_t i, double seconds, bool andPlay);
    void From(std::uint32_t i, bool relative);
    void SetCallback(std::uint32_t i, Callback which, std::function<void()> fn);

    // Sequence building. `child` == kNoChild with `fn` adds a callback.
    enum class Place { Append, Prepend, Join, Insert };
    void AddToSequence(std::uint32_t seq, Place place, double at, std::uint32_t child, std::uint32_t childGen,
                       std::function<void()> fn);
    void AddInterval(std::uint32_t seq, bool prepend, double seconds);

    // Id operations over independent tweens. `match(cold)` picks; `act(index)` runs.
    template <class Match, class Act>
    int ForEachMatch(Match match, Act act);
    template <class Match>
    int CountMatches(Match match, bool playingOnly) const;

    double FullDuration(const TweenHot& h) const;  // loops included, delay not; endless: one loop
    bool IsNested(std::uint32_t i) const { return (H(i).flags & kNested) != 0; }

    Ease defaultEase = Ease::OutQuad;

    // Defers releases while any update or callback is running.
    struct Scope {
        explicit Scope(TweenWorld& w) : world(w) { ++world.depth_; }
        ~Scope() {
            if (--world.depth_ == 0) world.Flush();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        TweenWorld& world;
    };

private:
    std::uint32_t Alloc();
    void Flush();
    void Release(std::uint32_t i);

    bool Ok(std::uint32_t i, std::uint32_t epoch) const {
        const TweenHot& h = H(i);
        return (h.flags & (kAlive | kKilled)) == kAlive && h.epoch == epoch;
    }
    static bool Live(const TweenHot& h) { return !h.link || h.link->alive; }

    void Advance(std::uint32_t i, float dt);
    bool Startup(std::uint32_t i);
    void RenderTo(std::uint32_t i, double t, bool itemCallbacks);
    bool Apply(std::uint32_t i);
    bool SequencePasses(std::uint32_t i, int oldLoop, double oldPos, bool wasDone, int newLoop, double newPos,
                        bool done, bool itemCallbacks);
    bool Pass(std::uint32_t seq, double from, double to, bool inclusiveFrom, bool itemCallbacks);
    void ChildSeek(std::uint32_t child, double t, bool itemCallbacks);
    void Rewind(std::uint32_t i);
    double SeqTime(const TweenHot& h, int loop, double x) const;
    static void Display(const TweenHot& h, int loop, double pos, bool done, int& outLoop, double& outPos);

    void Fire(std::uint32_t i, Callback which);
    void Invoke(std::uint32_t i, const std::function<void()>& fn);
    std::string Origin(std::uint32_t i) const;
    void LogThrow(std::uint32_t i, const char* what);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::uint32_t count_ = 0;             // records handed out so far (chunks hold at least this many)
    std::vector<std::uint32_t> free_;     // released records, reused first
    std::vector<std::uint32_t> running_;  // independent tweens in creation order
    std::vector<std::uint32_t> pending_;  // created during Update: join running_ afterwards
    std::vector<std::uint32_t> dead_;     // killed, to release at depth 0
    std::vector<std::function<void()>> retired_;  // callbacks replaced while one may be running
    bool runningDirty_ = false;
    bool updating_ = false;
    int depth_ = 0;
};

template <class Match, class Act>
int TweenWorld::ForEachMatch(Match match, Act act) {
    Scope scope(*this);
    // Snapshot both lists: tweens that callbacks create while this runs are not acted on.
    std::vector<std::uint32_t> picked;
    for (const auto* list : {&running_, &pending_})
        for (std::uint32_t i : *list) {
            const TweenHot& h = H(i);
            if ((h.flags & (kAlive | kKilled | kNested)) == kAlive && match(C(i))) picked.push_back(i);
        }
    int n = 0;
    for (std::uint32_t i : picked) {
        if ((H(i).flags & (kAlive | kKilled)) != kAlive) continue;  // killed by an earlier callback
        act(i);
        ++n;
    }
    return n;
}

template <class Match>
int TweenWorld::CountMatches(Match match, bool playingOnly) const {
    int n = 0;
    for (const auto* list : {&running_, &pending_})
        for (std::uint32_t i : *list) {
            const TweenHot& h = H(i);
            if ((h.flags & (kAlive | kKilled | kNested)) != kAlive) continue;
            if (playingOnly && (h.flags & (kPlaying | kDone)) != kPlaying) continue;
            if (match(C(i))) ++n;
        }
    return n;
}

}  // namespace engine::tween_detail

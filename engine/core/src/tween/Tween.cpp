// The handles: each call finds its record (or nothing) and forwards to the world.
#include "engine/Tween.h"

#include <algorithm>
#include <string>

#include "TweenWorld.h"
#include "engine/Log.h"

namespace engine {

using tween_detail::Callback;
using tween_detail::TweenHot;
using tween_detail::TweenWorld;
namespace td = tween_detail;

// The generation ties a handle to one use of a slot. Release raises it, so an old handle finds
// nothing instead of the slot's next tween.
Tween::Tween(TweenManager* manager, std::uint32_t index, std::uint32_t gen)
    : manager_(manager), index_(index), gen_(gen) {}

// Null once the manager is gone, so dereference the result only after Record() has succeeded.
TweenWorld* Tween::World() const {
    TweenManager* m = manager_.Get();
    return m ? m->world_.get() : nullptr;
}

TweenHot* Tween::Record() const {
    TweenWorld* w = World();
    return w ? w->Find(index_, gen_) : nullptr;
}

// Gate for the control calls. A nested tween gets its time from its parent's timeline, so moving
// it alone would put the two out of step; the settings use Record() and still work on it.
TweenHot* Tween::Steerable(const char* what) const {
    TweenHot* h = Record();
    if (h && (h->flags & td::kNested)) {
        Log::Warning(std::string("Tween::") + what +
                     " on a tween inside a sequence: steer the sequence instead");
        return nullptr;
    }
    return h;
}

// Compares identity only: two handles to the same dead tween are still equal.
bool Tween::operator==(const Tween& other) const {
    return manager_ == other.manager_ && index_ == other.index_ && gen_ == other.gen_;
}

// --- state

bool Tween::IsActive() const { return Record() != nullptr; }

bool Tween::IsPlaying() const {
    const TweenHot* h = Record();
    // kPlaying is set from creation, so a tween still waiting out its delay counts as playing.
    return h && (h->flags & (td::kPlaying | td::kDone)) == td::kPlaying;
}

bool Tween::IsComplete() const {
    const TweenHot* h = Record();
    // With auto-kill on, the record is killed right after its completion callback, and from then
    // on this returns false.
    return h && (h->flags & td::kDone);
}

float Tween::ProgressFraction(bool includeLoops) const {
    const TweenHot* h = Record();
    if (!h || !(h->flags & td::kStarted)) return 0;
    if (h->flags & td::kDone) return 1;
    if (h->duration <= 0) return 0;
    if (!includeLoops || h->loops < 0) return static_cast<float>(h->pos / h->duration);
    // With a duration of 2 and 4 loops, one second into the second loop gives (1 * 2 + 1) / (2 *
    // 4) = 0.375; without loops it is 0.5.
    return static_cast<float>((h->loop * h->duration + h->pos) / (h->duration * h->loops));
}

float Tween::Elapsed(bool includeLoops) const {
    const TweenHot* h = Record();
    if (!h || !(h->flags & td::kStarted)) return 0;
    // A finished record holds loop == loops and pos == duration, so the running formula would
    // count one loop too many: 3 loops of 2 seconds would give 8 instead of 6.
    if (h->flags & td::kDone) return static_cast<float>(includeLoops ? h->duration * h->loops : h->duration);
    return static_cast<float>(includeLoops ? h->loop * h->duration + h->pos : h->pos);
}

float Tween::Duration(bool includeLoops) const {
    const TweenHot* h = Record();
    if (!h) return 0;
    // An endless tween has no total, so it reports the length of one loop.
    return static_cast<float>(includeLoops && h->loops > 0 ? h->duration * h->loops : h->duration);
}

int Tween::LoopsDone() const {
    const TweenHot* h = Record();
    return h ? h->loop : 0;
}

// --- settings

Tween& Tween::SetDelay(float seconds) {
    // The comparison also turns NaN into 0. Set delay and loops before adding the tween to a
    // sequence, which uses them at that moment to work out its own length.
    if (TweenHot* h = Record()) h->delay = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::WithEase(Ease ease, float overshoot) {
    if (TweenHot* h = Record()) {
        h->ease = ease;
        h->overshoot = overshoot;
    }
    return *this;
}

Tween& Tween::Repeat(int loops, LoopType type) {
    if (TweenHot* h = Record()) {
        // Any negative count becomes -1, the endless mark, and 0 becomes 1.
        h->loops = loops < 0 ? -1 : std::max(loops, 1);
        h->loopType = type;
    }
    return *this;
}

Tween& Tween::SetId(std::string_view id) {
    if (Record()) {
        td::TweenCold& c = World()->C(index_);
        // Text id and pointer id replace each other; the target is kept apart and survives both.
        c.textId.assign(id);
        c.hasTextId = true;
        c.ptrId = nullptr;
    }
    return *this;
}

Tween& Tween::SetId(const void* id) {
    if (Record()) {
        td::TweenCold& c = World()->C(index_);
        c.textId.clear();
        c.hasTextId = false;
        c.ptrId = id;
    }
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    if (Record()) World()->C(index_).target = target;
    return *this;
}

namespace {
// Accepts null so that the setters can pass Record() straight in.
void SetFlag(TweenHot* h, std::uint32_t bit, bool on) {
    if (!h) return;
    if (on)
        h->flags |= bit;
    else
        h->flags &= ~bit;
}
}  // namespace

Tween& Tween::SetRealClock(bool unscaled) {
    SetFlag(Record(), td::kUnscaled, unscaled);
    return *this;
}

Tween& Tween::SetDisposeWhenDone(bool autoKill) {
    // Read only at the moment of completion, after the completion callback, so that callback can
    // still change it. Setting it on a tween that has already finished does not kill it.
    SetFlag(Record(), td::kAutoKill, autoKill);
    return *this;
}

Tween& Tween::SetByOffset(bool relative) {
    // Takes effect when Startup captures the start value; after that, or after From, it no longer
    // changes the end.
    SetFlag(Record(), td::kRelative, relative);
    return *this;
}

Tween& Tween::SetRotateMode(RotateMode mode) {
    SetFlag(Record(), td::kShortestAngle, mode == RotateMode::Fast);
    return *this;
}

Tween& Tween::BindLifetime(std::shared_ptr<LifeToken> token) {
    if (TweenHot* h = Record()) h->link = std::move(token);
    return *this;
}

Tween& Tween::From(bool relative) {
    if (Record()) World()->From(index_, relative);
    return *this;
}

Tween& Tween::WhenStarted(std::function<void()> fn) {
    // Fires from Startup only. Rewinding keeps kStarted, so a restarted tween does not fire it
    // again.
    if (Record()) World()->SetCallback(index_, Callback::Start, std::move(fn));
    return *this;
}

Tween& Tween::WhenStepped(std::function<void()> fn) {
    // Runs once per render, after the value is written, however many loops that render crossed.
    if (Record()) World()->SetCallback(index_, Callback::Update, std::move(fn));
    return *this;
}

Tween& Tween::WhenLoopDone(std::function<void()> fn) {
    // Runs once for each loop crossed, the last one included, after the update callback and before
    // the completion one.
    if (Record()) World()->SetCallback(index_, Callback::Step, std::move(fn));
    return *this;
}

Tween& Tween::WhenDone(std::function<void()> fn) {
    if (Record()) World()->SetCallback(index_, Callback::Complete, std::move(fn));
    return *this;
}

Tween& Tween::WhenKilled(std::function<void()> fn) {
    if (Record()) World()->SetCallback(index_, Callback::Kill, std::move(fn));
    return *this;
}

// --- control

void Tween::Kill(bool complete) {
    // Not silent, so the kill callback may still run.
    if (Steerable("Kill")) World()->Kill(index_, complete, false);
}

void Tween::Complete() {
    if (Steerable("Complete")) World()->Complete(index_);
}

Tween& Tween::Pause() {
    if (Steerable("Pause")) World()->Pause(index_);
    return *this;
}

Tween& Tween::Play() {
    if (Steerable("Play")) World()->Play(index_);
    return *this;
}

Tween& Tween::Restart(bool includeDelay) {
    if (Steerable("Restart")) World()->Restart(index_, includeDelay);
    return *this;
}

Tween& Tween::Goto(float seconds, bool andPlay) {
    if (Steerable("Goto")) World()->Goto(index_, seconds, andPlay);
    return *this;
}

// --- sequences

namespace {
using Place = TweenWorld::Place;
}

TweenSequence& TweenSequence::Append(const Tween& tween) {
    // An index means something only in its own world. A tween from another one is passed with
    // generation 0, which Release skips on wrap-around, so that it does not match an unrelated
    // record here.
    if (Record())
        World()->AddToSequence(index_, Place::Append, 0, tween.index_,
                               tween.World() == World() ? tween.gen_ : 0, {});
    return *this;
}

TweenSequence& TweenSequence::Prepend(const Tween& tween) {
    if (Record())
        World()->AddToSequence(index_, Place::Prepend, 0, tween.index_,
                               tween.World() == World() ? tween.gen_ : 0, {});
    return *this;
}

TweenSequence& TweenSequence::Join(const Tween& tween) {
    if (Record())
        World()->AddToSequence(index_, Place::Join, 0, tween.index_,
                               tween.World() == World() ? tween.gen_ : 0, {});
    return *this;
}

TweenSequence& TweenSequence::Insert(float atSeconds, const Tween& tween) {
    if (Record())
        World()->AddToSequence(index_, Place::Insert, atSeconds, tween.index_,
                               tween.World() == World() ? tween.gen_ : 0, {});
    return *this;
}

TweenSequence& TweenSequence::AddGap(float seconds) {
    // The gap also moves the point Join uses to the gap's start: after 2 seconds of content,
    // AddGap(1) followed by Join places the tween at 2, not 3.
    if (Record()) World()->AddInterval(index_, false, seconds);
    return *this;
}

TweenSequence& TweenSequence::PrefixGap(float seconds) {
    if (Record()) World()->AddInterval(index_, true, seconds);
    return *this;
}

TweenSequence& TweenSequence::AddCall(std::function<void()> fn) {
    // kNoChild marks a callback entry. It has no length, so the next Append lands at the same
    // time.
    if (Record()) World()->AddToSequence(index_, Place::Append, 0, td::SeqItem::kNoChild, 0, std::move(fn));
    return *this;
}

TweenSequence& TweenSequence::PrefixCall(std::function<void()> fn) {
    if (Record()) World()->AddToSequence(index_, Place::Prepend, 0, td::SeqItem::kNoChild, 0, std::move(fn));
    return *this;
}

TweenSequence& TweenSequence::CallAt(float atSeconds, std::function<void()> fn) {
    if (Record())
        World()->AddToSequence(index_, Place::Insert, atSeconds, td::SeqItem::kNoChild, 0, std::move(fn));
    return *this;
}

}  // namespace engine

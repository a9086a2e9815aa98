/*
 * Creates tweens and sequences in a TweenWorld it owns, and finds existing ones by text id or
 * pointer, or takes them all, to steer or count them. A new record comes back as a handle made of
 * the manager, the record's index and its current generation. The bulk calls pair a matcher on the
 * cold data with an action on the index, so they go straight to the world and skip the
 * nested-tween check in the handles. The functions in namespace tweens forward to the current
 * manager and give an inert result when there is none.
 */
#include <string>

#include "TweenWorld.h"
#include "engine/Log.h"
#include "engine/Tween.h"

namespace engine {

using tween_detail::TweenCold;
using tween_detail::TweenWorld;

TweenManager::TweenManager() : world_(std::make_unique<TweenWorld>()) {}

TweenManager::~TweenManager() {
    Tracked::Kill();  // handles go inert before the records disappear
    // Only the current manager clears the pointer, so destroying another one leaves the current
    // one in place.
    if (current_ == this) current_ = nullptr;
}

// Both clocks go in; each tween's kUnscaled flag decides which one moves it.
void TweenManager::Update(float scaledDt, float realDt) { world_->Update(scaledDt, realDt); }

Tween TweenManager::CreateValue(int size, const float* end, float duration,
                                std::function<void(const float*)> set, std::function<void(float*)> get) {
    std::uint32_t i = world_->CreateValue(size, end, duration, std::move(set), std::move(get));
    // The generation must be read now, while the index still belongs to this tween.
    return Tween(this, i, world_->H(i).gen);
}

Tween TweenManager::Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    // The getter returns a constant, so the tween starts at `from` without reading anything from
    // outside. An empty onValue is allowed: the tween then only keeps time and fires its
    // callbacks.
    return To([from] { return from; },
              [fn = std::move(onValue)](float v) {
                  if (fn) fn(v);
              },
              to, duration);
}

TweenSequence TweenManager::Sequence() {
    std::uint32_t i = world_->CreateSequence();
    return TweenSequence(this, i, world_->H(i).gen);
}

// --- by id or target

namespace {
// The matcher keeps a view, not a copy, so the id's characters must outlive it. hasTextId
// separates a tween without an id from one whose id is empty.
auto ByText(std::string_view id) {
    return [id](const TweenCold& c) { return c.hasTextId && c.textId == id; };
}
// Matches the pointer id or the target. The null test matters: without it, a null argument would
// match the tweens that have no pointer id or no target.
auto ByPointer(const void* p) {
    return [p](const TweenCold& c) { return p && (c.ptrId == p || c.target == p); };
}
auto Any() {
    return [](const TweenCold&) { return true; };
}
}  // namespace

int TweenManager::Kill(std::string_view id, bool complete) {
    // The last argument is `silent`; false lets kill callbacks run.
    return world_->ForEachMatch(ByText(id), [&](std::uint32_t i) { world_->Kill(i, complete, false); });
}
int TweenManager::Kill(const void* idOrTarget, bool complete) {
    return world_->ForEachMatch(ByPointer(idOrTarget),
                                [&](std::uint32_t i) { world_->Kill(i, complete, false); });
}
int TweenManager::KillEvery(bool complete) {
    return world_->ForEachMatch(Any(), [&](std::uint32_t i) { world_->Kill(i, complete, false); });
}

int TweenManager::Complete(std::string_view id) {
    // The world's Complete leaves endless and already finished tweens as they are.
    return world_->ForEachMatch(ByText(id), [&](std::uint32_t i) { world_->Complete(i); });
}
int TweenManager::Complete(const void* idOrTarget) {
    return world_->ForEachMatch(ByPointer(idOrTarget), [&](std::uint32_t i) { world_->Complete(i); });
}

int TweenManager::Pause(std::string_view id) {
    return world_->ForEachMatch(ByText(id), [&](std::uint32_t i) { world_->Pause(i); });
}
int TweenManager::Pause(const void* idOrTarget) {
    return world_->ForEachMatch(ByPointer(idOrTarget), [&](std::uint32_t i) { world_->Pause(i); });
}

int TweenManager::Play(std::string_view id) {
    // A finished tween does not resume this way; it needs Restart.
    return world_->ForEachMatch(ByText(id), [&](std::uint32_t i) { world_->Play(i); });
}
int TweenManager::Play(const void* idOrTarget) {
    return world_->ForEachMatch(ByPointer(idOrTarget), [&](std::uint32_t i) { world_->Play(i); });
}

int TweenManager::Restart(std::string_view id) {
    return world_->ForEachMatch(ByText(id), [&](std::uint32_t i) { world_->Restart(i, true); });
}
int TweenManager::Restart(const void* idOrTarget) {
    return world_->ForEachMatch(ByPointer(idOrTarget), [&](std::uint32_t i) { world_->Restart(i, true); });
}

// The flag goes straight to CountMatches: false counts on the same terms as TotalActive, true on
// those of CountRunning.
bool TweenManager::HasRunningTween(std::string_view id, bool alsoCheckPlaying) const {
    return world_->CountMatches(ByText(id), alsoCheckPlaying) > 0;
}
bool TweenManager::HasRunningTween(const void* idOrTarget, bool alsoCheckPlaying) const {
    return world_->CountMatches(ByPointer(idOrTarget), alsoCheckPlaying) > 0;
}

int TweenManager::CountRunningFor(std::string_view id) const {
    return world_->CountMatches(ByText(id), true);
}
int TweenManager::CountRunningFor(const void* idOrTarget) const {
    return world_->CountMatches(ByPointer(idOrTarget), true);
}

int TweenManager::TotalActive() const { return world_->CountMatches(Any(), false); }
int TweenManager::CountRunning() const { return world_->CountMatches(Any(), true); }

// Copied into a value tween when it is created, so existing tweens keep theirs. Sequences start
// out linear whatever this is.
void TweenManager::SetDefaultEase(Ease ease) { world_->defaultEase = ease; }
Ease TweenManager::DefaultEase() const { return world_->defaultEase; }

// --- on the current manager

namespace tweens {

// Logs on every call made without a current manager; the functions below then return an empty
// handle, 0 or false, so callers need no check of their own.
TweenManager* Manager() {
    TweenManager* m = TweenManager::Current();
    if (!m) Log::Error("tweens: no current TweenManager");
    return m;
}

Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    TweenManager* m = Manager();
    return m ? m->Virtual(from, to, duration, std::move(onValue)) : Tween();
}
TweenSequence Sequence() {
    TweenManager* m = Manager();
    return m ? m->Sequence() : TweenSequence();
}
int Kill(std::string_view id, bool complete) {
    TweenManager* m = Manager();
    return m ? m->Kill(id, complete) : 0;
}
int Kill(const void* idOrTarget, bool complete) {
    TweenManager* m = Manager();
    return m ? m->Kill(idOrTarget, complete) : 0;
}
int Complete(std::string_view id) {
    TweenManager* m = Manager();
    return m ? m->Complete(id) : 0;
}
int Complete(const void* idOrTarget) {
    TweenManager* m = Manager();
    return m ? m->Complete(idOrTarget) : 0;
}
int Pause(std::string_view id) {
    TweenManager* m = Manager();
    return m ? m->Pause(id) : 0;
}
int Pause(const void* idOrTarget) {
    TweenManager* m = Manager();
    return m ? m->Pause(idOrTarget) : 0;
}
int Play(std::string_view id) {
    TweenManager* m = Manager();
    return m ? m->Play(id) : 0;
}
int Play(const void* idOrTarget) {
    TweenManager* m = Manager();
    return m ? m->Play(idOrTarget) : 0;
}
bool HasRunningTween(std::string_view id, bool alsoCheckPlaying) {
    TweenManager* m = Manager();
    return m && m->HasRunningTween(id, alsoCheckPlaying);
}
bool HasRunningTween(const void* idOrTarget, bool alsoCheckPlaying) {
    TweenManager* m = Manager();
    return m && m->HasRunningTween(idOrTarget, alsoCheckPlaying);
}
int CountRunningFor(std::string_view id) {
    TweenManager* m = Manager();
    return m ? m->CountRunningFor(id) : 0;
}
int CountRunningFor(const void* idOrTarget) {
    TweenManager* m = Manager();
    return m ? m->CountRunningFor(idOrTarget) : 0;
}
int KillEvery(bool complete) {
    TweenManager* m = Manager();
    return m ? m->KillEvery(complete) : 0;
}

}  // namespace tweens

}  // namespace engine

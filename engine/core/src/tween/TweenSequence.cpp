// Sequences: the timeline walk that drives nested tweens and fires entry callbacks, and building.
#include <algorithm>

#include "EaseCurves.h"
#include "TweenWorld.h"
#include "engine/Log.h"

namespace engine::tween_detail {

namespace {
// Entry times are compared with this slack so that an entry exactly at a frame's end fires in
// that frame and not again in the next.
constexpr double kTimeEps = 1e-9;
constexpr std::uint32_t kNoChild = SeqItem::kNoChild;
}  // namespace

void TweenWorld::Display(const TweenHot& h, int loop, double pos, bool done, int& outLoop, double& outPos) {
    if (done) {
        outLoop = h.loops > 0 ? h.loops - 1 : 0;
        outPos = h.duration;
    } else {
        outLoop = loop;
        outPos = pos;
    }
}

// The sequence's own timeline position for loop `loop` at `x` seconds into it.
double TweenWorld::SeqTime(const TweenHot& h, int loop, double x) const {
    double s = (h.loopType == LoopType::PingPong && (loop & 1)) ? h.duration - x : x;
    if (h.ease != Ease::Linear && h.duration > 0)
        s = ease_detail::Evaluate(h.ease, static_cast<float>(s / h.duration), h.overshoot) * h.duration;
    return s;
}

// Walks the timeline from the old to the new state, loop by loop, so every callback on the way
// fires once and restarting loops put their tweens back to the start in between.
bool TweenWorld::SequencePasses(std::uint32_t i, int oldLoop, double oldPos, bool wasDone, int newLoop,
                                double newPos, bool done, bool itemCallbacks) {
    TweenHot& h = H(i);
    bool fresh = (h.flags & kFresh) != 0;
    if (h.duration <= 0) {
        if (!Pass(i, 0, 0, true, itemCallbacks)) return false;
        h.flags &= ~kFresh;
        return true;
    }
    int l0, l1;
    double p0, p1;
    Display(h, oldLoop, oldPos, wasDone, l0, p0);
    Display(h, newLoop, newPos, done, l1, p1);
    if (l1 < l0 || (l1 == l0 && p1 < p0))  // backwards (a seek or a yoyo parent): straight there
        return Pass(i, SeqTime(h, l0, p0), SeqTime(h, l1, p1), false, false);
    int l = l0;
    double p = p0;
    while (l < l1) {
        if (!Pass(i, SeqTime(h, l, p), SeqTime(h, l, h.duration), fresh, itemCallbacks)) return false;
        fresh = false;
        ++l;
        p = 0;
        if (h.loopType != LoopType::PingPong) {
            if (!Pass(i, SeqTime(h, l - 1, h.duration), SeqTime(h, l, 0), false, false)) return false;
            fresh = true;
        }
    }
    if (!Pass(i, SeqTime(h, l, p), SeqTime(h, l, p1), fresh, itemCallbacks)) return false;
    h.flags &= ~kFresh;
    return true;
}

// One stretch of the timeline. Forwards: callbacks in (from, to] ([from, to] when inclusive),
// entries in time order. Backwards: callbacks in [to, from), entries in reverse order, so the
// earliest tween on a shared value writes last.
bool TweenWorld::Pass(std::uint32_t seq, double from, double to, bool inclusiveFrom, bool itemCallbacks) {
    const std::uint32_t epoch = H(seq).epoch;
    // The item list is frozen once the sequence has started, so references stay valid.
    const std::vector<SeqItem>& items = C(seq).items;
    const std::size_t n = items.size();
    if (to >= from) {
        for (std::size_t k = 0; k < n; ++k) {
            const SeqItem& it = items[k];
            if (it.child == kNoChild) {
                bool after = inclusiveFrom ? it.at >= from - kTimeEps : it.at > from + kTimeEps;
                if (itemCallbacks && after && it.at <= to + kTimeEps) {
                    Invoke(seq, it.callback);
                    if (!Ok(seq, epoch)) return false;
                }
            } else {
                ChildSeek(it.child, to - it.at, itemCallbacks);
                if (!Ok(seq, epoch)) return false;
            }
        }
    } else {
        for (std::size_t k = n; k-- > 0;) {
            const SeqItem& it = items[k];
            if (it.child == kNoChild) {
                if (itemCallbacks && it.at < from - kTimeEps && it.at >= to - kTimeEps) {
                    Invoke(seq, it.callback);
                    if (!Ok(seq, epoch)) return false;
                }
            } else {
                ChildSeek(it.child, to - it.at, itemCallbacks);
                if (!Ok(seq, epoch)) return false;
            }
        }
    }
    return true;
}

// Puts a nested tween at `t` seconds after its place in the sequence (delay included).
void TweenWorld::ChildSeek(std::uint32_t child, double t, bool itemCallbacks) {
    TweenHot& c = H(child);
    if ((c.flags & (kAlive | kKilled)) != kAlive) return;
    if (!Live(c)) {
        Kill(child, false, true);
        return;
    }
    double key = t < c.delay ? -1.0 : std::min(t, c.delay + FullDuration(c));
    if ((c.flags & kSeekSet) && key == c.elapsed) return;  // nothing changed for this one
    c.flags |= kSeekSet;
    c.elapsed = key;
    if (key < 0) {
        if (c.flags & kStarted) Rewind(child);
        return;
    }
    if (!(c.flags & kStarted) && !Startup(child)) return;
    RenderTo(child, key - c.delay, itemCallbacks);
}

// Back to the start state without callbacks (a started tween shows its start value again).
void TweenWorld::Rewind(std::uint32_t i) {
    TweenHot& h = H(i);
    if (h.flags & kSequence) {
        int l;
        double p;
        Display(h, h.loop, h.pos, (h.flags & kDone) != 0, l, p);
        if (!Pass(i, SeqTime(h, l, p), 0, false, false)) return;
        h.flags |= kFresh;
    }
    h.loop = 0;
    h.pos = 0;
    h.flags &= ~kDone;
    if (!(h.flags & kSequence) && (h.flags & kStartCaptured)) Apply(i);
}

void TweenWorld::AddToSequence(std::uint32_t seq, Place place, double at, std::uint32_t child,
                               std::uint32_t childGen, std::function<void()> fn) {
    Scope scope(*this);
    TweenHot& s = H(seq);
    if (s.flags & kStarted) {
        Log::Warning(Origin(seq) + ": a sequence takes new entries only before it starts; entry ignored");
        return;
    }
    SeqItem item;
    double length = 0;
    if (child != kNoChild) {
        TweenHot* c = Find(child, childGen);
        if (!c) {
            Log::Warning(Origin(seq) + ": added tween is no longer active; entry ignored");
            return;
        }
        for (std::uint32_t p = seq; p != kNoChild; p = C(p).parent) {
            if (p == child) {
                Log::Warning(Origin(seq) + ": a sequence cannot contain itself; entry ignored");
                return;
            }
        }
        if (c->flags & (kNested | kStarted)) {
            Log::Warning(Origin(seq) + ": added tween is already started or in a sequence; entry ignored");
            return;
        }
        if (c->loops < 0) {
            Log::Warning(Origin(child) + ": endless loops inside a sequence run once");
            c->loops = 1;
        }
        c->flags |= kNested;
        C(child).parent = seq;
        runningDirty_ = true;
        length = c->delay + FullDuration(*c);
        item.child = child;
    } else {
        item.callback = std::move(fn);
    }
    TweenCold& sc = C(seq);
    if (place == Place::Prepend) {
        for (SeqItem& it : sc.items) it.at += length;
        if (child != kNoChild) sc.lastAt = 0;
        item.at = 0;
        sc.items.insert(sc.items.begin(), std::move(item));
        s.duration += length;
        return;
    }
    switch (place) {
        case Place::Append: item.at = s.duration; break;
        case Place::Join: item.at = sc.lastAt; break;
        default: item.at = at > 0 ? at : 0; break;
    }
    if (child != kNoChild) sc.lastAt = item.at;
    auto pos = std::upper_bound(sc.items.begin(), sc.items.end(), item.at,
                                [](double a, const SeqItem& it) { return a < it.at; });
    s.duration = std::max(s.duration, item.at + length);
    sc.items.insert(pos, std::move(item));
}

void TweenWorld::AddInterval(std::uint32_t seq, bool prepend, double seconds) {
    if (!(seconds > 0)) return;
    TweenHot& s = H(seq);
    if (s.flags & kStarted) {
        Log::Warning(Origin(seq) + ": a sequence takes new entries only before it starts; interval ignored");
        return;
    }
    TweenCold& sc = C(seq);
    if (prepend) {
        for (SeqItem& it : sc.items) it.at += seconds;
        sc.lastAt += seconds;
    } else {
        sc.lastAt = s.duration;
    }
    s.duration += seconds;
}

}  // namespace engine::tween_detail

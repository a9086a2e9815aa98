#!/usr/bin/env python3
"""Rebalances the shipped level set from the games of both simulated players (tools/autoplay
--csv): the star thresholds of every level come from the human-like player's scores, and the
levels that may move are put in the order of their difficulty. Only the thresholds, the order and
the pack-end rewards (which stay with their place) change; the boards are the generator's.
  rebalance.py STRONG.csv HUMAN.csv [LEVEL FOLDER] [--stars-only | --tighten]

Stars, from the scores of the clears (the human-like player's games and the strong player's):
one for any clear (every block to clear scores at least 10 points, so star1 is at most ten times
their count); two above the median clear; three for the best tenth of clears, never above the
best score reached, so that three stars are within reach.

Order: the first pack, the levels that bring in a kind (and so its tutorial) and the booster
levels stay in place; a level may move later freely, and earlier only where no new kind comes in
between (its blocks must be known there). In each pack the levels rise, with a gentle dip after
the fifth and the tenth; a pack's first level is at least BOUNDARY_MARGIN harder than the mean of
the pack before it (the introductions that open a pack are fixed: their ball counts are set by
hand so that they are too). Measure with many seeds (check-levels.sh HUMAN_SEEDS=128): the
order is only as good as the measure.

--tighten changes nothing but ball counts: a level after the last introduction that is clearly
easier than its place (the difficulty rising from 0.62 at the first such level to 0.95 at the
last) loses up to a third of its balls. Play the set again afterwards: a level the strong player
no longer clears gets its file back (git checkout), then rebalance again from the new games."""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelset  # noqa: E402

# The levels that bring in a block kind (tools/levelgen/Content.cpp) and the booster levels.
INTRODUCTIONS = [1, 2, 4, 6, 8, 11, 13, 16, 18, 21, 25, 31, 34, 38, 42, 46, 51, 56, 61, 66, 71, 76,
                 81, 86, 91, 96, 101, 106, 111, 116, 121]
BOOSTER_LEVELS = [9, 14, 23, 29]
# Codes that do not count toward the clear (items, the unbreakable block, portals).
NOT_TO_CLEAR = {-1, 5, 6, 7, 9, 15, 16, 24, 25, 33, 36, 37}


pack_of = levelset.pack_of
ends_pack = levelset.ends_pack
# How much harder than the pack before it a pack's first level is made, where it may move: the
# difficulty of a level measured on other seeds (or at another place, which plays other games)
# moves by about 0.04.
BOUNDARY_MARGIN = 0.05


def floor10(v):
    return int(v // 10) * 10


def ceil10(v):
    return int(math.ceil(v / 10.0)) * 10


def quantile(values, q):
    v = sorted(values)
    if not v:
        return 0
    pos = q * (len(v) - 1)
    lo = int(math.floor(pos))
    hi = min(len(v) - 1, lo + 1)
    return v[lo] + (v[hi] - v[lo]) * (pos - lo)


def thresholds(level, human, strong):
    to_clear = sum(1 for t in level["tiles"] if t["type"] not in NOT_TO_CLEAR)
    clears = sorted([g["score"] for g in human if g["cleared"]] +
                    [g["score"] for g in strong if g["cleared"]])
    star1 = max(10, floor10(10 * to_clear))
    if len(clears) >= 3:
        star2 = ceil10(quantile(clears, 0.5) + 1)
        star3 = min(ceil10(quantile(clears, 0.9)), floor10(clears[-1]))
    elif clears:  # one or two clears: two stars above the lower, three for the higher
        star2 = ceil10(clears[0] + 1)
        star3 = floor10(clears[-1])
    else:  # never cleared (the strong-player test fails anyway): the generator's own thresholds
        return level["star1"], level["star2"], level["star3"]
    star2 = max(star2, star1 + 10)
    star3 = max(star3, star2 + 10)
    return star1, star2, star3


def new_order(diff):
    """Position -> the level (by its old number) that goes there."""
    count = len(diff)
    fixed = set(range(1, 11)) | set(INTRODUCTIONS) | set(BOOSTER_LEVELS)
    last_intro = max(INTRODUCTIONS)
    order = {n: n for n in range(1, count + 1)}
    # Segments: between two introductions a level may move both ways; after the last one freely.
    segments = {}
    for n in range(1, count + 1):
        if n in fixed:
            continue
        seg = sum(1 for i in INTRODUCTIONS if i <= n) if n < last_intro else len(INTRODUCTIONS)
        segments.setdefault(seg, []).append(n)
    for places in segments.values():
        levels = sorted(places, key=lambda n: diff[n])
        # Per pack, a gentle dip after its fifth and tenth level: swap those with the next.
        by_pack = {}
        for i, p in enumerate(places):
            by_pack.setdefault(pack_of(p), []).append(i)
        for idx in by_pack.values():
            for k in (4, 9):
                if k + 1 < len(idx) and not ends_pack(places[idx[k + 1]]):
                    a, b = idx[k], idx[k + 1]
                    levels[a], levels[b] = levels[b], levels[a]
        for p, n in zip(places, levels):
            order[p] = n
    # No pack harder than the next one's first level: where that level may move and is not hard
    # enough, the easiest level of its pack (and segment) that is goes first instead. The pack
    # keeps its levels, so the mean of every pack stays as it is.
    groups = levelset.packs(count)
    for k in range(1, len(groups)):
        start = groups[k][0]
        need = sum(diff[order[n]] for n in groups[k - 1]) / len(groups[k - 1]) + BOUNDARY_MARGIN
        if start in fixed or diff[order[start]] >= need:
            continue
        seg = next(s for s in segments.values() if start in s)
        places = [p for p in seg if pack_of(p) == k]
        levels = [order[p] for p in places]
        hard = [i for i, n in enumerate(levels) if diff[n] >= need]
        if hard:
            pick = min(hard, key=lambda i: diff[levels[i]])
        else:  # none is: the hardest of them
            pick = max(range(len(levels)), key=lambda i: diff[levels[i]])
        levels.insert(0, levels.pop(pick))
        for p, n in zip(places, levels):
            order[p] = n
    return order


def tighten(levels, diff):
    first = max(INTRODUCTIONS) + 1
    last = max(levels)
    changed = 0
    for n in range(first, last + 1):
        target = 0.62 + (0.95 - 0.62) * (n - first) / max(1, last - first)
        gap = target - diff[n]
        if gap > 0.1:
            level = levels[n]
            level["ballCount"] = max(3, int(round(level["ballCount"] * (1 - min(0.33, gap)))))
            changed += 1
    return changed


def main(argv):
    stars_only = "--stars-only" in argv
    if "--tighten" in argv:
        args = [a for a in argv[1:] if a != "--tighten"]
        strong, human = levelset.read_games(args[0]), levelset.read_games(args[1])
        folder = args[2] if len(args) > 2 else levelset.LEVEL_FOLDER
        count = len([f for f in os.listdir(folder) if f.endswith(".txt")])
        levels = {n: levelset.read_level(folder, n) for n in range(1, count + 1)}
        diff = {n: levelset.difficulty(human.get(n, []), levels[n]) for n in levels}
        changed = tighten(levels, diff)
        for n, level in levels.items():
            levelset.write_level(folder, n, level)
        print("rebalance: %d levels lost balls" % changed)
        return 0
    args = [a for a in argv[1:] if a != "--stars-only"]
    if len(args) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    strong, human = levelset.read_games(args[0]), levelset.read_games(args[1])
    folder = args[2] if len(args) > 2 else levelset.LEVEL_FOLDER
    count = len([f for f in os.listdir(folder) if f.endswith(".txt")])
    levels = {n: levelset.read_level(folder, n) for n in range(1, count + 1)}
    diff = {n: levelset.difficulty(human.get(n, []), levels[n]) for n in levels}
    for n, level in levels.items():
        level["star1"], level["star2"], level["star3"] = thresholds(level, human.get(n, []), strong.get(n, []))
    order = {n: n for n in levels} if stars_only else new_order(diff)
    moved = 0
    for p in range(1, count + 1):
        level = dict(levels[order[p]])
        level["reward"] = levels[p]["reward"] if ends_pack(p) else 0
        moved += order[p] != p
        levelset.write_level(folder, p, level)
    print("rebalance: %d levels, %d moved, thresholds from %d human-like games"
          % (count, moved, sum(len(g) for g in human.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

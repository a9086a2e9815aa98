#!/usr/bin/env python3
"""The level report: one row per level from the games of both simulated players, and beside it a
plot of difficulty and stars over the level number.
  report.py STRONG.csv HUMAN.csv REPORT.csv PLOT.png [LEVEL FOLDER]
The row's turns, score and stars are those of the human-like player's first seed; the plot's
difficulty and stars are over all of its seeds. Prints, per pack, the rule between packs (no pack
harder, by its mean difficulty, than the next one's first level) and exits with 3 when a pack
breaks it by more than the noise of the measure (two standard errors: with 64 games a level,
about 0.06)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelset  # noqa: E402

PACK_ENDS = [10 + 15 * k for k in range(24)]


def check_boundaries(human, folder, count):
    """Prints the rule between packs, one line per pack; returns the packs that break it."""
    levels = {n: levelset.read_level(folder, n) for n in range(1, count + 1)}
    broken, close = [], 0
    for pack, first, last, mean, head, d, margin, noise in levelset.boundaries(human, levels):
        if margin >= 0:
            verdict = "holds"
        elif margin >= -noise:
            verdict = "within the noise"
            close += 1
        else:
            verdict = "BROKEN"
            broken.append(pack)
        print("pack %2d (levels %3d-%3d): mean difficulty %.3f, next first level %3d: %.3f, "
              "margin %+.3f (noise %.3f) %s" % (pack, first, last, mean, head, d, margin, noise, verdict))
    rows = len(levelset.packs(count)) - 1
    print("packs: the rule holds at %d of %d boundaries, %d within the noise, %d broken"
          % (rows - close - len(broken), rows, close, len(broken)))
    return broken


def main(argv):
    if len(argv) not in (5, 6):
        sys.stderr.write(__doc__)
        return 2
    strong, human = levelset.read_games(argv[1]), levelset.read_games(argv[2])
    report, plot = argv[3], argv[4]
    folder = argv[5] if len(argv) > 5 else levelset.LEVEL_FOLDER
    levels = sorted(set(strong) | set(human))
    diff, mean_stars, rate = [], [], []
    with open(report, "w") as out:
        out.write("level,strong_cleared,human_cleared,turns,score,stars\n")
        for n in levels:
            s = strong.get(n, [{}])[0]
            games = human.get(n, [])
            h = games[0] if games else {}
            out.write("%d,%d,%d,%d,%d,%d\n" % (n, s.get("cleared", 0), h.get("cleared", 0),
                                               h.get("turns", 0), h.get("score", 0), h.get("stars", 0)))
            diff.append(levelset.difficulty(games, levelset.read_level(folder, n)))
            mean_stars.append(sum(g["stars"] for g in games) / max(1, len(games)))
            rate.append(sum(g["cleared"] for g in games) / max(1, len(games)))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (top, bottom) = plt.subplots(2, 1, figsize=(16, 8), sharex=True)
    top.plot(levels, diff, color="#c0392b", linewidth=0.9, label="difficulty (human-like player)")
    top.plot(levels, [1 - r for r in rate], color="#7f8c8d", linewidth=0.6, alpha=0.7,
             label="share of games lost")
    top.set_ylabel("difficulty (0 easy, 1 never cleared)")
    top.set_ylim(0, 1)
    bottom.plot(levels, mean_stars, color="#f1c40f", linewidth=0.9, label="stars (mean over seeds)")
    lost_strong = [n for n in levels if not strong.get(n, [{}])[0].get("cleared", 0)]
    if lost_strong:
        bottom.scatter(lost_strong, [0] * len(lost_strong), color="black", marker="x",
                       label="not cleared by the strong player")
    bottom.set_ylabel("stars")
    bottom.set_ylim(-0.1, 3.1)
    bottom.set_xlabel("level")
    for ax in (top, bottom):
        for end in PACK_ENDS:
            if levels and end <= levels[-1]:
                ax.axvline(end + 0.5, color="#bdc3c7", linewidth=0.5)
        ax.legend(loc="upper left", fontsize=8)
        ax.grid(axis="y", linewidth=0.3)
    groups = levelset.packs(levels[-1]) if levels else []
    for i, group in enumerate(groups):
        mean = sum(diff[n - 1] for n in group) / len(group)
        top.hlines(mean, group[0] - 0.5, group[-1] + 0.5, color="#2c3e50", linewidth=1.2,
                   label="pack mean" if i == 0 else None)
    top.legend(loc="upper left", fontsize=8)
    fig.suptitle("Level set: difficulty and stars of the human-like player (lines: pack ends)")
    fig.tight_layout()
    fig.savefig(plot, dpi=80)
    plt.close(fig)
    if levels and levels == list(range(1, levels[-1] + 1)) and check_boundaries(human, folder, levels[-1]):
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

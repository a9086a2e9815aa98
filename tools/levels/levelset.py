"""The level set as the simulated players see it: the per-game rows that tools/autoplay writes
(--csv), one level's difficulty from the human-like player's games, and the level files."""

import csv
import json
import math
import os

LEVEL_FOLDER = "content/data/Data/text/B/000_normal/000_normal"


def read_games(path):
    """{level: [game, ...]}, each game a dict of ints (level, seed, cleared, turns, score, stars, balls)."""
    games = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            game = {k: int(v) for k, v in row.items()}
            games.setdefault(game["level"], []).append(game)
    for level in games.values():
        level.sort(key=lambda g: g["seed"])
    return games


def level_path(folder, number):
    return os.path.join(folder, "%d.txt" % number)


def read_level(folder, number):
    with open(level_path(folder, number), encoding="utf-8") as f:
        return json.load(f)


def level_text(level):
    """The file text of a level, as the game's own writer makes it: one compact JSON object."""
    return json.dumps(level, ensure_ascii=False, separators=(",", ":"))


def write_level(folder, number, level):
    path = level_path(folder, number)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(level_text(level))
    os.replace(path + ".tmp", path)


def game_difficulty(game, level):
    """One game's share of the difficulty: 1 for a loss, else how close the clear came to the bottom
    (turns used against the rows the board has, since every row comes one step down per turn) and
    how few of the balls were left."""
    if not game["cleared"]:
        return 1.0
    rows = max(1, level["height"] - 3)  # the blocks start three rows above the bottom
    start = max(1, level["ballCount"])
    return 0.3 * min(1.0, game["turns"] / rows) + 0.1 * min(1.0, start / max(1, game["balls"]))


def difficulty(games, level):
    """0 (every game an easy clear) to 1 (never cleared): mostly the share of games lost, then how
    close the clears came to the bottom and how few of the balls were left (the mean of
    game_difficulty)."""
    if not games:
        return 1.0
    return sum(game_difficulty(g, level) for g in games) / len(games)


def difficulty_error(games, level):
    """The standard error of difficulty(): how far another set of seeds may move it."""
    if len(games) < 2:
        return 1.0
    values = [game_difficulty(g, level) for g in games]
    mean = sum(values) / len(values)
    return math.sqrt(sum((v - mean) ** 2 for v in values) / (len(values) - 1) / len(values))


# Packs: the first holds ten levels, every later one fifteen.
def pack_of(n):
    return 0 if n <= 10 else (n + 4) // 15


def ends_pack(n):
    return n == 10 or (n > 10 and (n - 10) % 15 == 0)


def packs(count):
    """[[level, ...] per pack] for the levels 1 to count."""
    out = []
    for n in range(1, count + 1):
        if pack_of(n) == len(out):
            out.append([])
        out[-1].append(n)
    return out


def boundaries(games, levels):
    """The rule between packs: no pack harder (its mean difficulty) than the next one's first level.
    One row per pack that has a next: (pack, first, last, pack mean, next first level, its
    difficulty, the margin (positive where the rule holds) and the noise of the margin (two
    standard errors, of the next first level's difficulty and of the pack mean))."""
    rows = []
    groups = packs(len(levels))
    for p in range(len(groups) - 1):
        group, first = groups[p], groups[p + 1][0]
        d = [difficulty(games.get(n, []), levels[n]) for n in group]
        mean = sum(d) / len(d)
        errors = [difficulty_error(games.get(n, []), levels[n]) for n in group]
        mean_error = math.sqrt(sum(e * e for e in errors)) / len(group)
        head = difficulty(games.get(first, []), levels[first])
        noise = 2 * math.sqrt(difficulty_error(games.get(first, []), levels[first]) ** 2 + mean_error ** 2)
        rows.append((p + 1, group[0], group[-1], mean, first, head, head - mean, noise))
    return rows

"""The level set as the simulated players see it: the per-game rows that tools/autoplay writes
(--csv), one level's difficulty from the human-like player's games, and the level files."""

import csv
import json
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


def difficulty(games, level):
    """0 (every game an easy clear) to 1 (never cleared): mostly the share of games lost, then how
    close the clears came to the bottom (turns used against the rows the board has, since every
    row comes one step down per turn) and how few of the balls were left."""
    if not games:
        return 1.0
    lost = sum(1 for g in games if not g["cleared"]) / len(games)
    rows = max(1, level["height"] - 3)  # the blocks start three rows above the bottom
    tight = sum(min(1.0, g["turns"] / rows) if g["cleared"] else 1.0 for g in games) / len(games)
    start = max(1, level["ballCount"])
    spent = sum(min(1.0, start / max(1, g["balls"])) if g["cleared"] else 1.0 for g in games) / len(games)
    return 0.6 * lost + 0.3 * tight + 0.1 * spent

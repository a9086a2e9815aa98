#!/usr/bin/env bash
# Plays the whole shipped level set with both simulated players on every core and writes the level
# report (one row per level) and beside it a plot of difficulty and stars (the same name, .png)
# and every game of each player (-strong-games.csv, -human-games.csv: what tools/levels/rebalance.py
# reads).
#   tools/check-levels.sh [REPORT.csv]        (default build/level-report.csv)
# The plot needs Debian's python3-matplotlib, so Debian's own python3 runs the report.
# BUILD_DIR (default build) is where the auto-player is built; HUMAN_SEEDS (default 64) how many
# games the human-like player plays per level (fewer make the difficulty too noisy for the rule
# between packs). Prints, per pack, whether it is harder than the next one's first level. Fails,
# naming the levels, when the strong player leaves a level uncleared, and naming the packs, when a
# pack is clearly (beyond the noise of the measure) harder than the next one's first level.
set -euo pipefail
report="${1:-build/level-report.csv}"
case "$report" in /*) ;; *) report="$PWD/$report" ;; esac
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
seeds="${HUMAN_SEEDS:-64}"
jobs="$(nproc)"
mkdir -p "$(dirname "$report")"
plot="${report%.csv}.png"
if [ ! -f "$dir/CMakeCache.txt" ]; then cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; fi
cmake --build "$dir" -j"$jobs" --target autoplay >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
strong_games="${report%.csv}-strong-games.csv"
human_games="${report%.csv}-human-games.csv"
autoplay="$dir/tools/autoplay/autoplay"
count="$(ls content/data/Data/text/B/000_normal/000_normal/*.txt | wc -l)"
# The strong player forks its look-ahead copies itself: a worker for every two cores is enough.
strong=0
"$autoplay" --player strong --jobs "$(( (jobs + 1) / 2 ))" --csv "$strong_games" 1 "$count" >"$work/strong.log" || strong=$?
"$autoplay" --player human --seeds "$seeds" --seed 1 --jobs "$jobs" --csv "$human_games" 1 "$count" >"$work/human.log" || true
packs=0
/usr/bin/python3 tools/levels/report.py "$strong_games" "$human_games" "$report" "$plot" >"$work/packs.log" || packs=$?
cat "$work/packs.log"
grep -E '^total' "$work/strong.log" | sed 's/^/strong player: /'
grep -E '^total' "$work/human.log" | sed 's/^/human-like player: /'
echo "check-levels: wrote $report and $plot"
if [ "$strong" != 0 ]; then
  grep -E '^(level .*lost|not cleared)' "$work/strong.log" >&2 || true
  echo "check-levels: the strong player did not clear every level" >&2
fi
if [ "$packs" = 3 ]; then
  grep BROKEN "$work/packs.log" >&2
  echo "check-levels: a pack is harder than the next one's first level" >&2
elif [ "$packs" != 0 ]; then
  echo "check-levels: the report failed" >&2
fi
if [ "$strong" != 0 ] || [ "$packs" != 0 ]; then exit 1; fi

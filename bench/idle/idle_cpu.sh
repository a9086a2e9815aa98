#!/usr/bin/env bash
# How much of a core the windowed game takes while it idles on the main page, under a virtual X
# server (Debian's xvfb). Prints "idle cpu: <percent> % of a core".
#   bench/idle/idle_cpu.sh [GAME] [SECONDS]     (GAME defaults to build/app/tarnwhistle)
# The data folder is prepared as a player's later day: a first start has been made and today's
# seven-day reward taken, so the main page opens with no popup over it.
set -euo pipefail
cd "$(dirname "$0")/../.."
game="${1:-build/app/tarnwhistle}"
seconds="${2:-10}"
command -v Xvfb >/dev/null || { echo "idle_cpu: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }
[ -x "$game" ] || { echo "idle_cpu: no game at $game (bash tools/build.sh)" >&2; exit 2; }
dir=$(mktemp -d)
xpid=""
gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 "$game" --headless --manual-clock --simulated-ads \
  --seconds 3 --data-dir "$dir/data" >/dev/null 2>&1
python3 - "$dir/data/preferences.sqlite" <<'PY'
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
today = time.strftime("%Y/%m/%d %H:%M:%S")
db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES ('REWARD7_GET_DAY', 2, ?)", (today,))
db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES ('REARD7_GET_COUNT', 0, 1)")
db.commit()
PY
# A display number nobody uses.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "idle_cpu: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER=dummy "$game" --simulated-ads \
  --seconds $((seconds + 20)) --data-dir "$dir/data" >"$dir/game.log" 2>&1 &
gpid=$!
sleep 5  # start-up and the main page's entrance are not idle
ticks() { awk '{print $14 + $15}' "/proc/$gpid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
python3 -c "import sys; t0,t1,s0,s1,hz=map(float,sys.argv[1:]); print('idle cpu: %.1f %% of a core' % (100*(t1-t0)/hz/(s1-s0)))" \
  "$t0" "$t1" "$s0" "$s1" "$hz"
grep -E "Window open|software rasteriser" "$dir/game.log" | sed 's/^/  /' >&2 || true

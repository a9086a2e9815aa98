#!/usr/bin/env bash
# Random-kill campaign against a build: the app's payment test binary starts the real game in a
# child, runs a random paying path, SIGKILLs it at a random moment, starts the game again on what
# was left and checks that each reward was paid exactly once; about half the rounds play signed in to
# an account whose cloud copy outlives the kill. WORKERS campaigns run side by side for
# SECONDS each (defaults 2 and 120); each prints its count of kills and of rounds that lost or
# doubled anything.
#   tools/kill-campaign.sh [build dir]      (BIN=<app_tests> runs a copy of the binary instead)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
bin="${BIN:-$dir/app/app_tests}"
[ -x "$bin" ] || { echo "no $bin: build app_tests first" >&2; exit 2; }
seconds="${SECONDS_PER_WORKER:-120}"
workers="${WORKERS:-2}"
logs=()
for w in $(seq 1 "$workers"); do
    log="$(mktemp)"
    logs+=("$log")
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TW_KILL_CAMPAIGN_SECONDS="$seconds" \
        "$bin" --gtest_filter='PaymentKillTest.RandomKills*' >"$log" 2>&1 &
done
wait || true
kills=0
signed=0
bad=0
for log in "${logs[@]}"; do
    line="$(grep -a '^random kills:' "$log" || true)"
    echo "${line:-a worker printed no total}"
    grep -a 'Failure\|killed after' "$log" | head -20 || true
    k="$(sed -n 's/^random kills: \([0-9]*\) .*/\1/p' <<<"$line")"
    s="$(sed -n 's/^random kills: [0-9]* (\([0-9]*\) signed in).*/\1/p' <<<"$line")"
    b="$(sed -n 's/.*lost or doubled reward: \([0-9]*\)$/\1/p' <<<"$line")"
    kills=$((kills + ${k:-0}))
    signed=$((signed + ${s:-0}))
    bad=$((bad + ${b:-0}))
    rm -f "$log"
done
echo "total: $kills random kills ($signed signed in to an account), $bad rounds lost or doubled anything"
[ "$bad" -eq 0 ]

#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (-DTARNWHISTLE_FUZZ=ON, clang) for a while, each on a
# scratch copy of its seed corpus, several at once (FUZZ_JOBS, default half the cores, at most 8).
# Each also reads two inputs nested 200,000 deep once. Fails when one finds a crash, a hang, a leak
# or a sanitizer report; what it found is kept in <build>/fuzz/findings/.
#   tools/run-fuzz.sh [build folder, default build-fuzz] [seconds per target, default 25]
# The targets are every executable in <build>/fuzz/bin (cmake/Fuzz.cmake: tw_fuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-fuzz}"
seconds="${2:-25}"
bin="$dir/fuzz/bin"
seeds="$dir/fuzz/seeds"
findings="$dir/fuzz/findings"
if ! compgen -G "$bin/*" >/dev/null; then
  echo "run-fuzz: no fuzz targets in $bin (build the 'fuzzers' target of a fuzz build)" >&2
  exit 1
fi
cores="$(nproc)"
jobs="${FUZZ_JOBS:-$(( cores / 2 > 8 ? 8 : (cores / 2 < 1 ? 1 : cores / 2) ))}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
# Nesting past any target's input size: an array and an object chain, each 200,000 deep.
deep="$work/deep"
mkdir -p "$deep"
head -c 200000 /dev/zero | tr '\0' '[' >"$deep/array"
head -c 200000 /dev/zero | tr '\0' ']' >>"$deep/array"
printf '{"a":%.0s' $(seq 200000) >"$deep/object"
printf '1' >>"$deep/object"
head -c 200000 /dev/zero | tr '\0' '}' >>"$deep/object"

env_run() {
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" "$@"
}

# One target: the deep inputs once, then the timed run; its verdict goes to <work>/<name>.verdict.
fuzz_one() {
  local fuzzer="$1" name corpus log
  name="$(basename "$fuzzer")"
  corpus="$work/$name"
  log="$work/$name.log"
  mkdir -p "$corpus"
  if [ -d "$seeds/$name" ]; then cp -r "$seeds/$name/." "$corpus/"; fi
  if ! env_run "$fuzzer" -timeout=60 -rss_limit_mb=2048 -artifact_prefix="$findings/$name-deep-" \
       "$deep/array" "$deep/object" >"$log" 2>&1; then
    echo "fault deep" >"$work/$name.verdict"
    return
  fi
  if env_run "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/$name-" "$corpus" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    echo "ok ${runs:-?}" >"$work/$name.verdict"
  else
    echo "fault run" >"$work/$name.verdict"
  fi
}

running=0
for fuzzer in "$bin"/*; do
  fuzz_one "$fuzzer" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
for fuzzer in "$bin"/*; do
  name="$(basename "$fuzzer")"
  read -r verdict detail <"$work/$name.verdict" || verdict="fault" detail="no verdict"
  if [ "$verdict" = ok ]; then
    echo "run-fuzz: $name: $detail inputs in ${seconds}s and the 200,000-deep inputs, nothing found"
  else
    echo "run-fuzz: $name FOUND A FAULT ($detail); the input is in $findings/, the end of its log:"
    tail -n 60 "$work/$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: faults found by ${failed[*]}" >&2
  exit 1
fi

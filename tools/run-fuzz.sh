#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (-DTARNWHISTLE_FUZZ=ON, clang) for a while, each on a
# scratch copy of its seed corpus. Fails when one finds a crash, a hang, a leak or a sanitizer
# report; what it found is kept in <build>/fuzz/findings/.
#   tools/run-fuzz.sh [build folder, default build-fuzz] [seconds per target, default 25]
# Targets: wallet_fuzz and reply_fuzz (framework/fuzz), match_packet_fuzz (services/fuzz).
# The cloud copy's readers: cloud_database_fuzz, database_answer_fuzz, cloud_restore_fuzz (services/fuzz/cloud).
# editor_level_file_fuzz (editor/fuzz): the editor's level files.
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
failed=()
for fuzzer in "$bin"/*; do
  name="$(basename "$fuzzer")"
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$seeds/$name" ]; then cp -r "$seeds/$name/." "$corpus/"; fi
  log="$work/$name.log"
  if ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
     "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/$name-" "$corpus" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    echo "run-fuzz: $name: ${runs:-?} inputs in ${seconds}s, nothing found"
  else
    echo "run-fuzz: $name FOUND A FAULT; the input is in $findings/, the end of its log:"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: faults found by ${failed[*]}" >&2
  exit 1
fi

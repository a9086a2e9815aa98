#!/usr/bin/env bash
# Runs every GoogleTest binary of a build folder once, whole, in one process each, its cases in a
# shuffled order (usage: run-shuffled.sh [BUILD_DIR] [REPEAT]). ctest runs each case alone in its own
# process, so a case that leans on what another left behind (a static, a singleton, a file) passes
# there and fails here. The binaries run side by side; those of the agent (which bind its fixed
# port) run one after the other at the end. Each binary's output goes to BUILD_DIR/shuffled/; a
# failing one's summary and its seed are printed, and the script fails. SHUFFLE_EXCLUDE (name
# patterns, blank separated, e.g. 'automation_*') leaves binaries out, for a machine whose agent port is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
repeat="${2:-1}"
out="$dir/shuffled"
rm -rf "$out"
mkdir -p "$out"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" TW_TEST=1

mapfile -t binaries < <(find "$dir" -path "$out" -prune -o -type f -name '*_tests' -perm -u+x -print | sort)
if [ "${#binaries[@]}" -eq 0 ]; then
  echo "run-shuffled: no test binaries under $dir" >&2
  exit 1
fi
read -r -a excluded <<<"${SHUFFLE_EXCLUDE:-}"
parallel=()
serial=()
for b in "${binaries[@]}"; do
  skip=0
  for pattern in "${excluded[@]}"; do
    # shellcheck disable=SC2254
    case "$(basename "$b")" in $pattern) skip=1 ;; esac
  done
  [ "$skip" = 1 ] && continue
  case "$(basename "$b")" in
    automation_*) serial+=("$b") ;;
    *) parallel+=("$b") ;;
  esac
done

# One binary, from its own folder (as ctest runs it); its output in $out/<name>.log.
run_one() {
  local bin="$1" out="$2" repeat="$3"
  local name
  name="$(basename "$bin")"
  if (cd "$(dirname "$bin")" && timeout 1800 "./$name" --gtest_shuffle --gtest_repeat="$repeat") \
    >"$out/$name.log" 2>&1; then
    echo "shuffled: $name passed"
  else
    echo "shuffled: $name FAILED (log: $out/$name.log)"
    grep -E 'Randomizing tests|^\[  FAILED  \]' "$out/$name.log" | head -20 || true
    return 1
  fi
}
export -f run_one

status=0
if [ "${#parallel[@]}" -gt 0 ]; then
  printf '%s\n' "${parallel[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$out" "$repeat" ||
    status=1
fi
for b in "${serial[@]}"; do run_one "$b" "$out" "$repeat" || status=1; done
exit "$status"

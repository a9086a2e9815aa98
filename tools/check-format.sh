#!/usr/bin/env bash
# Checks that the C++ sources keep .clang-format applied (clang-format from Debian's packages).
#   tools/check-format.sh            the files changed since the branch left main (and uncommitted ones)
#   tools/check-format.sh BASE       the files changed since the commit BASE
#   tools/check-format.sh --all      every C++ file in the repository
# Lists each file that is not formatted, with the first lines clang-format would change; exit 1 then.
# Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (tools/setup.sh)" >&2; exit 2; }
pattern='\.(cpp|cc|h|hpp)$'
if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files | grep -E "$pattern" || true)
else
  base="${1:-}"
  if [ -z "$base" ]; then
    base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
  fi
  mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "$base" --; git ls-files --others --exclude-standard; } |
                       grep -E "$pattern" | sort -u || true)
fi
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -eq 0 ]; then
  echo "check-format: ${#files[@]} file(s) formatted"
  exit 0
fi
for f in "${bad[@]}"; do
  echo "check-format: $f is not formatted:"
  diff -u "$f" <(clang-format "$f") | sed -n '3,12p' || true
done
echo "check-format: ${#bad[@]} of ${#files[@]} file(s) need clang-format -i" >&2
exit 1

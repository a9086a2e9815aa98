#!/usr/bin/env bash
# Configures and builds into build/ (Release with asserts on by default); BUILD_DIR, BUILD_TYPE and
# CMAKE_ARGS change that. BUILD_TARGETS (blank separated; BUILD_TARGET for one) builds only those
# targets and what they need; empty builds everything. JOBS caps the parallel compiles (default: every
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
type="${BUILD_TYPE:-RelWithDebInfo}"
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${CMAKE_ARGS:-} >/dev/null
targets=()
for t in ${BUILD_TARGETS:-} ${BUILD_TARGET:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"${JOBS:-$(nproc)}" "${targets[@]}"

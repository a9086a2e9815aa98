#!/usr/bin/env bash
# Configures and builds into build/ (Release with asserts on by default); BUILD_DIR, BUILD_TYPE,
# CMAKE_ARGS and BUILD_TARGET (one target instead of all) change that.
set -euo pipefail
cd "$(dirname "$0")/.."
type="${BUILD_TYPE:-RelWithDebInfo}"
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -j"$(nproc)" ${BUILD_TARGET:+--target $BUILD_TARGET}

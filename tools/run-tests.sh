#!/usr/bin/env bash
# Sets up, builds and runs every test; under CI also runs them under ASan/UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
BUILD_DIR=build bash tools/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
if [ "${CI:-}" = "true" ] || [ "${SANITIZE:-}" = "1" ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DTARNWHISTLE_SANITIZE=ON -DTARNWHISTLE_BENCH=OFF" bash tools/build.sh
  (cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 600)
fi

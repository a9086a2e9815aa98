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
  # SDL's video and font back ends load system libraries whose one-time allocations LeakSanitizer
  # cannot attribute; the sanitizer pass is for memory errors and undefined behaviour.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)" --timeout 600)
fi

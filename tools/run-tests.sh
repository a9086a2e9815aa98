#!/usr/bin/env bash
# Sets up, builds and runs every test. Under CI the build treats warnings as errors, each test
# binary runs once more with its cases shuffled, the level report is written (tools/check-levels.sh),
# the tests run
# again under ASan/UBSan and with clang, the tests of the libraries with worker threads under TSan,
# each fuzz target runs briefly, and every C++ file must keep .clang-format applied.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ci=0
if [ "${CI:-}" = "true" ]; then ci=1; fi
werror=OFF
if [ "$ci" = 1 ] || [ "${WERROR:-}" = "1" ]; then werror=ON; fi
# Under CI every C++ file keeps .clang-format applied.
if [ "$ci" = 1 ]; then bash tools/check-format.sh --all; fi
BUILD_DIR=build CMAKE_ARGS="-DTARNWHISTLE_WERROR=$werror" bash tools/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
# ctest runs each case alone; under CI each test binary also runs once whole with its cases
# shuffled, so a case that leans on another's leftovers shows (tools/run-shuffled.sh).
if [ "$ci" = 1 ] || [ "${SHUFFLE:-}" = "1" ]; then bash tools/run-shuffled.sh build; fi
# Under CI the level report: both simulated players on the whole level set (a build output, kept
# under build/ with its plot).
if [ "$ci" = 1 ]; then bash tools/check-levels.sh build/level-report.csv; fi
if [ "$ci" = 1 ] || [ "${SANITIZE:-}" = "1" ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DTARNWHISTLE_SANITIZE=ON -DTARNWHISTLE_BENCH=OFF" bash tools/build.sh
  # SDL's video and font back ends load system libraries whose one-time allocations LeakSanitizer
  # cannot attribute; the sanitizer pass is for memory errors and undefined behaviour.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)" --timeout 600)
  # The phone's toolchain is clang: every target builds with Debian's clang-16 too, and the tests
  # run there as well.
  # The whole level set is played once, in the first build: the clang pass leaves that test out.
  BUILD_DIR=build-clang CMAKE_ARGS="-DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 -DTARNWHISTLE_LEVEL_SET=OFF" \
    bash tools/build.sh
  (cd build-clang && ctest --output-on-failure -j"$(nproc)" --timeout 300)
  # The input readers' fuzz targets (clang-16: clang-14 cannot instrument the coroutines), a short
  # run of each on its seeds; a crash or a sanitizer report fails the run.
  BUILD_DIR=build-fuzz BUILD_TARGET=fuzzers \
    CMAKE_ARGS="-DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 -DTARNWHISTLE_FUZZ=ON -DTARNWHISTLE_BENCH=OFF" \
    bash tools/build.sh
  bash tools/run-fuzz.sh build-fuzz "${FUZZ_SECONDS:-25}"
fi
if [ "$ci" = 1 ] || [ "${TSAN:-}" = "1" ]; then
  # The main-thread queue, the task runner, requests and the platform's own threads live in these.
  BUILD_DIR=build-tsan CMAKE_ARGS="-DTARNWHISTLE_TSAN=ON -DTARNWHISTLE_BENCH=OFF" \
    BUILD_TARGETS="engine_core_tests platform_tests framework_tests" bash tools/build.sh
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tools/tsan.supp" \
     ctest -R '^(engine\.core|platform|framework)\.' --output-on-failure -j"$(nproc)" --timeout 600)
fi

#!/usr/bin/env bash
# Sets up, builds and starts the game; headless when there is no display. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# Only the game and its resources: no tests, no benchmarks.
BUILD_DIR=build BUILD_TARGETS=tarnwhistle bash tools/build.sh
exec ./build/app/tarnwhistle "$@"

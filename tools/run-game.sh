#!/usr/bin/env bash
# Sets up, builds and starts the game; headless when there is no display. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD_DIR=build bash tools/build.sh
exec ./build/app/tarnwhistle "$@"

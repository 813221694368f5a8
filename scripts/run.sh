#!/usr/bin/env bash
# Installs what is missing, builds Lunnet (Release) and starts it. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
# The game and its tools only; scripts/test.sh builds the tests and benchmarks in build-test/.
./scripts/build.sh build Release -DLUNNET_BUILD_TESTS=OFF -DLUNNET_BUILD_BENCH=OFF
exec ./build/lunnet "$@"

#!/usr/bin/env bash
# Installs what is missing, builds Lunnet (Release) and starts it. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build Release
exec ./build/lunnet "$@"

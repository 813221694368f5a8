#!/usr/bin/env bash
# Configures and builds Lunnet into a build folder.
#   build.sh [BUILD_DIR] [BUILD_TYPE] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
buildDir=${1:-build}
buildType=${2:-Release}
shift $(( $# > 2 ? 2 : $# ))
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE="$buildType" "$@" > /dev/null
cmake --build "$buildDir" -j "$(nproc)"

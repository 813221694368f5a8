#!/usr/bin/env bash
# Cross-builds Lunnet for 64-bit Windows into build-windows/ (the libraries from
# scripts/setup-windows-deps.sh, which it runs first), and puts the DLLs the programs need
# beside them, so that build-windows/Lunnet.exe runs as it is, under Wine or on Windows.
#   build-windows.sh [BUILD_TYPE] [extra cmake arguments...]
# LUNNET_WINDOWS_BUILD_DIR names another build folder than build-windows.
set -euo pipefail
cd "$(dirname "$0")/.."
buildType=${1:-Release}
shift $(( $# > 0 ? 1 : 0 ))
buildDir=${LUNNET_WINDOWS_BUILD_DIR:-build-windows}

prefix=$(./scripts/setup-windows-deps.sh | tail -n 1)
export LUNNET_WINDOWS_PREFIX=$prefix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
# The test programs are not ported to Windows yet; the game and lunnet-synth are.
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE="$buildType" -DLUNNET_BUILD_TESTS=OFF -DLUNNET_BUILD_BENCH=OFF "$@" > /dev/null
cmake --build "$buildDir" -j "$(nproc)"
cp "$prefix"/bin/*.dll "$buildDir"/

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
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The test programs and benchmarks are built too (tests/windows/run-tests.sh runs them under
# Wine); a build for packaging leaves them out with -DLUNNET_BUILD_TESTS=OFF -DLUNNET_BUILD_BENCH=OFF.
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE="$buildType" -DLUNNET_BUILD_TESTS=ON -DLUNNET_BUILD_BENCH=ON "${launcher[@]}" \
    "$@" > /dev/null
cmake --build "$buildDir" -j "$(nproc)"
# Beside every folder's programs, as Windows looks for a program's DLLs in its own folder.
for folder in "$buildDir" "$buildDir"/tests "$buildDir"/bench; do
    if compgen -G "$folder/*.exe" > /dev/null; then
        cp "$prefix"/bin/*.dll "$folder"/
    fi
done

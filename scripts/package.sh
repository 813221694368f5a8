#!/usr/bin/env bash
# Builds Lunnet (Release, with Debian's hardening flags) in build-package/ and makes the Debian
# package build-package/lunnet_<version>_<architecture>.deb with CPack. Install it with
#   apt install ./build-package/lunnet_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

# The dates in the changelog, manual pages and metainfo: the last commit's, so that building
# one commit twice gives the same files.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir > /dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # A ccache base_dir makes the compiler see source paths as relative ones ("../engine/…"),
    # and the shipped program would name those in its log; no rewriting for the release.
    export CCACHE_BASEDIR=
fi
# Debian's flags for a package, less the file-prefix map: the build names sources from the
# repository's root in the log lines itself, and the map would turn those into "./engine/…".
buildFlags() {
    DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath" dpkg-buildflags --get "$1"
}
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DLUNNET_DEBIAN_LAYOUT=ON -DLUNNET_BUILD_TESTS=OFF -DLUNNET_BUILD_BENCH=OFF "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$(buildFlags CPPFLAGS) $(buildFlags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(buildFlags CPPFLAGS) $(buildFlags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(buildFlags LDFLAGS)" > /dev/null
cmake --build build-package -j "$(nproc)" --target lunnet lunnet-synth

rm -f build-package/lunnet_*.deb
(cd build-package && cpack -G DEB > cpack.log) || {
    cat build-package/cpack.log >&2
    echo "package.sh: cpack failed" >&2
    exit 1
}
echo "package.sh: built $(ls build-package/lunnet_*.deb)"

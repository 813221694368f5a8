#!/usr/bin/env bash
# Installs the Windows cross toolchain (MinGW-w64), Wine and NSIS from Debian, and builds the
# libraries Lunnet uses for 64-bit Windows from Debian's own source packages into a prefix
# cached outside the clone. The cache is keyed by this script and its patches
# (scripts/windows-deps/), which pin the source versions: a second run takes seconds, a change
# of either builds again.
#   setup-windows-deps.sh     prints the prefix's path as its last line
# LUNNET_CACHE (default /var/cache/lunnet) names the cache folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 nsis cmake ninja-build pkg-config dpkg-dev xvfb xauth zip unzip
  libreaderwriterqueue-dev
)
# The source versions, pinned to ones the archive serves (the security suite's newest are not
# always there).
sources=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  freetype=2.12.1+dfsg-5+deb12u4
  libogg=1.3.5-3
  libvorbis=1.3.7-1
  libsdl2=2.26.5+dfsg-1
  libsdl2-image=2.6.3+dfsg-1
  glew=2.2.0-4
  portaudio19=19.6.0-1.2
  googletest=1.12.1-0.2
  benchmark=1.7.1-1
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-windows-deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

key=$(cat "$0" scripts/windows-deps/*.patch cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-16)
cache=${LUNNET_CACHE:-/var/cache/lunnet}
prefix=$cache/windows-deps-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
$SUDO mkdir -p "$cache"
$SUDO chown "$(id -u):$(id -g)" "$cache"

# apt-get source needs a deb-src entry for the archive the machine already uses.
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  echo "setup-windows-deps: adding deb-src entries beside the deb ones" >&2
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    grep -q '^Types:.*deb-src' "$list" && continue
    sed 's/^Types: deb$/Types: deb-src/' "$list" | $SUDO tee "${list%.sources}-src.sources" > /dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/lunnet-src.list > /dev/null
  fi
  $SUDO apt-get update -qq
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lunnet-windows-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Built in place (CMake's and pkg-config's files name the prefix), complete once .complete is there.
staging=$prefix
rm -rf "$staging"
mkdir -p "$staging"
export LUNNET_WINDOWS_PREFIX=$staging
jobs=$(nproc)

echo "setup-windows-deps: fetching ${#sources[@]} source packages" >&2
(cd "$work" && for s in "${sources[@]}"; do
  apt-get source -qq "$s" > /dev/null 2>&1 || { echo "setup-windows-deps: apt-get source $s failed" >&2; exit 1; }
done)

# Source folder of a package (its name as dpkg-source unpacked it).
sourceOf() {
  local dir
  dir=$(find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  [ -n "$dir" ] || { echo "setup-windows-deps: no source folder for $1" >&2; exit 1; }
  echo "$dir"
}

# Applies scripts/windows-deps/NAME.patch to the package's sources, where there is one.
patchSources() {
  local name=$1 dir=$2
  if [ -f "$root/scripts/windows-deps/$name.patch" ]; then
    patch -d "$dir" -p1 --quiet < "$root/scripts/windows-deps/$name.patch"
  fi
}

# Configures, builds and installs one CMake project into the prefix.
#   cmakeBuild NAME SOURCE_SUBFOLDER [cmake arguments...]
cmakeBuild() {
  local name=$1 sub=$2
  shift 2
  local dir
  dir=$(sourceOf "$name")
  patchSources "$name" "$dir"
  echo "setup-windows-deps: building $name" >&2
  cmake -S "$dir/$sub" -B "$work/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" -DCMAKE_PREFIX_PATH="$staging" \
    -DBUILD_SHARED_LIBS=ON "$@" > "$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" >> "$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >> "$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; exit 1; }
}

cmakeBuild zlib . -DINSTALL_PKGCONFIG_DIR="$staging/lib/pkgconfig"
cmakeBuild libpng1.6 . -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
cmakeBuild freetype . -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
cmakeBuild libogg . -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmakeBuild libvorbis .
cmakeBuild libsdl2 . -DSDL_TEST=OFF -DSDL_STATIC=OFF
cmakeBuild libsdl2-image . -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF
cmakeBuild glew build/cmake -DBUILD_UTILS=OFF
cmakeBuild portaudio19 . -DPA_USE_DS=ON -DPA_USE_WASAPI=ON -DPA_USE_ASIO=OFF -DPA_USE_WDMKS=ON \
  -DPA_USE_WMME=ON -DDXSDK_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DCMAKE_C_FLAGS=-DCOBJMACROS
cmakeBuild googletest . -Dgtest_force_shared_crt=ON
cmakeBuild benchmark . -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF

# The lock-free queue is headers only; Debian's serve every platform.
cp -r /usr/include/readerwriterqueue "$prefix/include/"

# PortAudio installs its DLL beside the import libraries; programs find DLLs in bin/.
find "$prefix/lib" -maxdepth 1 -name '*.dll' -exec mv -t "$prefix/bin" {} +

# The C++ runtime's DLLs, which every program built with this toolchain needs beside it.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32/lib -name "$dll" -path '*posix*' 2>/dev/null | head -n 1)
  [ -n "$found" ] || found=$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32/lib -name "$dll" 2>/dev/null | head -n 1)
  [ -n "$found" ] || { echo "setup-windows-deps: $dll not found" >&2; exit 1; }
  cp "$found" "$staging/bin/"
done

printf '%s\n' "${sources[@]}" > "$prefix/versions.txt"
touch "$prefix/.complete"
# Earlier builds of other versions are of no more use.
find "$cache" -maxdepth 1 -type d -name 'windows-deps-*' ! -path "$prefix" -exec rm -rf {} +
echo "$prefix"

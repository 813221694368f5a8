#!/usr/bin/env bash
# Installs the Debian packages Lunnet needs to build, run, test and package.
# Does nothing when everything is already there.
#   setup-deps.sh           the GCC build
#   setup-deps.sh --clang   also clang and its sanitizer and libFuzzer runtimes
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libx11-dev
  libglew-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  portaudio19-dev libvorbis-dev libreaderwriterqueue-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick sox python3
  dpkg-dev file desktop-file-utils appstream lintian
)
for arg in "$@"; do
  case "$arg" in
    --clang) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "setup-deps.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

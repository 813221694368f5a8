#!/usr/bin/env bash
# Cross-builds Lunnet for 64-bit Windows (Release, in build-windows-package/build) and makes
# what a Windows player downloads, in build-windows-package/:
#   Lunnet-<version>-win64.zip   a Lunnet\ folder that runs wherever it is unpacked: the game,
#                                lunnet-synth, the DLLs they import, pitches\, README.txt and
#                                the licences of everything bundled (licences\)
#   Lunnet-<version>-setup.exe   the same files as a per-user installer (no administrator
#                                rights), with a Start-menu entry and an uninstaller
# The DLLs are found by walking the imports of the programs and of every DLL taken, so nothing
# the programs do not load goes in. Extra arguments go to CMake (e.g. -DLUNNET_WERROR=ON).
#   package-windows.sh [cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows-package
build=$out/build
started=$SECONDS
fail() {
    echo "package-windows: $*" >&2
    exit 1
}

# The packaging tools (and unzip, which tests/windows/package-test.sh unpacks with), installed
# from Debian as setup-deps.sh installs its packages.
missing=()
for p in zip unzip nsis binutils-mingw-w64-x86-64; do
    if ! dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "package-windows: installing ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo=sudo
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# File times in the zip: the last commit's, so one commit packs to the same zip twice.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir > /dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Relative source paths would show in the shipped program's log lines.
    export CCACHE_BASEDIR=
fi
LUNNET_WINDOWS_BUILD_DIR=$build ./scripts/build-windows.sh Release -DLUNNET_BUILD_TESTS=OFF \
    -DLUNNET_BUILD_BENCH=OFF "${launcher[@]}" "$@"
prefix=$(./scripts/setup-windows-deps.sh | tail -n 1)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
# The installer's version resource wants four numbers.
IFS=. read -r v1 v2 v3 v4 <<< "$version"
version4=${v1:-0}.${v2:-0}.${v3:-0}.${v4:-0}

# The built programs, whichever letter case the build gave their names; the newest, should an
# older build have left one under another case.
builtProgram() {
    local found
    found=$(find "$build" -maxdepth 1 -iname "$1" -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
    [ -n "$found" ] || fail "the build made no $1"
    echo "$found"
}

stage=$out/stage
app=$stage/Lunnet
rm -rf "$stage" "$out"/Lunnet-*-win64.zip "$out"/Lunnet-*-setup.exe
mkdir -p "$app/licences"
strip=x86_64-w64-mingw32-strip
objdump=x86_64-w64-mingw32-objdump
cp "$(builtProgram Lunnet.exe)" "$app/Lunnet.exe"
cp "$(builtProgram lunnet-synth.exe)" "$app/lunnet-synth.exe"
$strip --strip-all "$app/Lunnet.exe" "$app/lunnet-synth.exe"

# The DLLs: every import of a program or of a bundled DLL that the library prefix or the
# compiler's runtime holds is bundled (and walked in turn); every other import must be one of
# Windows' own DLLs, which Wine provides too.
searchDirs=("$prefix/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
            /usr/x86_64-w64-mingw32/lib)
windowsDlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$windowsDlls" ] || fail "no Wine DLL folder $windowsDlls to tell Windows' own DLLs by"
queue=("$app/Lunnet.exe" "$app/lunnet-synth.exe")
bundled=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] || continue
        if [ -n "$(find "$app" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            continue
        fi
        source=""
        for dir in "${searchDirs[@]}"; do
            source=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2> /dev/null)
            [ -n "$source" ] && break
        done
        if [ -n "$source" ]; then
            cp "$source" "$app/$(basename "$source")"
            $strip --strip-unneeded "$app/$(basename "$source")"
            bundled+=("$(basename "$source")")
            queue+=("$app/$(basename "$source")")
        elif [ ! -e "$windowsDlls/${dll,,}" ]; then
            fail "$(basename "$file") imports $dll, which is neither built here nor part of Windows"
        fi
    done < <($objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
done

cp -r pitches "$app/pitches"

# Text files for Windows: CRLF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }

sed "s/@VERSION@/$version/g; s/\r\$//; s/\$/\r/" packaging/windows/README.txt.in > "$app/README.txt"

# The licences: Debian's copyright file of the Linux package built from the same sources as
# each bundled DLL, named after the library; the licence texts they point to in
# /usr/share/common-licenses in licences\common\; Lunnet's own.
licenceOf() {
    case "${1,,}" in
        sdl2.dll) echo "SDL2 libsdl2-2.0-0" ;;
        sdl2_image.dll) echo "SDL2_image libsdl2-image-2.0-0" ;;
        glew32.dll) echo "GLEW libglew2.2" ;;
        libfreetype.dll) echo "FreeType libfreetype6" ;;
        libpng16.dll) echo "libpng libpng16-16" ;;
        libzlib1.dll) echo "zlib zlib1g" ;;
        libogg.dll) echo "libogg libogg0" ;;
        libvorbis.dll | libvorbisfile.dll | libvorbisenc.dll) echo "libvorbis libvorbis0a" ;;
        libportaudio.dll) echo "PortAudio libportaudio2" ;;
        libstdc++-6.dll | libgcc_s_seh-1.dll) echo "GCC-runtime gcc-mingw-w64-base" ;;
        libwinpthread-1.dll) echo "mingw-w64-runtime mingw-w64-common" ;;
        *) return 1 ;;
    esac
}
commonLicences=()
for dll in "${bundled[@]}"; do
    entry=$(licenceOf "$dll") || fail "no licence known for $dll: add it to licenceOf"
    read -r name package <<< "$entry"
    copyright=/usr/share/doc/$package/copyright
    [ -f "$copyright" ] || fail "$copyright is missing (install $package for $dll's licence)"
    [ -f "$app/licences/$name.txt" ] && continue
    crlf "$copyright" "$app/licences/$name.txt"
    while read -r text; do
        commonLicences+=("$text")
    done < <(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9]' "$copyright" || true)
done
crlf packaging/copyright "$app/licences/Lunnet.txt"
if [ ${#commonLicences[@]} -gt 0 ]; then
    mkdir -p "$app/licences/common"
    for text in $(printf '%s\n' "${commonLicences[@]}" | sort -u); do
        resolved=$(readlink -f "$text")
        [ -f "$resolved" ] || fail "$text, which a copyright file names, is missing"
        crlf "$resolved" "$app/licences/common/$(basename "$resolved").txt"
    done
fi

# The zip, its entries in a fixed order with the commit's time.
zipFile=$out/Lunnet-$version-win64.zip
find "$stage" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" {} +
(cd "$stage" && find Lunnet | LC_ALL=C sort | zip -q -X -9 -@ "$zipFile")

# The installer: its file list and the uninstaller's, written from the folder (the
# uninstaller removes only what was installed, so a folder chosen by hand loses nothing else).
nsisDir=$out/nsis
rm -rf "$nsisDir"
mkdir -p "$nsisDir"
nsisPath() { sed 's/\$/$$/g; s|/|\\|g' <<< "$1"; }
{
    (cd "$app" && find . -mindepth 1 -type d | LC_ALL=C sort) | while read -r dir; do
        echo "SetOutPath \"\$INSTDIR\\$(nsisPath "${dir#./}")\""
    done
    echo "SetOutPath \"\$INSTDIR\""
    (cd "$app" && find . -type f | LC_ALL=C sort) | while read -r file; do
        echo "File \"/oname=$(nsisPath "${file#./}")\" \"$(sed 's/\$/$$/g' <<< "$app/${file#./}")\""
    done
} > "$nsisDir/install-files.nsh"
{
    (cd "$app" && find . -type f | LC_ALL=C sort) | while read -r file; do
        echo "Delete \"\$INSTDIR\\$(nsisPath "${file#./}")\""
    done
    # Deepest folders first; each goes only when it is empty.
    (cd "$app" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r dir; do
        echo "RMDir \"\$INSTDIR\\$(nsisPath "${dir#./}")\""
    done
} > "$nsisDir/uninstall-files.nsh"
setupFile=$out/Lunnet-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
    -DOUTFILE="$setupFile" -DICON="$root/packaging/windows/lunnet.ico" \
    -DINSTALL_FILES="$nsisDir/install-files.nsh" -DUNINSTALL_FILES="$nsisDir/uninstall-files.nsh" \
    packaging/windows/lunnet.nsi > "$nsisDir/makensis.log" 2>&1 || {
    cat "$nsisDir/makensis.log" >&2
    fail "makensis failed"
}

size() { du -k "$1" | cut -f1; }
echo "package-windows: $zipFile ($(size "$zipFile") KiB, $(find "$app" -type f | wc -l) files)"
echo "package-windows: $setupFile ($(size "$setupFile") KiB)"
echo "package-windows: took $((SECONDS - started)) s"

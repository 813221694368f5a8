#!/usr/bin/env bash
# What a Windows player downloads, as scripts/package-windows.sh left it, checked under Wine on
# a virtual screen:
#   - the zip holds exactly the game, lunnet-synth, the DLLs they load, the pitch files, a
#     README.txt with Windows line ends and the licences; the game carries its icon and
#     version information;
#   - unpacked into a folder whose name has a space and letters beyond ASCII, the game starts
#     from there to the play state and finds its pitch files beside it;
#   - the installer, run silently, installs the same files into the user's
#     AppData\Local\Programs\Lunnet with a Start-menu shortcut and an entry under
#     HKCU\...\Uninstall\Lunnet; the installed game reaches the play state;
#   - the uninstaller, run silently, removes the program, its folder, the shortcut and the
#     entry, and leaves the settings, recordings and postcards.
# Wine's prefix and HOME live in the package folder.
#   package-test.sh BUILD_PACKAGE_DIR      (run it under xvfb-run)
set -euo pipefail
started=$SECONDS
repo=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(cd "$1" && pwd)
export WINEPREFIX=$dir/wine-prefix
export HOME=$dir/wine-home
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
mkdir -p "$HOME"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lunnet-package-test-XXXXXX")
cleanup() {
    wineserver -k 2> /dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "package-test: FAIL $*" >&2
    exit 1
}
pass() { echo "package-test: ok   $*"; }

zips=("$dir"/Lunnet-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "not one Lunnet-<version>-win64.zip in $dir: ${zips[*]}"
zip=${zips[0]}
version=${zip##*/Lunnet-}
version=${version%-win64.zip}
setup=$dir/Lunnet-$version-setup.exe
[ -f "$setup" ] || fail "no $setup beside $(basename "$zip")"
projectVersion=$(sed -n 's/^project(Lunnet VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ "$version" = "$projectVersion" ] || fail "the zip is version $version, the project $projectVersion"

# --- The zip's contents ---------------------------------------------------------------------
expected=$scratch/expected.txt
{
    printf 'Lunnet/%s\n' Lunnet.exe lunnet-synth.exe README.txt \
        SDL2.dll SDL2_image.dll glew32.dll libfreetype.dll libpng16.dll libzlib1.dll libogg.dll \
        libvorbis.dll libvorbisfile.dll libportaudio.dll \
        libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
    printf 'Lunnet/licences/%s.txt\n' Lunnet SDL2 SDL2_image GLEW FreeType libpng zlib libogg libvorbis \
        PortAudio GCC-runtime mingw-w64-runtime
    # The licence texts Debian's copyright files of those libraries point to.
    printf 'Lunnet/licences/common/%s.txt\n' Apache-2.0 Artistic GFDL-1.2 GPL-2 GPL-3 LGPL-2 LGPL-2.1 LGPL-3
    (cd "$repo" && find pitches -type f | sed 's|^|Lunnet/|')
    printf '%s/\n' Lunnet Lunnet/licences Lunnet/licences/common Lunnet/pitches
} | LC_ALL=C sort > "$expected"
unzip -Z1 "$zip" | LC_ALL=C sort > "$scratch/actual.txt"
diff -u "$expected" "$scratch/actual.txt" > "$scratch/zip.diff" ||
    fail "the zip's files are not the expected ones (- missing, + extra):
$(cat "$scratch/zip.diff")"
pass "the zip holds exactly the programs, their DLLs, pitches, README.txt and licences ($(du -k "$zip" | cut -f1) KiB)"

unpacked=$scratch/unpacked
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
for text in "$unpacked"/Lunnet/README.txt "$unpacked"/Lunnet/licences/*.txt "$unpacked"/Lunnet/licences/common/*.txt; do
    [ -s "$text" ] || fail "$(basename "$text") is empty"
    # Every line ends in CR LF: no LF without a CR before it.
    if grep -qv $'\r$' "$text"; then
        fail "$(basename "$text") has lines without a Windows line end"
    fi
done
for fact in "%APPDATA%\\Lunnet" "Music\\Lunnet" "Pictures\\Lunnet" "--window" "F12" "Lunnet $version"; do
    grep -qF -- "$fact" "$unpacked/Lunnet/README.txt" || fail "README.txt does not mention $fact"
done
pass "README.txt and the licences have Windows line ends; README.txt names the folders, keys and flags"

# The game's resources: its icons (type 3, seven of them), their group (14), its version (16)
# and its manifest (24).
exe=$unpacked/Lunnet/Lunnet.exe
resources=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory section/,$p')
for type in 0x000003 0x00000e 0x000010 0x000018; do
    grep -q "Entry: ID: $type" <<< "$resources" || fail "Lunnet.exe has no resources of type $type"
done
iconCount=$(awk '/Entry: ID: 0x000003/ { getline; print; exit }' <<< "$resources" | sed -n 's/.*IDs: \([0-9]*\).*/\1/p')
[ "$iconCount" = 7 ] || fail "Lunnet.exe holds $iconCount icon images instead of 7"
wideStrings=$(strings -n 3 -e l "$exe")
for value in ProductName Lunnet OriginalFilename Lunnet.exe FileVersion "$version" FileDescription; do
    grep -qxF "$value" <<< "$wideStrings" || fail "Lunnet.exe's version information lacks \"$value\""
done
pass "Lunnet.exe carries its seven icons, version information (Lunnet $version, Lunnet.exe) and manifest"

# --- Wine ----------------------------------------------------------------------------------
wineserver -p 2> /dev/null || true
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i > /dev/null 2>&1 || fail "wineboot could not make the prefix"
fi
wine cmd /c exit > /dev/null 2>&1 || true
user=$(wine cmd /c 'echo %USERNAME%' 2> /dev/null | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$user
settings=$profile/AppData/Roaming/Lunnet
rm -rf "$settings"

# Starts a Lunnet.exe in a window and waits for its play state; the debug log is in $log after.
log=$scratch/log.txt
playUntilPlayState() {
    local program=$1
    rm -f "$profile"/QuorlDebugFile-*.txt
    SDL_AUDIODRIVER=dummy wine "$program" --window -w 640 -h 360 --debug > /dev/null 2>&1 &
    local game=$!
    local reached=0
    for _ in $(seq 1 180); do
        if cat "$profile"/QuorlDebugFile-*.txt 2> /dev/null | grep -aq "New state created: GamePlayState"; then
            reached=1
            break
        fi
        kill -0 "$game" 2> /dev/null || break
        sleep 0.5
    done
    # Let the first frames pass, so a fault in them shows in the log.
    sleep 1
    cat "$profile"/QuorlDebugFile-*.txt > "$log" 2> /dev/null || true
    kill "$game" 2> /dev/null || true
    wineserver -k 2> /dev/null || true
    wait "$game" 2> /dev/null || true
    wineserver -p 2> /dev/null || true
    [ "$reached" -eq 1 ] || fail "$program reached no play state within 90 s; the log: $(cat "$log")"
    if grep -aq "Pitch folder not found" "$log"; then
        fail "$program did not find the pitch files beside it: $(grep -a "Pitch folder" "$log")"
    fi
}

# --- The zip, unpacked where a player might --------------------------------------------------
folder="$WINEPREFIX/drive_c/Spiele von Zoë – 游戏"
rm -rf "$folder"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
playUntilPlayState "$folder/Lunnet/Lunnet.exe"
pass "unpacked into \"$(basename "$folder")\", the game reaches the play state with its pitch files"
rm -rf "$folder"

# --- The installer -------------------------------------------------------------------------
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lunnet'
installDir=$profile/AppData/Local/Programs/Lunnet
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lunnet.lnk"
rm -rf "$installDir" "$shortcut"
wine reg delete "$key" /f > /dev/null 2>&1 || true
checkInstalledFiles() {
    [ -f "$installDir/Lunnet.exe" ] || fail "no Lunnet.exe in $installDir after the installer"
    (cd "$installDir" && {
        echo "Lunnet/"
        find . -mindepth 1 -type d | sed 's|^\./\(.*\)|Lunnet/\1/|'
        find . -type f | sed 's|^\./|Lunnet/|'
    }) | grep -vx "Lunnet/uninstall.exe" | LC_ALL=C sort > "$scratch/installed.txt"
    diff -u "$expected" "$scratch/installed.txt" > "$scratch/installed.diff" ||
        fail "the installed files are not the zip's (- missing, + extra):
$(cat "$scratch/installed.diff")"
    [ -f "$installDir/uninstall.exe" ] || fail "no uninstall.exe in $installDir"
}
wine "$setup" /S > /dev/null 2>&1 || fail "the installer ended with $?"
checkInstalledFiles
pass "the installer puts the zip's files and uninstall.exe into AppData\\Local\\Programs\\Lunnet"
# Installing again (an update) first removes the earlier files through their own uninstaller.
wine "$setup" /S > /dev/null 2>&1 || fail "the installer, run a second time, ended with $?"
checkInstalledFiles
pass "installing over an installed Lunnet leaves the same files"

[ -f "$shortcut" ] || fail "no Lunnet.lnk under Start Menu\\Programs: $(find "$profile" -name '*.lnk')"
strings -e l "$shortcut" | grep -q 'Programs\\Lunnet\\Lunnet.exe' ||
    strings "$shortcut" | grep -q 'Programs\\Lunnet\\Lunnet.exe' ||
    fail "Lunnet.lnk does not point at the installed Lunnet.exe"
pass "the Start menu has Lunnet.lnk, pointing at the installed game"

entry=$(wine reg query "$key" 2> /dev/null | tr -d '\r') || fail "no registry key $key"
value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" <<< "$entry"; }
windowsDir='C:\users\'$user'\AppData\Local\Programs\Lunnet'
[ "$(value DisplayName)" = Lunnet ] || fail "DisplayName is \"$(value DisplayName)\""
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is \"$(value DisplayVersion)\""
[ -n "$(value Publisher)" ] || fail "no Publisher"
[ "$(value DisplayIcon)" = "$windowsDir\\Lunnet.exe,0" ] || fail "DisplayIcon is \"$(value DisplayIcon)\""
[ "$(value UninstallString)" = "\"$windowsDir\\uninstall.exe\"" ] ||
    fail "UninstallString is \"$(value UninstallString)\""
[ "$(value QuietUninstallString)" = "\"$windowsDir\\uninstall.exe\" /S" ] ||
    fail "QuietUninstallString is \"$(value QuietUninstallString)\""
[ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "NoModify or NoRepair is not 1"
size=$(value EstimatedSize)
installedKiB=$(du -sk "$installDir" | cut -f1)
# The size the list of programs shows: the installed files' (in KiB), give or take the
# uninstaller and the file system's blocks.
[ -n "$size" ] && [ $((size)) -gt $((installedKiB / 2)) ] && [ $((size)) -le "$installedKiB" ] ||
    fail "EstimatedSize is \"$size\" for $installedKiB KiB installed"
pass "the uninstall entry names Lunnet $version, its icon, its size ($((size)) KiB) and its silent uninstaller"

playUntilPlayState "$installDir/Lunnet.exe"
[ -f "$settings/config.txt" ] || fail "the installed game wrote no config.txt in $settings"
pass "the installed game reaches the play state and writes its settings"

# --- The uninstaller -----------------------------------------------------------------------
# The player's own files, which must stay.
mkdir -p "$profile/Music/Lunnet" "$profile/Pictures/Lunnet"
echo recording > "$profile/Music/Lunnet/lunnet-test.wav"
echo postcard > "$profile/Pictures/Lunnet/lunnet-test.png"
# It copies itself to the temporary folder, starts that copy and returns at once.
wine "$installDir/uninstall.exe" /S > /dev/null 2>&1 || fail "the uninstaller ended with $?"
for _ in $(seq 1 120); do
    [ -e "$installDir" ] || break
    sleep 0.5
done
[ ! -e "$installDir" ] || fail "$installDir is still there 60 s after the uninstaller: $(ls -A "$installDir")"
[ ! -e "$shortcut" ] || fail "the uninstaller left Lunnet.lnk"
if wine reg query "$key" > /dev/null 2>&1; then
    fail "the uninstaller left the key $key"
fi
[ -f "$settings/config.txt" ] || fail "the uninstaller took the settings (config.txt) with it"
[ -f "$profile/Music/Lunnet/lunnet-test.wav" ] && [ -f "$profile/Pictures/Lunnet/lunnet-test.png" ] ||
    fail "the uninstaller took recordings or postcards with it"
pass "the uninstaller removes the program, its folder, shortcut and key, and keeps settings, recordings and postcards"
rm -rf "$profile/Music/Lunnet" "$profile/Pictures/Lunnet"

echo "package-test: all checks passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Runs the Windows build's test suite through CTest under Wine, on a virtual screen of its own.
# Every run makes a fresh Wine prefix (build/wine-tests) with its own HOME (build/wine-tests-home,
# whose .asoundrc gives PortAudio ALSA's null device through Wine's audio driver), keeps one
# Wine server up for the whole run and takes Wine's start-up wait once before CTest. After the
# run, nothing may have appeared in the prefix profile's Lunnet folders: the tests keep their
# settings, recordings and postcards in folders of their own.
#   run-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$0" "$@"
fi
build=$(cd "$1" && pwd)
shift
export WINEPREFIX=$build/wine-tests
export HOME=$build/wine-tests-home
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER

rm -rf "$WINEPREFIX" "$HOME"
mkdir -p "$HOME"
printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"
trap 'wineserver -k 2> /dev/null || true' EXIT
wineboot -i > /dev/null 2>&1
# The font and text tests draw with DejaVu Sans, found among the system's fonts; Windows and
# Wine have none of their own, so the prefix gets the copy this machine has.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
wineserver -p 2> /dev/null || true
wine cmd /c exit > /dev/null 2>&1 || true

status=0
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?
echo "run-tests.sh: CTest under Wine took $(( $(date +%s) - start )) s"

user=$(wine cmd /c 'echo %USERNAME%' 2> /dev/null | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$user
for folder in "$profile/AppData/Roaming/Lunnet" "$profile/Music/Lunnet" "$profile/Pictures/Lunnet"; do
    if [ -e "$folder" ]; then
        echo "run-tests.sh: a test wrote into the prefix's profile: $folder" >&2
        status=1
    fi
done
if compgen -G "$profile/QuorlDebugFile-*" > /dev/null; then
    echo "run-tests.sh: a test left a debug log in the prefix's profile" >&2
    status=1
fi
exit "$status"

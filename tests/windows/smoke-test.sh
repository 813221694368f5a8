#!/usr/bin/env bash
# The Windows build as a player starts it, under Wine on a virtual screen: --help prints the
# usage text and exits 0; a plain start reaches the play state (its debug log says so) and
# writes config.txt into the roaming application-data folder. Wine's prefix and HOME live in
# the build folder.
#   smoke-test.sh BUILD_DIR      (run it under xvfb-run)
set -euo pipefail
build=$(cd "$1" && pwd)
export WINEPREFIX=$build/wine-prefix
export HOME=$build/wine-home
export WINEDEBUG=-all
mkdir -p "$HOME"
fail() {
    echo "smoke-test: $*" >&2
    wineserver -k 2> /dev/null || true
    exit 1
}

# One server for the whole check (it would otherwise stop and start between the programs).
wineserver -p 2> /dev/null || true
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i > /dev/null 2>&1 || fail "wineboot could not make the prefix"
fi
# Wine's background processes start with the first program; one throw-away run takes that wait.
wine cmd /c exit > /dev/null 2>&1 || true

help=$(wine "$build/lunnet.exe" --help 2> /dev/null) || fail "--help ended with $?"
case "$help" in
    *"Lunnet.exe -help -w [val] -h [val] -win -m -d [val] -a [val] -debug -help"*) ;;
    *) fail "--help printed no usage line: $help" ;;
esac
echo "smoke-test: --help prints the usage text"

user=$(wine cmd /c 'echo %USERNAME%' 2> /dev/null | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$user
rm -f "$profile"/QuorlDebugFile-*.txt "$profile/AppData/Roaming/Lunnet/config.txt"
SDL_AUDIODRIVER=dummy wine "$build/lunnet.exe" --window -w 640 -h 360 --debug > /dev/null 2>&1 &
game=$!
reached=0
for _ in $(seq 1 180); do
    if cat "$profile"/QuorlDebugFile-*.txt 2> /dev/null | grep -aq "New state created: GamePlayState"; then
        reached=1
        break
    fi
    if ! kill -0 "$game" 2> /dev/null; then
        break
    fi
    sleep 0.5
done
kill "$game" 2> /dev/null || true
wineserver -k 2> /dev/null || true
wait "$game" 2> /dev/null || true
[ "$reached" -eq 1 ] || fail "no play state within 90 s; the log: $(cat "$profile"/QuorlDebugFile-*.txt 2> /dev/null)"
grep -q -- "-w 640" "$profile/AppData/Roaming/Lunnet/config.txt" ||
    fail "no config.txt with -w 640 in $profile/AppData/Roaming/Lunnet"
echo "smoke-test: the game reaches the play state and writes its settings under AppData\\Roaming\\Lunnet"

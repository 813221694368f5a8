#!/usr/bin/env bash
# The Windows build as a player starts it, under Wine on a virtual screen:
# - Lunnet.exe --help prints the usage text exactly (Windows line ends) and exits 0;
# - a plain start logs its way to the play state in order, writes config.txt and keyconfig.txt
#   into the roaming application-data folder; F12 leaves a postcard in Pictures\Lunnet, F9 twice
#   a recording in Music\Lunnet that sox reads, and Escape ends the game with status 0;
# - -a DirectSound and -a WASAPI play through PortAudio (Wine's ALSA driver on ALSA's null
#   device); -a ASIO says that ASIO is not built and the game goes on without sound;
# - a start-up failure goes to standard error, and (unless that is redirected to a file or pipe)
#   into a message box; the program ends with status 1, and config.txt is as it was;
# - lunnet-synth.exe takes UTF-16 arguments and prints UTF-8, to a console as text.
# Keys go to the game with xdotool on the X display in DISPLAY. Wine's prefix and HOME live in
# the build folder. Every wait is for a log line or a file, bounded.
#   smoke-test.sh BUILD_DIR      (run it under xvfb-run, or with DISPLAY set to your own Xvfb)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$build/wine-prefix
export HOME=$build/wine-home
export WINEDEBUG=-all
# Wine reads the Unix command line in the locale's encoding.
export LC_ALL=C.UTF-8
unset SDL_AUDIODRIVER SDL_VIDEODRIVER
mkdir -p "$HOME"
# PortAudio reaches ALSA through Wine's audio driver; with no sound card, ALSA's null device.
printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"
game=$build/Lunnet.exe
[ -x "$game" ] || { echo "smoke-test: no $game" >&2; exit 1; }
work=$(mktemp -d)
gamePid=
cleanup() {
    [ -n "$gamePid" ] && kill "$gamePid" 2> /dev/null
    wineserver -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "smoke-test: $*" >&2
    exit 1
}
pass() {
    echo "smoke-test: $*"
}

# One server for the whole check (it would otherwise stop and start between the programs).
wineserver -p 2> /dev/null || true
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i > /dev/null 2>&1 || fail "wineboot could not make the prefix"
fi
# Wine's background processes start with the first program; one throw-away run takes that wait.
wine cmd /c exit > /dev/null 2>&1 || true

user=$(wine cmd /c 'echo %USERNAME%' 2> /dev/null | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$user
settings=$profile/AppData/Roaming/Lunnet

# The debug log of the run, one line per entry without Windows line ends ("" while none).
debugLog() {
    cat "$profile"/QuorlDebugFile-*.txt 2> /dev/null | tr -d '\r' || true
}
# waitFor SECONDS PATTERN: until the debug log has a line matching the fixed text, or the game
# has ended, or time is up.
waitFor() {
    local deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if debugLog | grep -aqF -- "$2"; then
            return 0
        fi
        if [ -n "$gamePid" ] && ! kill -0 "$gamePid" 2> /dev/null; then
            debugLog | grep -aqF -- "$2"
            return
        fi
        sleep 0.2
    done
    return 1
}
# startGame ARGUMENTS...: a fresh debug log, the game in the background.
startGame() {
    rm -f "$profile"/QuorlDebugFile-*.txt
    wine "$game" "$@" > "$work/out" 2> "$work/err" &
    gamePid=$!
}
# endGame: waits (at most 60 s) for the game to end by itself; its exit status in `status`.
endGame() {
    local deadline=$((SECONDS + 60))
    while kill -0 "$gamePid" 2> /dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end; the log: $(debugLog)"
        sleep 0.2
    done
    status=0
    wait "$gamePid" || status=$?
    gamePid=
}
# The game's window, found by its title; the keys go to it through XTEST once it has the focus.
gameWindow() {
    local deadline=$((SECONDS + 30)) window
    while [ "$SECONDS" -lt "$deadline" ]; do
        window=$(xdotool search --name '^Lunnet$' 2> /dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
focus() {
    timeout 10 xdotool windowfocus --sync "$1" 2> /dev/null || xdotool windowfocus "$1"
}
press() {
    local window
    window=$(gameWindow) || fail "no window named Lunnet on $DISPLAY"
    focus "$window"
    xdotool key --clearmodifiers "$1"
}
# The Unix path of a Windows path the log names.
unixPath() {
    winepath -u "$1" 2> /dev/null | tr -d '\r'
}
# The text a console drew, without its escape sequences and without blanks (it draws some of
# them by moving the cursor).
consoleText() {
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$1" | tr -d ' \r'
}
# inOrder LINE...: the debug log has these lines, in this order (others between them).
inOrder() {
    debugLog | awk -v wanted="$(printf '%s\n' "$@")" '
        BEGIN { n = split(wanted, lines, "\n"); i = 1 }
        i <= n && index($0, lines[i]) > 0 { i++ }
        END { if (i <= n) { print lines[i]; exit 1 } }'
}

# --- Help: the usage text, exactly, on standard output (which is a pipe here).
expectedHelp=$(printf '%s\n' \
    '' 'Lunnet' '' 'Usage:' \
    'Lunnet.exe -help -w [val] -h [val] -win -m -d [val] -a [val] -debug -help' '' 'Flags:' \
    "--width [val] | -w [val]:	Set the width of the window." \
    "--height [val] | -h [val]:	Set the height of the window." \
    "--window | -win:		Sets whether to start the game in a window rather than fullscreen." \
    "--mute | -m:		Switches off the sound output." \
    "--drawer [name] | -d [name]:		Sets the renderer to use. Can be GLESDrawer (newer, more efficient) or GLImmediateDrawer (older, more compatible)." \
    "--audio-api [name] | -a [name]:		Sets the audio API to use.  Can be SDL, DirectSound, ASIO, MME, ALSA, JACK, OSS, CoreAudio." \
    "--debug | -debug:				Output debug info to <home dir>/QuorlDebugFile<some long number>.txt." \
    "--help | -help:				Display this help." | sed 's/$/\r/'; echo x)
expectedHelp=${expectedHelp%x}
rm -rf "$settings"
status=0
wine "$game" --help > "$work/help" 2> "$work/help-err" || status=$?
[ "$status" -eq 0 ] || fail "--help ended with $status: $(cat "$work/help-err")"
if ! cmp -s "$work/help" <(printf '%s' "$expectedHelp"); then
    diff <(printf '%s' "$expectedHelp" | od -c) <(od -c "$work/help") >&2 || true
    fail "--help printed other text than the usage"
fi
pass "--help prints the usage text"

# --- A plain start, played: postcard, recording, Escape.
rm -rf "$settings" "$profile/Pictures/Lunnet" "$profile/Music/Lunnet"
startGame --window -w 640 -h 360 --debug
waitFor 120 "SDL2_0Application: New state created: GamePlayState" ||
    fail "no play state within 120 s: $(cat "$work/err") $(debugLog)"
# The log begins when the command line has turned it on.
missing=$(inOrder \
    "SDL2.0Application: Handled all command line params." \
    "SDL2.0Application: Screen width = 640; Screen height = 360" \
    "SDL2.0Application: SDL Initialised" \
    "SDL2.0Application: Window constructed." \
    "SDL2.0Application: OpenGL context created." \
    "SDL2.0Application: Drawer initialised." \
    "SDL2.0Application: Using SDL2.0AudioDevice for sound" \
    "SDL2.0Application: Audio device started." \
    "SDL2.0Application: Initialisation complete." \
    "SDL2.0Main: Application initialised." \
    "SDL2.0Application: Event loop started." \
    "SDL2_0Application: New state created: GamePlayState") ||
    fail "the start-up log lacks, or has out of order: $missing; the log: $(debugLog)"
pass "a plain start logs its way to the play state"

press F12
waitFor 30 "PostcardWriter: Taking a postcard of world" || fail "F12 took no postcard: $(debugLog)"
postcard=$(debugLog | sed -n 's/.*PostcardWriter: Taking a postcard of world [0-9-]*: //p' | head -n 1)
case "$postcard" in
    *'\Pictures\Lunnet\'*.png) ;;
    *) fail "the postcard is not in Pictures\\Lunnet: $postcard" ;;
esac
postcardFile=$(unixPath "$postcard")
deadline=$((SECONDS + 30))
until [ -s "$postcardFile" ] && identify "$postcardFile" > /dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no readable postcard at $postcardFile: $(debugLog)"
    sleep 0.2
done
pass "F12 leaves a postcard in $postcard"

press F9
waitFor 30 "AudioRecorder: Recording to " || fail "F9 started no recording: $(debugLog)"
# A few seconds of the game's music (a count of log lines would be no steadier: the log has none).
sleep 2
press F9
waitFor 30 "AudioRecorder: Recorded " || fail "F9 again ended no recording: $(debugLog)"
recording=$(debugLog | sed -n 's/.*AudioRecorder: Recording to //p' | head -n 1)
case "$recording" in
    *'\Music\Lunnet\'*.wav) ;;
    *) fail "the recording is not in Music\\Lunnet: $recording" ;;
esac
recordingFile=$(unixPath "$recording")
soxi "$recordingFile" > "$work/soxi" 2>&1 || fail "sox cannot read $recordingFile: $(cat "$work/soxi")"
grep -q "Sample Rate *: 44100" "$work/soxi" && grep -q "Channels *: 2" "$work/soxi" ||
    fail "the recording is no 44100 Hz stereo file: $(cat "$work/soxi")"
[ "$(soxi -s "$recordingFile")" -gt 0 ] || fail "the recording holds no samples"
pass "F9 twice leaves a recording in $recording"

press Escape
endGame
[ "$status" -eq 0 ] || fail "Escape ended the game with status $status: $(cat "$work/err")"
inOrder "SDL2.0Application: Event loop finished." "SDL2.0Main: Quitting." > /dev/null ||
    fail "the game did not log its way out: $(debugLog)"
[ -s "$settings/config.txt" ] && grep -aq -- "-w 640" "$settings/config.txt" ||
    fail "no config.txt with -w 640 in $settings"
[ -s "$settings/keyconfig.txt" ] && grep -aq "Postcard F12" "$settings/keyconfig.txt" ||
    fail "no keyconfig.txt in $settings"
pass "Escape ends the game with status 0; config.txt and keyconfig.txt are in AppData\\Roaming\\Lunnet"

# --- PortAudio's host APIs through Wine's audio driver.
for api in DirectSound WASAPI; do
    startGame --window -w 320 -h 180 --debug -a "$api"
    waitFor 120 "SDL2_0Application: New state created: GamePlayState" ||
        fail "-a $api: no play state: $(debugLog)"
    missing=$(inOrder \
        "SDL2.0Application: Using PortAudioDevice for sound" \
        "PortAudioDevice: API set to Windows $api" \
        "PortAudioDevice: Devices for Windows $api API follow" \
        "PortAudioDevice: Using $api API." \
        "PortAudioDevice: Stream started successfully" \
        "SDL2.0Application: Audio device started.") ||
        fail "-a $api: the log lacks, or has out of order: $missing; the log: $(debugLog)"
    press Escape
    endGame
    [ "$status" -eq 0 ] || fail "-a $api: the game ended with status $status"
    pass "-a $api plays through PortAudio's Windows $api"
done
# The drawer's name, one the game does not know (it takes its usual renderer), is remembered as
# given: SDL2main hands the program its arguments as UTF-8.
drawerName="Zoë's ♪ drawer"
startGame --window -w 320 -h 180 --debug -a ASIO -d "$drawerName"
waitFor 120 "SDL2_0Application: New state created: GamePlayState" || fail "-a ASIO: no play state: $(debugLog)"
grep -aqF -- "-d $drawerName" "$settings/config.txt" ||
    fail "the argument did not arrive as UTF-8: $(grep -a -- "^-d" "$settings/config.txt" | od -c | head -n 3)"
missing=$(inOrder \
    "PortAudioDevice: API set to ASIO" \
    "PortAudioDevice: Unable to set	API to ASIO" \
    "PortAudioDevice: ASIO is not part of this build (its SDK is not free software)." \
    "SDL2.0Application: Could not start audio device.") ||
    fail "-a ASIO: the log lacks, or has out of order: $missing; the log: $(debugLog)"
press Escape
endGame
[ "$status" -eq 0 ] || fail "-a ASIO: the game ended with status $status"
pass "-a ASIO says it is not built and plays on without sound; arguments arrive as UTF-8"

# --- A start-up failure: SDL has no video driver of that name.
cp "$settings/config.txt" "$work/config-before"
export SDL_VIDEODRIVER=no-such-driver
# Standard error captured, as a script or a test captures it: the line is there, and no message
# box waits for somebody to close it.
startGame --window -w 800 -h 600
endGame
[ "$status" -eq 1 ] || fail "a failed start ended with status $status"
grep -aq "^lunnet: could not initialise SDL: " "$work/err" || fail "no failure line on standard error: $(cat "$work/err")"
cmp -s "$work/config-before" "$settings/config.txt" || fail "the failed start changed config.txt"
# Started from a console (Wine's, on the pseudo-terminal script makes): the line on the console,
# and a message box, titled like the game, which its default button closes.
TERM=xterm script -qec "wine '$game' --window -w 800 -h 600" /dev/null < /dev/null > "$work/console" 2>&1 &
gamePid=$!
window=$(gameWindow) || fail "no message box for a failed start: $(cat -v "$work/console")"
focus "$window"
xdotool key --clearmodifiers Return
endGame
[ "$status" -eq 1 ] || fail "a failed start from a console ended with status $status"
consoleText "$work/console" | grep -aq "lunnet:couldnotinitialiseSDL:" ||
    fail "no failure line on the console: $(cat -v "$work/console")"
unset SDL_VIDEODRIVER
pass "a failed start says so on standard error, and from a console in a message box too; it ends with status 1"

# --- lunnet-synth.exe: UTF-16 arguments, UTF-8 output.
synth=$build/lunnet-synth.exe
wine "$synth" --help > "$work/synth-help" 2> /dev/null || fail "lunnet-synth --help failed"
grep -q "DISTANCE ≥ 0" "$work/synth-help" || fail "lunnet-synth's usage is not UTF-8: $(od -c "$work/synth-help" | tail -n 5)"
# On a console (Wine's, on a pseudo-terminal that script makes): the same characters, whatever
# the console's code page.
TERM=xterm timeout 60 script -qec "wine '$synth' --help" /dev/null < /dev/null > "$work/synth-console" 2>&1 || true
consoleText "$work/synth-console" | grep -aq "DIRECTION0…1pickstherow(int(DIRECTION×7.99))" ||
    fail "lunnet-synth's usage on a console is not what it wrote: $(cat -v "$work/synth-console" | tail -n 5)"
folder="$work/Tönë ♪"
cp -r "$source/pitches" "$folder"
wine "$synth" --pitches "$(winepath -w "$folder" | tr -d '\r')" --list > "$work/synth-list" 2> "$work/synth-err" ||
    fail "lunnet-synth --list failed: $(cat "$work/synth-err")"
head -n 1 "$work/synth-list" | grep -q "Tönë ♪: 8 rows" ||
    fail "lunnet-synth lost the folder's name: $(head -n 1 "$work/synth-list")"
pass "lunnet-synth.exe takes UTF-16 arguments and prints UTF-8, to a console as text"

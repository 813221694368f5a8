#!/usr/bin/env bash
# Installs what is missing, builds Lunnet and runs every test (under Xvfb, with SDL's dummy
# audio driver, so no screen or sound card is needed): through CTest, one process per test, and
# then each test program (the engine's and the game's) once as one process in a shuffled order.
# The GCC, clang and fuzz builds treat warnings as errors.
#   test.sh           the GCC build's suite, the Debian package's test, the clang build's suite
#                     (build-clang), every fuzz target built and run for a few seconds over its
#                     seeds and the inputs that once found faults (build-fuzz), and the Windows
#                     build (build-windows, cross-built with MinGW-w64): its suite under Wine
#                     (tests/windows/run-tests.sh) and the game started under Wine
#   test.sh --windows only the Windows build, its suite and its check
#   test.sh --asan    also the AddressSanitizer + UndefinedBehaviorSanitizer build
#   test.sh --tsan    also the ThreadSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

runSuite() {
    local buildDir=$1
    shift
    ./scripts/build.sh "$buildDir" RelWithDebInfo "$@"
    # One virtual screen for the whole run; GL tests and the acceptance tests draw on it.
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    xvfb-run -a -s "-screen 0 1280x720x24 -noreset" \
        ctest --test-dir "$buildDir" --output-on-failure -j "$jobs"
    runInOneProcess "$buildDir" lunnet_engine_tests
    runInOneProcess "$buildDir" lunnet_tests
}

# CTest gives every test a process of its own; here a whole test program runs once more as
# one process in a shuffled order, so a test that leaves state behind or leans on another's
# fails. Its own HOME, settings folder and working directory, all temporary.
runInOneProcess() {
    local buildDir=$1 name=$2
    local program scratch seed status=0
    program="$(pwd)/$buildDir/tests/$name"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/lunnet-one-process-XXXXXX")
    mkdir -p "$scratch/home/.config" "$scratch/cwd"
    seed=$((RANDOM % 99999 + 1))
    echo "test.sh: $buildDir's $name in one process, shuffled with seed $seed" \
        "(again: --gtest_shuffle --gtest_random_seed=$seed)"
    (cd "$scratch/cwd" &&
        HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
        SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
        xvfb-run -a -s "-screen 0 1280x720x24 -noreset" \
            "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) || status=$?
    rm -rf "$scratch" || true
    if [ "$status" -ne 0 ]; then
        echo "test.sh: $buildDir's $name failed in one process (seed $seed)" >&2
        return "$status"
    fi
}

# The Windows build, with its libraries from the cached prefix: its test suite through CTest
# under Wine, then the game started under Wine as a player would.
runWindows() {
    ./scripts/build-windows.sh Release -DLUNNET_WERROR=ON
    ./tests/windows/run-tests.sh build-windows
    xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./tests/windows/smoke-test.sh build-windows
    ./scripts/package-windows.sh -DLUNNET_WERROR=ON
    xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./tests/windows/package-test.sh build-windows-package
}

sanitizers=()
windowsOnly=0
for arg in "$@"; do
    case "$arg" in
        --windows) windowsOnly=1 ;;
        --asan) sanitizers+=(asan) ;;
        --tsan) sanitizers+=(tsan) ;;
        --clang) ;;  # the clang build is always part of the run now
        *) echo "test.sh: unknown argument $arg" >&2; exit 2 ;;
    esac
done

if [ "$windowsOnly" -eq 1 ]; then
    runWindows
    exit 0
fi

./scripts/setup-deps.sh --clang

runSuite build-test -DLUNNET_WERROR=ON
# Builds the package in build-package/ and checks it; it installs nothing.
./tests/packaging/package-test.sh
runSuite build-clang -DLUNNET_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
./scripts/fuzz.sh all 5
runWindows

for sanitizer in "${sanitizers[@]}"; do
    case "$sanitizer" in
        asan) ASAN_OPTIONS=detect_leaks=0 runSuite build-asan -DLUNNET_SANITIZE=asan -DLUNNET_BUILD_BENCH=OFF ;;
        tsan) LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1 runSuite build-tsan -DLUNNET_SANITIZE=tsan -DLUNNET_BUILD_BENCH=OFF ;;
    esac
done

#!/usr/bin/env bash
# Builds one libFuzzer target with clang (in build-fuzz) and runs it for a while.
#   fuzz.sh TARGET SECONDS [libFuzzer options...]
#   fuzz.sh all SECONDS   builds every target (warnings as errors) and runs each for SECONDS
#                         (scripts/test.sh does, so that a change that breaks one fails there)
#   fuzz.sh               lists the targets
# The seeds in tests/fuzz/corpus/TARGET are read, never changed; what the run learns goes to
# build-fuzz/corpus/TARGET (which also gets the matching inputs of tests/data/regressions), and
# an input that finds a fault to build-fuzz/crashes/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for source in tests/fuzz/*Fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%Fuzz}")
done

listTargets() {
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]"
    echo "       scripts/fuzz.sh all SECONDS [libFuzzer options...]"
    echo "targets:"
    printf '  %s\n' "${targets[@]}"
}

if [ $# -lt 1 ]; then
    listTargets
    exit 0
fi
target=$1
if [ "$target" != all ] && [[ ! " ${targets[*]} " == *" $target "* ]]; then
    echo "fuzz.sh: unknown target '$target'" >&2
    listTargets >&2
    exit 2
fi
seconds=${2:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
    exit 2
fi
shift $(( $# > 2 ? 2 : $# ))

./scripts/setup-deps.sh --clang

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
werror=OFF
buildTarget="fuzz_$target"
if [ "$target" = all ]; then
    werror=ON
    buildTarget=fuzz
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang "${launcher[@]}" -DLUNNET_WERROR=$werror \
    -DLUNNET_BUILD_FUZZ=ON -DLUNNET_BUILD_TESTS=OFF -DLUNNET_BUILD_BENCH=OFF > /dev/null
cmake --build build-fuzz --target "$buildTarget"

# Runs one built target for $seconds; its status is the fuzzer's.
runTarget() {
    local target=$1
    shift
    local corpus=build-fuzz/corpus/$target
    local crashes=build-fuzz/crashes/$target
    mkdir -p "$corpus" "$crashes"
    # Inputs that once found faults start every run too (tests/data/regressions, by file prefix).
    local prefixes
    case "$target" in
        ConfigFile | CmdLineParams) prefixes=(config) ;;
        KeyManager) prefixes=(key) ;;
        UTF8File) prefixes=(config key pitch) ;;
        PitchTable) prefixes=(pitch) ;;
        SDL2_0ImageLoader) prefixes=(image) ;;
        VorbisfileLoader) prefixes=(ogg) ;;
        FreetypeFontAtlas) prefixes=(font) ;;
        *) prefixes=() ;;
    esac
    for prefix in "${prefixes[@]}"; do
        for input in tests/data/regressions/"$prefix"-*; do
            if [ -f "$input" ]; then
                cp "$input" "$corpus/"
            fi
        done
    done
    local seeds=()
    if [ -d "tests/fuzz/corpus/$target" ]; then
        seeds=("tests/fuzz/corpus/$target")
    fi

    echo "fuzz.sh: running fuzz_$target for $seconds s; inputs that find a fault go to $crashes/"
    local status=0
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
        "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
        -artifact_prefix="$crashes/" "$@" "$corpus" "${seeds[@]}" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "fuzz.sh: fuzz_$target found a fault; the input is in $crashes/" >&2
        echo "fuzz.sh: reproduce with build-fuzz/tests/fuzz/fuzz_$target $crashes/<file>" >&2
    fi
    return "$status"
}

if [ "$target" = all ]; then
    failed=()
    for name in "${targets[@]}"; do
        runTarget "$name" "$@" || failed+=("$name")
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzz.sh: faults found by: ${failed[*]}" >&2
        exit 1
    fi
    exit 0
fi
runTarget "$target" "$@"

#!/usr/bin/env bash
# Runs the benchmarks that write a report of their own besides their counters (the runaway
# patch's table, the renderers' frame rates) with JSON output, and parses what comes out on
# standard output: their reports must go to standard error, or the JSON no longer parses.
#   json-output-test.sh LUNNET_BENCH
set -euo pipefail
bench=$1
out=$(mktemp "${TMPDIR:-/tmp}/lunnet-bench-json-XXXXXX")
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='Initial|Runaway|BothRenderers' --benchmark_format=json 2> /dev/null > "$out"
python3 - "$out" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    report = json.load(f)
names = [b["name"] for b in report["benchmarks"]]
for wanted in ("BM_GamePlayStateInitialField", "BM_GamePlayStateRunawayPatch", "BM_PlayStateFrameBothRenderers"):
    if not any(name.startswith(wanted) for name in names):
        sys.exit(f"json-output-test: {wanted} is missing from {names}")
print(f"json-output-test: {len(names)} benchmarks, valid JSON")
PY

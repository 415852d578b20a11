#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) and runs each for
# SECONDS (default 60) on a scratch copy of its seed corpus; non-zero on any finding.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(engine_inputs genepop diagnose_reader trace_reader)

CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-fuzz -j"$(nproc)" > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
  local t=$1
  mkdir -p "$work/$t/corpus" "$work/$t/findings"
  # A hang counts as a finding: no input may take 10 s.
  if build-fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$t/findings/" "$work/$t/corpus" tests/fuzz/corpus/"$t" > "$work/$t/log" 2>&1; then
    echo "fuzz $t: $(grep -o 'number_of_executed_units: [0-9]*' "$work/$t/log" | grep -o '[0-9]*') inputs, no finding"
  else
    echo "fuzz $t: FINDING" >&2
    tail -n 60 "$work/$t/log" >&2
    for f in "$work/$t"/findings/*; do [ -e "$f" ] && { echo "input ($f):" >&2; head -c 2000 "$f" | od -c | head -n 40 >&2; }; done
    return 1
  fi
}
status=0
pids=()
names=()
for t in "${targets[@]}"; do
  run "$t" & pids+=($!); names+=("$t")
  # Two at a time: one per core.
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status

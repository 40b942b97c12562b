#!/usr/bin/env bash
# Long fuzzing run of every file-reader target, in parallel:
#   tools/fuzz.sh [SECONDS]        (default 3600 per target)
# Corpora and findings are kept in $VELLUMET_FUZZ_DIR (default
# ~/.cache/vellumet-fuzz), outside the repository.  Prints per target:
# executions, coverage and findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
out=${VELLUMET_FUZZ_DIR:-$HOME/.cache/vellumet-fuzz}
jobs=${VELLUMET_FUZZ_JOBS:-$(nproc)}

CXX=${CXX:-clang++} cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DVELLUMET_FUZZ=ON -DVELLUMET_UI=OFF -DVELLUMET_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
mkdir -p "$out/seeds"
build-fuzz/bin/fuzz_seeds examples "$out/seeds" >/dev/null

targets=()
for t in build-fuzz/bin/fuzz_*; do
    name=$(basename "$t")
    [ "$name" = fuzz_seeds ] && continue
    targets+=("${name#fuzz_}")
done

pids=()
for name in "${targets[@]}"; do
    mkdir -p "$out/$name/corpus" "$out/$name/findings"
    seeds="$out/seeds/$name"
    [ -d "$seeds" ] || seeds=""
    ( cd "$out/$name" &&
      "$OLDPWD/build-fuzz/bin/fuzz_$name" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
          -max_total_time="$seconds" -print_final_stats=1 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
          -ignore_ooms=1 -artifact_prefix="$out/$name/findings/" \
          corpus "$OLDPWD/tests/fuzz/corpus/$name" $seeds >"$out/$name/log.txt" 2>&1 ) &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

printf '%-14s %14s %8s %8s %9s\n' target executions cov ft findings
for name in "${targets[@]}"; do
    log="$out/$name/log.txt"
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    [ -n "$execs" ] || execs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#' || echo 0)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    found=$(find "$out/$name/findings" -type f | wc -l)
    printf '%-14s %14s %8s %8s %9s\n' "$name" "${execs:-0}" "${cov:-0}" "${ft:-0}" "$found"
done
echo "Findings and logs: $out/<target>/"

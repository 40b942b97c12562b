#!/usr/bin/env bash
# Long fuzzing run of the file-reader targets:
#   tools/fuzz.sh [SECONDS [TARGET...]]     (default 3600 s, every target)
# At most $VELLUMET_FUZZ_JOBS targets (default 3) run at once, under nice.
# Each target runs in-process (libFuzzer's fork mode can deadlock in the
# AddressSanitizer allocator under load); after a finding it is started again
# for the time that is left, so one run can keep several findings.
# Corpora, findings and logs are kept in $VELLUMET_FUZZ_DIR (default
# ~/.cache/vellumet-fuzz), outside the repository.  Prints per target:
# executions, coverage (cov and ft of libFuzzer's last status line) and
# findings.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
[ $# -gt 0 ] && shift
out=${VELLUMET_FUZZ_DIR:-$HOME/.cache/vellumet-fuzz}
jobs=${VELLUMET_FUZZ_JOBS:-3}
rss=${VELLUMET_FUZZ_RSS_MB:-2048}

CXX=${CXX:-clang++} cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DVELLUMET_FUZZ=ON -DVELLUMET_UI=OFF -DVELLUMET_TESTS=OFF >/dev/null
cmake --build build-fuzz -j 3
mkdir -p "$out/seeds"
build-fuzz/bin/fuzz_seeds examples "$out/seeds" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for t in build-fuzz/bin/fuzz_*; do
        name=$(basename "$t")
        [ "$name" = fuzz_seeds ] && continue
        targets+=("${name#fuzz_}")
    done
fi

# One target for `seconds`, started again after each finding.
run_target() {
    local name=$1 dir="$out/$1" end=$(($(date +%s) + seconds)) left seeds
    mkdir -p "$dir/corpus" "$dir/findings"
    seeds="$out/seeds/$name"
    [ -d "$seeds" ] || seeds=""
    : >"$dir/log.txt"
    cd "$dir"
    while left=$((end - $(date +%s))); [ "$left" -gt 0 ]; do
        echo "=== run of ${left} s" >>"$dir/log.txt"
        nice -n 10 "$root/build-fuzz/bin/fuzz_$name" -timeout=10 -rss_limit_mb="$rss" -malloc_limit_mb="$rss" \
            -max_total_time="$left" -print_final_stats=1 -artifact_prefix="$dir/findings/" \
            corpus "$root/tests/fuzz/corpus/$name" $seeds >>"$dir/log.txt" 2>&1 || true
    done
}

pids=()
for name in "${targets[@]}"; do
    [ -x "build-fuzz/bin/fuzz_$name" ] || { echo "no target fuzz_$name" >&2; exit 2; }
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    ( run_target "$name" ) &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

printf '%-14s %14s %8s %8s %9s\n' target executions cov ft findings
for name in "${targets[@]}"; do
    log="$out/$name/log.txt"
    # Executions summed over the runs (a run ended by a finding may print no
    # final statistics: its last status line counts then).
    execs=$(awk '/^=== run/ { total += last; last = 0 }
                 /stat::number_of_executed_units:/ { last = $2; done = 1; next }
                 /^#[0-9]+/ && !done { n = substr($1, 2) + 0; if (n > last) last = n }
                 /^=== run/ { done = 0 }
                 END { print total + last }' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    found=$(find "$out/$name/findings" -type f | wc -l)
    printf '%-14s %14s %8s %8s %9s\n' "$name" "${execs:-0}" "${cov:-0}" "${ft:-0}" "$found"
done
echo "Findings and logs: $out/<target>/"

# What the *_vs_peers.sh benchmarks share; sourced after `set -eu`.

bench_name=$(basename "$0" .sh)

# bench_setup BUILD TOOL...: checks that BUILD/bin holds vellumet,
# vmakeexamples and the TOOLs and that /usr/bin/time is there; sets $build
# (made absolute) and $work (a folder removed on exit).
bench_setup() {
    build=$1; shift
    for tool in vellumet vmakeexamples "$@"; do
        [ -x "$build/bin/$tool" ] || { echo "$bench_name: $build/bin/$tool is missing" >&2; exit 2; }
    done
    [ -x /usr/bin/time ] || { echo "$bench_name: /usr/bin/time is missing" >&2; exit 2; }
    build=$(cd "$build" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

timed() {   # log command...: wall seconds and peak KB into $log
    log=$1; shift
    /usr/bin/time -f "TIME %e %M" "$@" > "$log" 2>&1 || { echo "FAILED: $*" >&2; tail -5 "$log" >&2; return 1; }
}
field() { sed -n "s/^TIME \([0-9.]*\) \([0-9]*\)/\\$1/p" "$2" | tail -n 1; }   # 1: seconds, 2: peak KB

#!/bin/sh
# Runs every benchmark binary of a benchmark build; each prints its own summary lines last.
set -e
dir="$1"
found=0
for bin in $(find "$dir/bench" -type f -perm -u+x -name 'bench_*' | sort); do
    found=1
    echo "== $(basename "$bin")"
    "$bin"
done
[ "$found" = 1 ] || echo "run-benchmarks: no benchmarks built"

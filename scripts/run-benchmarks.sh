#!/bin/sh
# Runs every benchmark binary of a benchmark build. The rasterizer's runs last, so that
# its fill-rate summary lines are what the run ends with.
set -e
dir="$1"
found=0
for bin in $(find "$dir/bench" -type f -perm -u+x -name 'bench_*' | sort | grep -v '/bench_raster$'; \
             find "$dir/bench" -type f -perm -u+x -name 'bench_raster'); do
    found=1
    echo "== $(basename "$bin")"
    "$bin" --benchmark_color=false
done
[ "$found" = 1 ] || echo "run-benchmarks: no benchmarks built"

#!/bin/sh
# A short run of every fuzz target; a crash fails the run.
set -e
dir="$1"
seconds="${FUZZ_SECONDS:-30}"
for bin in $(find "$dir/fuzz" -type f -perm -u+x -name 'fuzz_*' | sort); do
    echo "== $(basename "$bin") for ${seconds}s"
    corpus="$dir/corpus/$(basename "$bin")"
    mkdir -p "$corpus"
    "$bin" -max_total_time="$seconds" "$corpus"
done

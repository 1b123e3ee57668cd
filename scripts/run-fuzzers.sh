#!/bin/sh
# Runs every fuzz target for its budget (FUZZ_SECONDS, default 30) from a corpus of its own,
# seeded from the project's scripts, stores and configuration files and from the damaged
# files kept for the tests. Ends with one line a target: executions, coverage, findings.
# A crash, leak, hang (-timeout) or sanitizer report is a finding and fails the run; the
# input that caused it is kept under <build>/fuzz-findings/<target>/.
set -u
# Absolute: some targets work in a directory tree of their own.
dir=$(cd "$1" && pwd)
seconds="${FUZZ_SECONDS:-30}"
root=$(cd "$(dirname "$0")/.." && pwd)
seeds="$root/fuzz/seeds"
damaged="$root/tests/fixtures/damaged"

# The seed directories of a target, read but never written.
seed_dirs() {
    case "$1" in
    fuzz_startup_script | fuzz_script_text) echo "$root/data/Data/System $root/tests/fixtures/script $damaged" ;;
    fuzz_compiled_script | fuzz_archive_load) echo "$seeds/compiled_script $damaged" ;;
    fuzz_registry_store) echo "$seeds/registry_store $damaged/store" ;;
    fuzz_graphics_config) echo "$seeds/graphics_config $damaged/graphics_config" ;;
    fuzz_input_settings) echo "$seeds/input_settings $damaged/input" ;;
    *) echo "" ;;
    esac
}

summary=""
failed=0
for bin in $(find "$dir/fuzz" -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' | sort); do
    name=$(basename "$bin")
    corpus="$dir/corpus/$name"
    findings="$dir/fuzz-findings/$name"
    log="$dir/fuzz-logs/$name.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    existing=""
    for seed in $(seed_dirs "$name"); do
        [ -d "$seed" ] && existing="$existing $seed"
    done
    echo "== $name for ${seconds}s (log: $log)"
    before=$(find "$findings" -type f | wc -l)
    # shellcheck disable=SC2086
    ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
        "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" $existing > "$log" 2>&1
    status=$?
    after=$(find "$findings" -type f | wc -l)
    found=$((after - before))
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then
        found=1  # ended badly without leaving an input
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cover=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | sed 's/cov: //')
    [ "$found" -ne 0 ] && failed=1
    summary="$summary$(printf '%-24s executions %10s  coverage %6s  findings %d' "$name" "${runs:-0}" "${cover:-0}" "$found")
"
done
echo
printf '%s' "$summary"
exit "$failed"

#!/bin/sh
# Runs every fuzz target for its budget (FUZZ_SECONDS, default 30) from a corpus of its own,
# seeded from the project's scripts, stores and configuration files and from the damaged
# files kept for the tests. Ends with one line a target: executions, coverage, findings.
# A crash, leak, hang (-timeout) or sanitizer report is a finding and fails the run; the
# input that caused it is kept under <build>/fuzz-findings/<target>/.
# FUZZ_JOBS targets run at once (default 1), each on one core.
set -u
# Absolute: some targets work in a directory tree of their own.
dir=$(cd "$1" && pwd)
seconds="${FUZZ_SECONDS:-30}"
jobs="${FUZZ_JOBS:-1}"
case "$jobs" in '' | *[!0-9]* | 0) echo "FUZZ_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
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
    fuzz_startup_pak | fuzz_pak_loader) echo "$seeds/texture_pack $damaged/pak" ;;
    fuzz_high_scores) echo "$seeds/high_scores $damaged" ;;
    *) echo "" ;;
    esac
}

# Runs one target; its summary line goes to <build>/fuzz-logs/<target>.summary.
run_target() {
    bin="$1"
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
    printf '%-24s executions %10s  coverage %6s  findings %d\n' "$name" "${runs:-0}" "${cover:-0}" "$found" \
        > "$dir/fuzz-logs/$name.summary"
}

targets=$(find "$dir/fuzz" -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' | sort)
mkdir -p "$dir/fuzz-logs"
rm -f "$dir"/fuzz-logs/*.summary
running=0
for bin in $targets; do
    run_target "$bin" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

echo
failed=0
for bin in $targets; do
    line_file="$dir/fuzz-logs/$(basename "$bin").summary"
    if [ -f "$line_file" ]; then
        cat "$line_file"
        grep -q 'findings 0$' "$line_file" || failed=1
    else
        printf '%-24s did not report\n' "$(basename "$bin")"
        failed=1
    fi
done
exit "$failed"

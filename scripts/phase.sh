#!/bin/bash
# Times one phase of `make test`: runs the command, then adds a line to the record with the
# phase's wall time and the processor time (user + system) of everything it ran. When the
# command fails, the phases so far are listed and its status is returned. With --report, lists
# the record: one line a phase, then the total.
# Usage: phase.sh RECORD NAME COMMAND...
#        phase.sh --report RECORD
set -u

# Milliseconds of a time as `times` prints it ("1m2.345s").
milliseconds() {
    local text="${1%s}"
    local minutes="${text%%m*}" seconds="${text#*m}"
    local whole="${seconds%%.*}" fraction="${seconds#*.}000"
    echo $((10#$minutes * 60000 + 10#$whole * 1000 + 10#${fraction:0:3}))
}

# Processor time of the processes waited for so far, in milliseconds, into the variable named.
# `times` runs in this shell: in a subshell it would count that subshell's children.
children_cpu() {
    local line
    times >"$times_file"
    line=$(tail -n 1 "$times_file")
    printf -v "$1" '%d' $(($(milliseconds "${line%% *}") + $(milliseconds "${line##* }")))
}

wall_now() {
    local now="$EPOCHREALTIME"
    echo $((${now%.*} * 1000 + 10#${now#*.} / 1000))
}

seconds() {
    printf '%d.%d s' $(($1 / 1000)) $(($1 % 1000 / 100))
}

report() {
    local total_wall=0 total_cpu=0 name wall cpu result
    echo
    echo "make test, phase by phase:        wall   processor"
    while IFS=$'\t' read -r name wall cpu result; do
        printf '  %-22s %10s  %10s%s\n' "$name" "$(seconds "$wall")" "$(seconds "$cpu")" "${result:+  $result}"
        total_wall=$((total_wall + wall))
        total_cpu=$((total_cpu + cpu))
    done <"$1"
    printf '  %-22s %10s  %10s\n' "total" "$(seconds "$total_wall")" "$(seconds "$total_cpu")"
}

if [ "${1:-}" = "--report" ]; then
    report "$2"
    exit 0
fi

record="$1"
name="$2"
shift 2
times_file=$(mktemp "${TMPDIR:-/tmp}/quorvex-phase-XXXXXX") || exit 2
trap 'rm -f "$times_file"' EXIT
start_wall=$(wall_now)
children_cpu start_cpu
"$@"
status=$?
children_cpu end_cpu
result=""
if [ "$status" -ne 0 ]; then
    result="FAILED"
fi
printf '%s\t%d\t%d\t%s\n' "$name" $(($(wall_now) - start_wall)) $((end_cpu - start_cpu)) "$result" >>"$record"
if [ "$status" -ne 0 ]; then
    report "$record"
fi
exit "$status"

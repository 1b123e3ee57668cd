#!/bin/sh
# Fails when clang-tidy, with the checks of .clang-tidy, finds anything in the C++ files the
# build compiles; names each finding once. A header is checked through the files that include
# it, and named by its real path (not by the build tree's link to its folder). The files are
# checked in parallel (TIDY_JOBS at once, default every core).
# Usage: check-tidy.sh <clang-tidy> <source root> <build dir> [--fix] [FOLDER...]
#   FOLDER...  check only these folders; default: the whole tree
#   --fix      apply clang-tidy's fixes instead (each once, with clang-apply-replacements where
#              it is installed, else one file after another); run clang-format afterwards
set -u
tool="$1"
root=$(cd "$2" && pwd) || exit 2
build=$(cd "$3" && pwd) || exit 2
shift 3
fix=""
if [ "${1:-}" = "--fix" ]; then
    fix="--fix"
    shift
fi

# Folders whose code does not keep the checks yet, if a new one has to come in by steps:
# neither their files nor their headers are checked by default. None now.
STILL_TO_BRING_IN=""

commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
    echo "check-tidy: no $commands (configure the build first)" >&2
    exit 2
fi

# A path below the root is in the folder list given (as "a b c").
in_folders() {
    for folder in $2; do
        case "$1" in "$root/$folder"/*) return 0 ;; esac
    done
    return 1
}

if [ $# -gt 0 ]; then
    only="$*"
    skipped=""
else
    only=""
    skipped="$STILL_TO_BRING_IN"
fi
# The checked one of a path: in the folders asked for, or in none of the folders skipped.
checked() {
    case "$1" in "$root"/*) ;; *) return 1 ;; esac
    case "$1" in "$build"/*) return 1 ;; esac
    if [ -n "$only" ]; then
        in_folders "$1" "$only"
    else
        ! in_folders "$1" "$skipped"
    fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-tidy-XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# The compiler's precompiled header is of no use to clang-tidy (nor readable by it): the files
# are checked as they are written, each including what it uses.
mkdir "$work/db"
sed 's| -Winvalid-pch||g; s| -include [^ ]*/cmake_pch\.hxx||g' "$commands" >"$work/db/compile_commands.json"
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$commands" | sort -u | while read -r file; do
    if checked "$file"; then
        echo "$file"
    fi
done >"$work/files"
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
    echo "check-tidy: no file to check" >&2
    exit 2
fi

jobs="${TIDY_JOBS:-$(nproc)}"
if [ -n "$fix" ]; then
    applier=$(command -v clang-apply-replacements || command -v clang-apply-replacements-14 || true)
    if [ -n "$applier" ]; then
        # In parallel, each run's fixes kept apart, then applied once: a shared header's fix
        # is made once however many files include it.
        mkdir "$work/fixes"
        tr '\n' '\0' <"$work/files" | xargs -0 -P "$jobs" -I{} sh -c \
            '"$1" -p "$2" --quiet --export-fixes="$3/$(printf %s "$4" | tr / _).yaml" "$4" >/dev/null 2>&1; true' \
            sh "$tool" "$work/db" "$work/fixes" {}
        # A header reached through an include root and by its real path is one file: name
        # each by its real path, so that the applier sees its fixes as the same.
        sed -n "s/^ *FilePath: *'\(.*\)'$/\1/p" "$work/fixes"/*.yaml 2>/dev/null | sort -u | while read -r path; do
            real=$(realpath -e -- "$path" 2>/dev/null) || continue
            if [ "$real" != "$path" ]; then
                printf '%s\n' "$path" "$real"
            fi
        done >"$work/links"
        while read -r path && read -r real; do
            sed -i "s|'$path'|'$real'|" "$work/fixes"/*.yaml
        done <"$work/links"
        "$applier" "$work/fixes"
    else
        xargs -n 1 "$tool" -p "$work/db" --quiet --fix <"$work/files" >/dev/null 2>&1
    fi
    echo "check-tidy: applied clang-tidy's fixes over $count files; run clang-format -i on the files changed, then"
    echo "check-tidy: this script without --fix for what is left to fix by hand (and build: a cast fix in a"
    echo "check-tidy: header that many files include has been seen to close its parenthesis twice)"
    exit 0
fi

mkdir "$work/out"
# One output file a source file, so that the parallel runs' lines never mix.
tr '\n' '\0' <"$work/files" | xargs -0 -P "$jobs" -I{} sh -c \
    '"$1" -p "$2" --quiet "$4" >"$3/$(printf %s "$4" | tr / _)" 2>&1; true' \
    sh "$tool" "$work/db" "$work/out" {}

# Findings in checked files only (a header of a folder still to bring in is left for later),
# once each. Headers are reached through the include roots of the build tree, whose links lead
# back to the source folders: a finding is named, and judged, by the file's real path. A file
# that does not compile is a finding too.
cat "$work/out"/* | grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error):' | sort -u | while IFS= read -r line; do
    path="${line%%:*}"
    real=$(realpath -e -- "$path" 2>/dev/null) || real="$path"
    if checked "$real"; then
        echo "$real:${line#*:}"
    fi
done | sort -u >"$work/findings"
# A .clang-tidy that cannot be read leaves clang-tidy with other checks: that is a finding too.
cat "$work/out"/* | grep -E '^Error (while processing|parsing)' | sort -u >>"$work/findings"
if [ -s "$work/findings" ]; then
    sed 's/^/needs clang-tidy: /' "$work/findings"
    exit 1
fi
echo "clang-tidy: $count files keep the checks"

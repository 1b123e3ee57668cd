#!/bin/sh
# Fails when clang-format would change any C++ file of the tree; names the files it would.
# Usage: check-format.sh <clang-format> <source root>
set -u
tool="$1"
root="$2"
cd "$root" || exit 2
# Every source file of the tree; build trees and the repository's own files are not ours to format.
files=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
# shellcheck disable=SC2086
out=$("$tool" --dry-run $files 2>&1)
if [ -n "$out" ]; then
    printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning.*/\1/p' | sort -u |
        sed 's/^/needs clang-format: /'
    exit 1
fi
echo "clang-format: every file is formatted"

#!/bin/sh
# Installs the Debian packages a fresh machine lacks: with no argument what `make play` and
# `make test` need (build, tests, the benchmark library the release tree compiles against,
# their style checks, the sdl host's Xvfb test), with "bench" what running the benchmarks adds
# (OSMesa for the llvmpipe figures), with "fuzz" the fuzzing toolchain. Only what is missing is installed.
set -e

case "${1:-}" in
"") PACKAGES="cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libx11-dev libmpg123-dev libstb-dev xvfb xauth \
fonts-dejavu-core lame clang-format clang-tidy xdotool" ;;
bench) PACKAGES="cmake make g++ libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev libmpg123-dev libstb-dev libosmesa6-dev \
libgl-dev" ;;
fuzz) PACKAGES="cmake make clang libclang-rt-dev libsdl2-dev libx11-dev libmpg123-dev libstb-dev" ;;
*)
    echo "install-deps: unknown set \"$1\" (none, bench or fuzz)" >&2
    exit 2
    ;;
esac

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: every package is present"
    exit 0
fi

echo "install-deps: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
echo "install-deps: done"

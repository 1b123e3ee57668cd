#!/bin/sh
# Runs every benchmark binary of a benchmark build. `play frame` runs on one, two and all
# drawing threads. The rasterizer's runs last, so that its fill-rate summary lines are what
# the run ends with; when OSMesa is present, Mesa's llvmpipe then draws the same cases (the
# anchor program, built from where the shared anchors live) and each summary line is
# printed again with llvmpipe's figure and the ratio, both measured in this run.
set -e
dir="$1"
cores=$(nproc 2>/dev/null || echo 1)
found=0
raster=""
for bin in $(find "$dir/bench" -type f -perm -u+x -name 'bench_*' | sort | { grep -v '/bench_raster$' || true; }; \
             find "$dir/bench" -type f -perm -u+x -name 'bench_raster'); do
    found=1
    echo "== $(basename "$bin")"
    case "$bin" in
    */bench_game)
        for threads in 1 2 "$cores"; do
            QUORVEX_RASTER_THREADS=$threads "$bin" --benchmark_color=false |
                sed "s/^play frame: /play frame ($threads drawing threads): /"
        done
        ;;
    */bench_raster)
        raster="$dir/bench_raster.out"
        "$bin" --benchmark_color=false | tee "$raster"
        ;;
    *)
        "$bin" --benchmark_color=false
        ;;
    esac
done
[ "$found" = 1 ] || echo "run-benchmarks: no benchmarks built"
[ -n "$raster" ] || exit 0

# The anchor: QUORVEX_ANCHORS, else the shared folder beside the checkout (or beside its
# parent, for a work tree one level down).
anchor=""
for candidate in "${QUORVEX_ANCHORS:-}" "$(pwd)/../shared/anchors" "$(pwd)/../../shared/anchors"; do
    if [ -n "$candidate" ] && [ -f "$candidate/llvmpipe_fill.c" ]; then
        anchor="$candidate/llvmpipe_fill.c"
        break
    fi
done
if [ -z "$anchor" ]; then
    echo "run-benchmarks: no llvmpipe anchor (llvmpipe_fill.c) found; skipping the side-by-side lines"
    exit 0
fi
if [ ! -f /usr/include/GL/osmesa.h ]; then
    echo "run-benchmarks: OSMesa is not installed (libosmesa6-dev); skipping the side-by-side lines"
    exit 0
fi
peer="$dir/llvmpipe_fill"
if ! gcc -O2 -o "$peer" "$anchor" -lOSMesa -lGL; then
    echo "run-benchmarks: the llvmpipe anchor did not build; skipping the side-by-side lines"
    exit 0
fi
echo "== llvmpipe (one thread, then $cores)"
LP_NUM_THREADS=1 "$peer" 2>/dev/null | tee "$dir/llvmpipe_1.out"
LP_NUM_THREADS=$cores "$peer" 2>/dev/null | tee "$dir/llvmpipe_all.out"

echo "== side by side (ours / llvmpipe, measured in this run)"
# "NAME: N UNIT" lines; "(all cores)" names are matched with llvmpipe's all-thread run.
awk -v one="$dir/llvmpipe_1.out" -v all="$dir/llvmpipe_all.out" -v cores="$cores" '
function load(file, table,    line, name, value) {
    while ((getline line < file) > 0) {
        if (split(line, part, ": ") != 2) continue
        split(part[2], field, " ")
        table[part[1]] = field[1]
    }
}
BEGIN { load(one, peer1); load(all, peerAll) }
/^(fill |small-triangles)[^:]*: [0-9.]+ M(pix|tri)\/s$/ {
    split($0, part, ": ")
    name = part[1]
    split(part[2], field, " ")
    ours = field[1]
    unit = field[2]
    base = name
    threads = "1 thread"
    table = "one"
    if (sub(/ \(all cores\)$/, "", base)) { threads = cores " threads"; table = "all" }
    peer = (table == "one") ? peer1[base] : peerAll[base]
    if (peer == "" || peer + 0 == 0) next
    printf "%s, %s: ours %.1f %s, llvmpipe %.1f, ratio %.2f\n", base, threads, ours, unit, peer, ours / peer
}' "$raster"

#pragma once
// The rasterizer's own settings (QUORVEX_RASTER_THREADS, QUORVEX_RASTER_SIMD) are read when
// the first device draws, long after a program has opened its files. A program checks them
// here first, so that a bad one ends it (message on stderr, exit code 2) before it writes
// anything.
namespace raster {

void CheckRasterSettings();

}  // namespace raster

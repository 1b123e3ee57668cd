#pragma once
// How many threads rasterize: QUORVEX_RASTER_THREADS=N, else one per core. A value that is
// not a whole number from 1 to kMaxRasterThreads is reported on stderr and replaced by the
// default (or by the limit when it is merely too large).
namespace raster {

constexpr int kMaxRasterThreads = 64;

// The count for a setting's text (null when unset) on a machine with `cores` cores (0 when
// unknown). `message` (may be null) receives what was wrong with the text, or "" when nothing.
int RasterThreadsFor(const char* setting, unsigned cores, const char** message);

// The count for this process, read from the environment once; a bad value is reported once.
int RasterThreadsFromEnvironment();

}  // namespace raster

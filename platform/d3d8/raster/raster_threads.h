#pragma once
// How many threads rasterize: QUORVEX_RASTER_THREADS=N, else one per core. A value that is
// not a whole number of at least 1 is refused (the process ends with exit code 2, as on any
// bad setting); one above kMaxRasterThreads is reported on stderr and drawn with the limit.
namespace raster {

constexpr int kMaxRasterThreads = 64;

// The count for a setting's text (null or empty when unset) on a machine with `cores` cores
// (0 when unknown), in *threads. False when the text is no count at all; `message` (may be
// null) receives what was wrong with it, or "" when nothing (a capped count is true, with a
// message).
bool RasterThreadsFor(const char* setting, unsigned cores, int* threads, const char** message);

// The count for this process, read from the environment once. A refused value is reported
// on stderr and ends the process with exit code 2; a capped one is reported once.
int RasterThreadsFromEnvironment();

}  // namespace raster

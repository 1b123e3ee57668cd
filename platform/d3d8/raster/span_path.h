#pragma once
// Which vector code shades the specialised spans: SSE2 (any x86-64) or AVX2 (eight pixels at
// a time), chosen once per process from what the CPU supports. QUORVEX_RASTER_SIMD=sse2|avx2
// forces one, so every path can be tested on one machine; both give the same pixels.
namespace raster {

enum class SpanPath {
    kSse2,
    kAvx2
};

constexpr int kSpanPathCount = 2;

// "sse2" or "avx2".
const char* SpanPathName(SpanPath path);

// True when this CPU runs the AVX2 spans.
bool CpuHasAvx2();

// The path for a setting's text (null or empty when unset) on a CPU with or without AVX2.
// False, with `message` saying why, when the text names no path or one the CPU lacks.
bool SpanPathFor(const char* setting, bool cpuHasAvx2, SpanPath* path, const char** message);

// The path for this process, read from the environment once. A bad value is reported on
// stderr and ends the process with exit code 2, as a bad setting does at start-up.
SpanPath SpanPathFromEnvironment();

}  // namespace raster

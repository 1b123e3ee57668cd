/*
 * Decides which vector path shades the spans. CpuHasAvx2 probes the CPU once. SpanPathFor combines
 * a setting's text with that answer into a path, or into a reason for refusing.
 * SpanPathFromEnvironment runs both once per process on the environment variable, and a bad value
 * ends the process.
 */
#include "platform/d3d8/raster/span_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace raster {

const char* SpanPathName(SpanPath path)
{
    return path == SpanPath::kAvx2 ? "avx2" : "sse2";
}

bool CpuHasAvx2()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    // The function-local static runs the probe on the first call only; later calls return the
    // cached answer.
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}

bool SpanPathFor(const char* setting, bool cpuHasAvx2, SpanPath* path, const char** message)
{
    const char* ignored = nullptr;
    // A caller may pass a null message, in which case writes land in a local, so every branch
    // below can set *problem without checking.
    const char** problem = message != nullptr ? message : &ignored;
    *problem = "";
    if (setting == nullptr || *setting == '\0') {
        *path = cpuHasAvx2 ? SpanPath::kAvx2 : SpanPath::kSse2;
        return true;
    }
    if (std::strcmp(setting, "sse2") == 0) {
        *path = SpanPath::kSse2;
        return true;
    }
    if (std::strcmp(setting, "avx2") == 0) {
        if (!cpuHasAvx2) {
            *problem = "asks for AVX2, which this CPU lacks";
            return false;
        }
        *path = SpanPath::kAvx2;
        return true;
    }
    *problem = "is not sse2 or avx2";
    return false;
}

SpanPath SpanPathFromEnvironment()
{
    // A static initialised by a lambda, so the environment is read and any error reported only on
    // the first call; concurrent first calls wait for the one initialisation, as C++11 statics do.
    static const SpanPath path = [] {
        const char* setting = std::getenv("QUORVEX_RASTER_SIMD");
        const char* message = nullptr;
        SpanPath chosen = SpanPath::kSse2;
        if (!SpanPathFor(setting, CpuHasAvx2(), &chosen, &message)) {
            std::fprintf(stderr, "quorvex: QUORVEX_RASTER_SIMD=\"%s\" %s\n", setting, message);
            std::fflush(stderr);
            std::exit(2);
        }
        return chosen;
    }();
    return path;
}

}  // namespace raster

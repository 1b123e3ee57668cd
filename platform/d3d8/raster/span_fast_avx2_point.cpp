// The AVX2 spans of point-sampled textures with WRAP addressing.
#include "platform/d3d8/raster/span_fast.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/d3d8/raster/span_avx2_kernels.h"

namespace raster::avx2 {

Routines PointRoutines(bool perspective, AlphaSource alpha, BlendMode blend)
{
    return perspective ? PickAlpha<true, kPointTexture>(alpha, blend) : PickAlpha<false, kPointTexture>(alpha, blend);
}

}  // namespace raster::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

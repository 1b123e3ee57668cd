// The AVX2 spans of point-sampled textures with WRAP addressing.
#include "platform/d3d8/raster/span_fast.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "platform/d3d8/raster/span_avx2_target_push.h"

#include "platform/d3d8/raster/span_avx2_kernels.h"

namespace raster::avx2 {

Routines PointRoutines(bool perspective, AlphaSource alpha, BlendMode blend)
{
    return perspective ? PickAlpha<true, kPointTexture>(alpha, blend) : PickAlpha<false, kPointTexture>(alpha, blend);
}

}  // namespace raster::avx2

#include "platform/d3d8/raster/span_avx2_target_pop.h"

#endif

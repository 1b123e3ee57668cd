// The AVX2 spans: the choice among the cases, and the untextured ones. The textured cases
// are instantiated in span_fast_avx2_point.cpp, span_fast_avx2_point_clamp.cpp,
// span_fast_avx2_linear.cpp and span_fast_avx2_linear_clamp.cpp.
#include "platform/d3d8/raster/span_fast.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "platform/d3d8/raster/span_avx2_target_push.h"

#include "platform/d3d8/raster/span_avx2_kernels.h"

namespace raster {

namespace avx2 {

Routines UntexturedRoutines(bool perspective, BlendMode blend)
{
    return perspective ? PickBlend<true, kNoTexture, kAlphaDiffuse>(blend)
                       : PickBlend<false, kNoTexture, kAlphaDiffuse>(blend);
}

}  // namespace avx2

namespace {

avx2::Routines PickRoutines(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha)
{
    switch (tex) {
    case kNoTexture:
        return avx2::UntexturedRoutines(perspective, blend);
    case kPointTexture:
        return avx2::PointRoutines(perspective, alpha, blend);
    case kLinearTexture:
        return avx2::LinearRoutines(perspective, alpha, blend);
    case kPointClamp:
        return avx2::PointClampRoutines(perspective, alpha, blend);
    default:
        return avx2::LinearClampRoutines(perspective, alpha, blend);
    }
}

}  // namespace

SpanFunction ChooseAvx2Span(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha)
{
    return PickRoutines(perspective, tex, blend, alpha).span;
}

SpanPairFunction ChooseAvx2SpanPair(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha)
{
    return PickRoutines(perspective, tex, blend, alpha).pair;
}

}  // namespace raster

#include "platform/d3d8/raster/span_avx2_target_pop.h"

#else  // not x86-64: the SSE2 choice never asks for these

namespace raster {

SpanFunction ChooseAvx2Span(bool perspective, TexMode, BlendMode, AlphaSource)
{
    return GeneralSpanFunction(perspective);
}

SpanPairFunction ChooseAvx2SpanPair(bool, TexMode, BlendMode, AlphaSource)
{
    return nullptr;
}

}  // namespace raster

#endif

/*
 * Builds one axis of a separable resample as a flat tap list plus an offset table: destination d
 * reads taps_[first_[d]] up to, but not including, taps_[first_[d + 1]]. first_ starts as {0} and
 * gains one entry per destination pixel. TapCount and Taps are therefore valid only for 0 <= d <
 * destinationLength after a successful Build.
 */
#include "platform/d3dx/resample_axis.h"

#include <cmath>

namespace d3dx {

bool ResampleAxis::Build(ResampleKind kind, int sourceStart, int sourceLength, int destinationLength)
{
    if (sourceLength <= 0 || destinationLength <= 0) {
        return false;
    }
    // Both arrays are reset, so an axis can be rebuilt with other lengths.
    first_.assign(1, 0);
    taps_.clear();
    const double scale = static_cast<double>(sourceLength) / destinationLength;
    for (int d = 0; d < destinationLength; ++d) {
        switch (kind) {
        case ResampleKind::kNone:
            // A destination longer than the source leaves its trailing pixels with no taps, so
            // they sum to zero.
            if (d < sourceLength) {
                taps_.push_back({sourceStart + d, 1.0f});
            }
            break;
        case ResampleKind::kPoint: {
            // Samples at the pixel centre: 4 source onto 2 destination gives scale 2, and d = 1
            // reads (1.5 * 2) = source 3. The clamp keeps rounding at the last pixel inside the
            // source.
            int s = static_cast<int>((d + 0.5) * scale);
            if (s >= sourceLength) {
                s = sourceLength - 1;
            }
            taps_.push_back({sourceStart + s, 1.0f});
            break;
        }
        case ResampleKind::kArea: {
            // E.g. 3 source onto 2 destination, scale 1.5: d = 0 covers [0, 1.5), giving source 0
            // a weight of 1 / 1.5 = 0.667 and source 1 a weight of 0.5 / 1.5 = 0.333.
            const double begin = d * scale;
            const double end = (d + 1) * scale;
            int s = static_cast<int>(std::floor(begin));
            for (; s < sourceLength && s < end; ++s) {
                const double covered = std::fmin(end, s + 1.0) - std::fmax(begin, static_cast<double>(s));
                // Zero-width overlaps, which occur where a span ends on a pixel edge, are dropped
                // so that no tap has weight 0.
                if (covered > 0.0) {
                    taps_.push_back({sourceStart + s, static_cast<float>(covered / scale)});
                }
            }
            break;
        }
        }
        first_.push_back(static_cast<int>(taps_.size()));
    }
    return true;
}

}  // namespace d3dx

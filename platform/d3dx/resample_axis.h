#pragma once
// Which source pixels each destination pixel reads along one axis, and with what weight.
#include <vector>

namespace d3dx {

enum class ResampleKind {
    kNone,   // no scaling: destination i reads source i, nothing past the source's end
    kPoint,  // nearest source pixel to the destination pixel's centre
    kArea,   // every source pixel weighted by how much of it the destination pixel covers
};

struct ResampleTap {
    int index;     // source pixel
    float weight;  // weights of one destination pixel add up to 1 (or to 0 when it reads none)
};

class ResampleAxis {
public:
    // Maps sourceLength pixels from sourceStart onto destinationLength pixels.
    bool Build(ResampleKind kind, int sourceStart, int sourceLength, int destinationLength);

    int TapCount(int destination) const { return first_[destination + 1] - first_[destination]; }
    const ResampleTap* Taps(int destination) const { return taps_.data() + first_[destination]; }

private:
    std::vector<int> first_;
    std::vector<ResampleTap> taps_;
};

}  // namespace d3dx

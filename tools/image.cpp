/*
 * Implements the colour helpers and the Mask and Image buffers that the texture painters draw
 * into. Text and shapes accumulate float coverage in a Mask. Image::BlendMask then composites one
 * colour through that mask, using straight-alpha "over" blending in Image::Blend. Create must
 * succeed before a buffer is used. Mask::At, Mask::Add and Image::Blend ignore coordinates outside
 * the buffer, whereas Row and Image::At index directly.
 */
#include "tools/image.h"

#include <algorithm>
#include <new>

Colour Rgba(int r, int g, int b, int a)
{
    return Colour{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                  static_cast<float>(a) / 255.0f};
}

Colour Mix(const Colour& from, const Colour& to, float t)
{
    // Clamping t means values outside 0..1 give the end colours instead of extrapolating.
    t = std::clamp(t, 0.0f, 1.0f);
    return Colour{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                  from.a + (to.a - from.a) * t};
}

bool Mask::Create(int width, int height)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // If allocation fails, the size is zeroed so that At, Add and Blur treat the mask as empty.
    values_.reset(new (std::nothrow) float[count]);
    if (values_ == nullptr) {
        width_ = height_ = 0;
        return false;
    }
    std::fill(values_.get(), values_.get() + count, 0.0f);
    width_ = width;
    height_ = height;
    return true;
}

float Mask::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0.0f;
    }
    return Row(y)[x];
}

void Mask::Add(int x, int y, float value)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    float& v = Row(y)[x];
    v = std::min(1.0f, v + value);
}

namespace {

// One box pass along rows (step 1) or columns (step width); edges read as zero.
void BoxPass(float* data, float* scratch, int count, int lines, int stride, int lineStride, int radius)
{
    // This is a running sum over a window of 2 × radius + 1 samples. The line is copied to scratch
    // first because results are written back in place. Each step then drops the sample leaving the
    // window and adds the one entering it. Samples beyond the line count as zero, so with radius 1
    // a lone 1 at position 0 becomes 1/3 at positions 0 and 1.
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        float* base = data + static_cast<size_t>(line) * static_cast<size_t>(lineStride);
        for (int i = 0; i < count; ++i) {
            scratch[i] = base[static_cast<size_t>(i) * static_cast<size_t>(stride)];
        }
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < count) ? scratch[i] : 0.0f;
        }
        for (int i = 0; i < count; ++i) {
            base[static_cast<size_t>(i) * static_cast<size_t>(stride)] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0) ? scratch[out] : 0.0f;
            sum += (in < count) ? scratch[in] : 0.0f;
        }
    }
}

}  // namespace

bool Mask::Blur(int radius)
{
    if (radius <= 0 || values_ == nullptr) {
        return true;
    }
    // The scratch buffer holds one row or one column at a time, so it is sized to the longer side.
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[static_cast<size_t>(std::max(width_, height_))]);
    if (scratch == nullptr) {
        return false;
    }
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(values_.get(), scratch.get(), width_, height_, 1, width_, radius);
        BoxPass(values_.get(), scratch.get(), height_, width_, width_, 1, radius);
    }
    return true;
}

bool Image::Create(int width, int height, const Colour& fill)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels_.reset(new (std::nothrow) Colour[count]);
    if (pixels_ == nullptr) {
        width_ = height_ = 0;
        return false;
    }
    std::fill(pixels_.get(), pixels_.get() + count, fill);
    width_ = width;
    height_ = height;
    return true;
}

void Image::Blend(int x, int y, const Colour& colour, float coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    Colour& dst = At(x, y);
    // The effective source alpha is the colour's alpha times the coverage. A result of zero leaves
    // the pixel untouched.
    const float srcA = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    if (srcA <= 0.0f) {
        return;
    }
    // The destination keeps alpha × (1 - srcA), and the channels are divided by the output alpha
    // so they stay unpremultiplied. outA cannot be zero because srcA is positive. For example,
    // white at 0.5 over opaque black gives outA 1 and r 0.5.
    const float keep = dst.a * (1.0f - srcA);
    const float outA = srcA + keep;
    dst.r = (colour.r * srcA + dst.r * keep) / outA;
    dst.g = (colour.g * srcA + dst.g * keep) / outA;
    dst.b = (colour.b * srcA + dst.b * keep) / outA;
    dst.a = outA;
}

void Image::BlendMask(const Mask& mask, const Colour& colour, int dx, int dy)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Pixel (x, y) reads the mask at (x - dx, y - dy), which shifts the mask by (dx, dy).
            // Reads outside the mask return 0 and are skipped.
            const float c = mask.At(x - dx, y - dy);
            if (c > 0.0f) {
                Blend(x, y, colour, c);
            }
        }
    }
}

void Image::HalfTurn()
{
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Reversing the row-major pixel array mirrors both axes at once, which is a half turn.
    std::reverse(pixels_.get(), pixels_.get() + count);
}

void Image::ScaleAlpha(float factor)
{
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    for (size_t i = 0; i < count; ++i) {
        // Alpha is clamped to 0..1 after scaling, so factors above 1 cannot push it past opaque.
        pixels_[i].a = std::clamp(pixels_[i].a * factor, 0.0f, 1.0f);
    }
}

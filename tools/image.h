#pragma once
// A floating-point RGBA picture that the texture generators paint into, with the coverage
// mask that shapes and text are first rendered into. Colours are straight (not premultiplied).
#include <cstdint>
#include <memory>

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// 0..255 channels to a colour.
Colour Rgba(int r, int g, int b, int a = 255);
// Straight linear mix of two colours, alpha included.
Colour Mix(const Colour& from, const Colour& to, float t);

// A plane of coverage values 0..1, the same size as the picture it shapes.
class Mask {
public:
    bool Create(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    float At(int x, int y) const;
    float* Row(int y) { return values_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const float* Row(int y) const { return values_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    // Adds coverage, saturating at 1.
    void Add(int x, int y, float value);
    // Three box passes of the given radius approximate a Gaussian blur.
    bool Blur(int radius);

private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<float[]> values_;
};

class Image {
public:
    bool Create(int width, int height, const Colour& fill = Colour{});
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Valid() const { return pixels_ != nullptr; }
    Colour* Row(int y) { return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const Colour* Row(int y) const { return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    Colour& At(int x, int y) { return Row(y)[x]; }
    const Colour& At(int x, int y) const { return Row(y)[x]; }

    // Lays colour over the pixel with the given coverage ("over" compositing).
    void Blend(int x, int y, const Colour& colour, float coverage);
    // Lays one colour over the whole picture through a mask, offset by (dx, dy).
    void BlendMask(const Mask& mask, const Colour& colour, int dx = 0, int dy = 0);
    // Turns the picture by half a turn, for images the game draws upside down.
    void HalfTurn();
    // Multiplies every alpha by factor.
    void ScaleAlpha(float factor);

private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Colour[]> pixels_;
};

// Paints every pixel of the box [x0, x1) x [y0, y1) (clipped) whose coverage is above zero:
// coverage(px, py) gives 0..1 at the pixel centre (px, py), paint(px, py) its colour.
template <class Coverage, class Paint>
void PaintRegion(Image& image, int x0, int y0, int x1, int y1, Coverage coverage, Paint paint)
{
    if (x0 < 0) {
        x0 = 0;
    }
    if (y0 < 0) {
        y0 = 0;
    }
    if (x1 > image.Width()) {
        x1 = image.Width();
    }
    if (y1 > image.Height()) {
        y1 = image.Height();
    }
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const float c = coverage(px, py);
            if (c > 0.0f) {
                image.Blend(x, y, paint(px, py), c > 1.0f ? 1.0f : c);
            }
        }
    }
}

template <class Coverage, class Paint>
void PaintAll(Image& image, Coverage coverage, Paint paint)
{
    PaintRegion(image, 0, 0, image.Width(), image.Height(), coverage, paint);
}

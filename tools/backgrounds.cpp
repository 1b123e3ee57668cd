// The six pictures that turn slowly behind the field, one per stage of the game: light enough
// that the game's dark text stays readable, each with its own palette and motif.
#include <cmath>

#include "tools/noise.h"
#include "tools/shapes.h"
#include "tools/texture_set.h"

namespace {

const float kPi = 3.14159265f;

struct Palette {
    Colour low;
    Colour mid;
    Colour high;
};

Colour Ramp(const Palette& p, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? Mix(p.low, p.mid, t * 2.0f) : Mix(p.mid, p.high, (t - 0.5f) * 2.0f);
}

// motif(u, v, r, angle) -> 0..1 is mixed with warped cloud noise and mapped through the palette.
template <class Motif>
bool PaintBackground(Image& image, const Palette& palette, uint32_t seed, float motifWeight, Motif motif)
{
    const float size = static_cast<float>(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / size;
            const float v = (static_cast<float>(y) + 0.5f) / size;
            const float dx = u - 0.5f;
            const float dy = v - 0.5f;
            const float r = Length(dx, dy) * 2.0f;
            const float angle = std::atan2(dy, dx);
            const float warp = FractalNoise(u * 4.0f, v * 4.0f, seed + 101u, 2) - 0.5f;
            const float clouds = FractalNoise(u * 6.0f + warp * 1.5f, v * 6.0f - warp * 1.5f, seed, 4);
            float t = clouds * (1.0f - motifWeight) + motif(u, v, r, angle) * motifWeight;
            // Lighter towards the middle, where the field is.
            t = t * 0.85f + (1.0f - std::min(r, 1.0f)) * 0.25f;
            Colour c = Ramp(palette, t);
            c.a = 1.0f;
            image.At(x, y) = c;
        }
    }
    return true;
}

}  // namespace

bool PaintBackground1(Image& image, const TextureFonts&)
{
    // Soft sky: pale blue clouds.
    const Palette p{Rgba(170, 190, 230), Rgba(214, 226, 248), Rgba(250, 252, 255)};
    return PaintBackground(image, p, 11u, 0.25f,
                           [](float u, float v, float, float) { return FractalNoise(u * 2.0f, v * 2.0f, 5u, 3); });
}

bool PaintBackground2(Image& image, const TextureFonts&)
{
    // Peach with slow ripples around the centre.
    const Palette p{Rgba(226, 160, 150), Rgba(246, 204, 184), Rgba(255, 240, 228)};
    return PaintBackground(image, p, 23u, 0.45f,
                           [](float, float, float r, float) { return 0.5f + 0.5f * std::sin(r * 28.0f); });
}

bool PaintBackground3(Image& image, const TextureFonts&)
{
    // Mint swirl.
    const Palette p{Rgba(130, 196, 160), Rgba(190, 232, 204), Rgba(238, 252, 240)};
    return PaintBackground(image, p, 37u, 0.5f, [](float, float, float r, float angle) {
        return 0.5f + 0.5f * std::sin(angle * 3.0f + r * 12.0f);
    });
}

bool PaintBackground4(Image& image, const TextureFonts&)
{
    // Lilac cells.
    const Palette p{Rgba(168, 150, 214), Rgba(210, 196, 240), Rgba(246, 240, 255)};
    return PaintBackground(image, p, 41u, 0.4f, [](float u, float v, float, float) {
        const float a = std::sin(u * 2.0f * kPi * 9.0f);
        const float b = std::sin((u * 0.5f + v * 0.866f) * 2.0f * kPi * 9.0f);
        const float c = std::sin((u * 0.5f - v * 0.866f) * 2.0f * kPi * 9.0f);
        return std::clamp(0.5f + (a + b + c) / 6.0f, 0.0f, 1.0f);
    });
}

bool PaintBackground5(Image& image, const TextureFonts&)
{
    // Aqua rays from the centre.
    const Palette p{Rgba(110, 180, 196), Rgba(176, 222, 230), Rgba(232, 250, 252)};
    return PaintBackground(image, p, 53u, 0.45f, [](float u, float v, float r, float angle) {
        const float rays = 0.5f + 0.5f * std::sin(angle * 16.0f + FractalNoise(u * 3.0f, v * 3.0f, 9u, 2) * 4.0f);
        return rays * std::min(1.0f, r * 2.0f) + (1.0f - std::min(1.0f, r * 2.0f)) * 0.8f;
    });
}

bool PaintBackground6(Image& image, const TextureFonts&)
{
    // Amber dusk with scattered sparks, for the longest games.
    const Palette p{Rgba(200, 120, 110), Rgba(236, 176, 140), Rgba(255, 226, 190)};
    return PaintBackground(image, p, 67u, 0.35f, [](float u, float v, float, float) {
        const float gx = u * 48.0f;
        const float gy = v * 48.0f;
        const float cx =
            std::floor(gx) + 0.2f + 0.6f * HashUnit(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy), 3u);
        const float cy =
            std::floor(gy) + 0.2f + 0.6f * HashUnit(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy), 4u);
        const float bright = HashUnit(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy), 5u);
        const float d = Length(gx - cx, gy - cy);
        const float spark = bright > 0.7f ? std::clamp(1.0f - d * 6.0f, 0.0f, 1.0f) : 0.0f;
        return std::max(0.45f, spark);
    });
}

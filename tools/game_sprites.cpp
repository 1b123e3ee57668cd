// The field's sprites: centre disc, head, rings, flashes, the trail surface and the spinner.
#include <cmath>

#include "tools/shapes.h"
#include "tools/texture_set.h"
#include "tools/tga_file.h"

namespace {

// This file's own value of pi, used by the trail surface shading.
const float kPi = 3.14159265f;

}  // namespace

bool PaintCentre(Image& image, const TextureFonts&)
{
    // c is half the width and serves for both axes, so the shapes are centred only in square
    // images.
    const float c = static_cast<float>(image.Width()) * 0.5f;
    // Two pixels are left so the anti-aliased edge stays inside the image.
    const float radius = c - 2.0f;
    const Colour inner = Rgba(255, 255, 255);
    const Colour outer = Rgba(222, 224, 248);
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdCircle(x, y, c, c, radius)); },
        [&](float x, float y) {
            const float t = Length(x - c, y - c) / radius;
            // The colour moves toward the outer tint by the square of the relative distance. The
            // middle stays near white, and at half the radius the mix is only 0.25.
            return Mix(inner, outer, t * t);
        });
    // A rim and a faint inner circle where the trail begins.
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRing(x, y, c, c, radius - 3.0f, 1.5f)); },
        [](float, float) { return Rgba(176, 180, 236); });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRing(x, y, c, c, c * 0.47f, 0.6f)); },
        [](float, float) { return Rgba(200, 204, 244, 160); });
    return true;
}

bool PaintCross(Image& image, const TextureFonts&)
{
    const float c = static_cast<float>(image.Width()) * 0.5f;
    const float arm = c * 0.72f;
    const float thick = c * 0.17f;
    // The cross is the union of a horizontal and a vertical capsule, taken as the smaller of their
    // signed distances.
    auto cross = [&](float x, float y) {
        return std::min(SdSegment(x, y, c - arm, c, c + arm, c, thick), SdSegment(x, y, c, c - arm, c, c + arm, thick));
    };
    const Colour white = Rgba(255, 255, 255);
    // A soft halo under the sharp shape.
    PaintAll(
        image, [&](float x, float y) { return SoftCover(cross(x, y), 16.0f) * 0.35f; },
        [&](float, float) { return white; });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(cross(x, y)); }, [&](float, float) { return white; });
    return true;
}

bool PaintPlayer(Image& image, const TextureFonts&)
{
    const float c = static_cast<float>(image.Width()) * 0.5f;
    const float radius = c * 0.7f;
    PaintAll(
        image, [&](float x, float y) { return SoftCover(SdCircle(x, y, c, c, radius), c - radius) * 0.45f; },
        [](float, float) { return Rgba(255, 255, 255); });
    // A lit sphere: brightest up and to the left.
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdCircle(x, y, c, c, radius)); },
        [&](float x, float y) {
            // Shading distance is measured from a point 0.35 radii up and to the left of the
            // centre, divided by 1.6 radii. The colour moves toward grey as distance from that
            // point grows.
            const float t = Length(x - (c - radius * 0.35f), y - (c - radius * 0.35f)) / (radius * 1.6f);
            return Mix(Rgba(255, 255, 255), Rgba(178, 178, 190), t);
        });
    return true;
}

bool PaintHighlight(Image& image, const TextureFonts&)
{
    const float c = static_cast<float>(image.Width()) * 0.5f;
    PaintAll(
        image,
        [&](float x, float y) {
            const float dx = std::fabs(x - c);
            const float dy = std::fabs(y - c);
            const float r = Length(dx, dy);
            // Four rays thinning outward over a round glow.
            const float ray =
                std::max(std::exp(-dy * 0.45f) * (1.0f - dx / c), std::exp(-dx * 0.45f) * (1.0f - dy / c));
            const float glow = std::exp(-(r * r) / (c * c * 0.12f));
            return std::clamp(std::max(ray, glow), 0.0f, 1.0f);
        },
        [](float, float) { return Rgba(255, 255, 255); });
    return true;
}

bool PaintSurround(Image& image, const TextureFonts&)
{
    const float c = static_cast<float>(image.Width()) * 0.5f;
    const float radius = c * 0.8f;
    PaintAll(
        image, [&](float x, float y) { return SoftCover(SdRing(x, y, c, c, radius, 2.5f), 5.0f) * 0.5f; },
        [](float, float) { return Rgba(255, 255, 255); });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRing(x, y, c, c, radius, 2.5f)); },
        [](float, float) { return Rgba(255, 255, 255); });
    return true;
}

bool PaintSurface(Image& image, const TextureFonts&)
{
    // Only the rows vary: v runs across the trail, from its inner edge to its outer edge.
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
        // t is the row centre's position across the trail, from 0 to 1. The shade is 1.0 in the
        // middle, where sin is 1, and falls to 0.8 at the edges.
        const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        const float shade = 0.80f + 0.20f * std::sin(t * kPi);
        // Alpha ramps in over the outermost rows. With height 32, row 0 (t = 1/64) gets 0.25, row
        // 1 gets 0.75, and rows from the third on are opaque.
        const float edge = std::min(1.0f, std::min(t, 1.0f - t) * static_cast<float>(height) * 0.5f);
        // Gloss is a narrow Gaussian band 30% of the way across that adds up to 0.12 brightness.
        // The sum is capped at 1 below.
        const float gloss = std::exp(-((t - 0.3f) * (t - 0.3f)) / 0.004f) * 0.12f;
        for (int x = 0; x < image.Width(); ++x) {
            const float v = std::min(1.0f, shade + gloss);
            image.At(x, y) = Colour{v, v, v, edge};
        }
    }
    return true;
}

bool PaintSpinner(Image& image, const TextureFonts&)
{
    // Drawn black at a low alpha: only its alpha matters, six soft spiral arms.
    const float c = static_cast<float>(image.Width()) * 0.5f;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float dx = static_cast<float>(x) + 0.5f - c;
            const float dy = static_cast<float>(y) + 0.5f - c;
            const float r = Length(dx, dy) / c;
            const float angle = std::atan2(dy, dx);
            // Multiplying the angle by 6 gives six arms. The log of the radius twists them into
            // spirals, and the 0.05 keeps the log finite at the centre.
            const float wave = std::sin(6.0f * angle + 5.0f * std::log(r + 0.05f));
            // An arm begins where the wave passes 0.1 and is fully opaque from 0.5.
            const float arm = std::clamp((wave - 0.1f) * 2.5f, 0.0f, 1.0f);
            // The window fades alpha out over the last eighth of the radius and over the innermost
            // quarter, so the outside and the centre stay clear.
            const float window = std::clamp((1.0f - r) * 8.0f, 0.0f, 1.0f) * std::clamp(r * 4.0f, 0.0f, 1.0f);
            image.At(x, y) = Colour{1.0f, 1.0f, 1.0f, arm * window};
        }
    }
    return true;
}

bool PaintGlow(Image& image, const TextureFonts&)
{
    const float c = static_cast<float>(image.Width()) * 0.5f;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float r = Length(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) / c;
            // Colour and alpha share the value g, which is zero outside the circle. At r = 0.5, g
            // = e^-1 × 0.5 ≈ 0.18.
            const float g = r >= 1.0f ? 0.0f : std::exp(-r * r * 4.0f) * (1.0f - r);
            image.At(x, y) = Colour{g, g, g, g};
        }
    }
    return true;
}

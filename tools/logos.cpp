// The maker's logo of the start-up screen and the game's large and small logos.
#include <algorithm>
#include <cmath>

#include "tools/shapes.h"
#include "tools/texture_set.h"
#include "tools/tga_file.h"

namespace {

// This file's own value of pi, for the angles of the trail arcs, the thorns and the quill's curve.
const float kPi = 3.14159265f;

bool FontsReady(const TextureFonts& fonts)
{
    // Both faces must be loaded before any logo painter draws, even though the small logo only
    // uses the bold one.
    return fonts.bold != nullptr && fonts.bold->Loaded() && fonts.regular != nullptr && fonts.regular->Loaded();
}

// The mask grown by radius pixels (a round dilation), for outlines.
bool Grow(const Mask& source, Mask& out, int radius)
{
    if (!out.Create(source.Width(), source.Height())) {
        return false;
    }
    // Each output pixel takes the largest source coverage within a disc of radius + 0.5. The row
    // loop stops early once full coverage is found. The cost is up to (2r + 1)² reads per pixel.
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            float best = 0.0f;
            for (int dy = -radius; dy <= radius && best < 1.0f; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const float d = Length(static_cast<float>(dx), static_cast<float>(dy));
                    if (d > static_cast<float>(radius) + 0.5f) {
                        continue;
                    }
                    // Weight is 1 out to radius - 0.5 and falls to 0 at radius + 0.5. For example,
                    // with radius 3 and offset (3, 1), d ≈ 3.16 and the weight is about 0.34.
                    const float edge = std::clamp(static_cast<float>(radius) + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, source.At(x + dx, y + dy) * edge);
                }
            }
            out.Row(y)[x] = best;
        }
    }
    return true;
}

// Lettering with a soft shadow, a dark outline and a vertical gradient fill between top and bottom.
bool PaintTitle(Image& image, const FontFace& face, const char* text, float centreX, float baseline, float em,
                float tracking, int outlineRadius, const Colour& top, const Colour& bottom, const Colour& outline)
{
    Mask letters;
    Mask grown;
    Mask shadow;
    if (!letters.Create(image.Width(), image.Height())) {
        return false;
    }
    face.DrawTextCentred(letters, text, centreX, baseline, em, tracking);
    if (!Grow(letters, grown, outlineRadius) || !shadow.Create(image.Width(), image.Height())) {
        return false;
    }
    // The shadow starts as a copy of the outline-grown letters, so it covers the outline as well.
    for (int y = 0; y < image.Height(); ++y) {
        std::copy(grown.Row(y), grown.Row(y) + image.Width(), shadow.Row(y));
    }
    // The blur radius and the offset both follow the outline radius, with a minimum of 2. A radius
    // of 6 gives a shadow shifted by (6, 9).
    if (!shadow.Blur(std::max(2, outlineRadius))) {
        return false;
    }
    const int offset = std::max(2, outlineRadius);
    image.BlendMask(shadow, Rgba(0, 0, 30, 110), offset, offset + offset / 2);
    // The shadow, the outline and then the fill are blended in that order, so each layer covers
    // the one before it.
    image.BlendMask(grown, outline);
    float ascent = 0.0f, descent = 0.0f;
    face.VerticalMetrics(em, &ascent, &descent);
    // The gradient runs from 78% of the ascent above the baseline down to the baseline. Mix clamps
    // t, so rows above get the top colour and rows below get the bottom colour.
    const float capTop = baseline - ascent * 0.78f;
    for (int y = 0; y < image.Height(); ++y) {
        const Colour fill = Mix(top, bottom, (static_cast<float>(y) - capTop) / (baseline - capTop));
        for (int x = 0; x < image.Width(); ++x) {
            const float c = letters.Row(y)[x];
            if (c > 0.0f) {
                image.Blend(x, y, fill, c);
            }
        }
    }
    return true;
}

// Part of the game's trail: an arc band around (cx, cy) from a0 to a1 radians, fading at its tail.
void PaintTrailArc(Image& image, float cx, float cy, float radius, float halfWidth, float a0, float a1,
                   const Colour& colour)
{
    PaintAll(
        image,
        [&](float x, float y) {
            // atan2 gives -π to π. Whole turns are added until the angle reaches a0, so arcs
            // reaching past π, such as 0.6π to 2.3π, are covered. Any angle still above a1 lies
            // outside the arc.
            float angle = std::atan2(y - cy, x - cx);
            while (angle < a0) {
                angle += 2.0f * kPi;
            }
            if (angle > a1) {
                return 0.0f;
            }
            // along is 0 at a0 and 1 at a1. Coverage ramps from zero to full over the first third,
            // which fades the start of the arc.
            const float along = (angle - a0) / (a1 - a0);
            return EdgeCover(SdRing(x, y, cx, cy, radius, halfWidth)) * std::min(1.0f, along * 3.0f);
        },
        [&](float, float) { return colour; });
}

}  // namespace

bool PaintMakerLogo(Image& image, const TextureFonts& fonts)
{
    if (!FontsReady(fonts)) {
        return false;
    }
    // The layout uses absolute pixel positions centred on x = 256.
    const float cx = 256.0f;
    const float cy = 196.0f;
    const float badge = 122.0f;
    // Thorns around the badge.
    PaintAll(
        image,
        [&](float x, float y) {
            float best = 1e9f;
            // There are 14 thorns. Each is a triangle with two base corners 6 px inside the badge
            // edge at ±0.16 rad, and a point 36 px outside it, pushed 10 px sideways so every
            // thorn leans. The union takes the smallest distance.
            for (int i = 0; i < 14; ++i) {
                const float angle = static_cast<float>(i) * 2.0f * kPi / 14.0f + 0.11f;
                const float ca = std::cos(angle), sa = std::sin(angle);
                const float side = 0.16f;
                const Point thorn[3] = {
                    {cx + std::cos(angle - side) * (badge - 6.0f), cy + std::sin(angle - side) * (badge - 6.0f)},
                    {cx + ca * (badge + 36.0f) - sa * 10.0f, cy + sa * (badge + 36.0f) + ca * 10.0f},
                    {cx + std::cos(angle + side) * (badge - 6.0f), cy + std::sin(angle + side) * (badge - 6.0f)}};
                best = std::min(best, SdPolygon(x, y, thorn, 3));
            }
            return EdgeCover(best);
        },
        [](float, float) { return Rgba(28, 70, 66); });
    // The badge's gradient is measured from a point 40 px left of and 50 px above the centre, over
    // a distance of 230 px.
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdCircle(x, y, cx, cy, badge)); },
        [&](float x, float y) {
            return Mix(Rgba(58, 128, 120), Rgba(16, 52, 58), Length(x - cx + 40.0f, y - cy + 50.0f) / 230.0f);
        });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRing(x, y, cx, cy, badge - 8.0f, 3.0f)); },
        [](float, float) { return Rgba(214, 184, 100); });
    // The quill: a curved feather across the badge with its shaft and barbs.
    const float ax = cx - 62.0f, ay = cy + 78.0f;  // nib
    const float bx = cx + 70.0f, by = cy - 86.0f;  // tip
    // The unit vector (ux, uy) runs from the nib to the tip, and it is shared by the vane and
    // shaft lambdas below.
    const float dx = bx - ax, dy = by - ay;
    const float length = Length(dx, dy);
    const float ux = dx / length, uy = dy / length;
    PaintAll(
        image,
        [&](float x, float y) {
            // along is 0 at the nib and 1 at the tip. across is the perpendicular offset minus a
            // bow of up to 14 px at the middle, which curves the feather.
            const float along = ((x - ax) * ux + (y - ay) * uy) / length;
            const float across = (x - ax) * -uy + (y - ay) * ux - 14.0f * std::sin(along * kPi);
            // The vane covers only the part from 18% of the way along up to the tip.
            if (along < 0.18f || along > 1.0f) {
                return 0.0f;
            }
            // The half-width, 30 × sin(t^0.7 × π) + 1, is widest near t ≈ 0.37 and narrows to 1 px
            // at both ends.
            const float t = (along - 0.18f) / 0.82f;
            const float half = 30.0f * std::sin(std::pow(t, 0.7f) * kPi) + 1.0f;
            return EdgeCover(std::fabs(across) - half);
        },
        [&](float x, float y) {
            const float along = ((x - ax) * ux + (y - ay) * uy) / length;
            const float across = (x - ax) * -uy + (y - ay) * ux - 14.0f * std::sin(along * kPi);
            // The barbs are about 30 stripe cycles along the length, slanted by the distance from
            // the shaft. The colour moves up to 60% of the way toward the darker tone.
            const float barb = 0.5f + 0.5f * std::sin((along * 60.0f - std::fabs(across) * 0.35f) * kPi);
            return Mix(Rgba(250, 242, 222), Rgba(214, 200, 170), barb * 0.6f);
        });
    PaintAll(
        image,
        [&](float x, float y) {
            const float along = ((x - ax) * ux + (y - ay) * uy) / length;
            // The bow uses a clamped along so the curve matches the vane's. The shaft runs from
            // the nib to 97% of the way along, and its half-width tapers from 2.2 px to about 1.04
            // px.
            const float across = (x - ax) * -uy + (y - ay) * ux - 14.0f * std::sin(std::clamp(along, 0.0f, 1.0f) * kPi);
            if (along < 0.0f || along > 0.97f) {
                return 0.0f;
            }
            return EdgeCover(std::fabs(across) - (2.2f - along * 1.2f));
        },
        [](float, float) { return Rgba(120, 92, 50); });
    // The maker's name.
    Mask name;
    if (!name.Create(image.Width(), image.Height())) {
        return false;
    }
    // The name and the line below it go into separate masks so that each can be blended in its own
    // colour.
    fonts.bold->DrawTextCentred(name, "THORNQUILLERY", 256.0f, 400.0f, 46.0f, 1.5f);
    image.BlendMask(name, Rgba(34, 52, 58));
    Mask line;
    if (!line.Create(image.Width(), image.Height())) {
        return false;
    }
    fonts.regular->DrawTextCentred(line, "interactive entertainment", 256.0f, 438.0f, 22.0f, 3.0f);
    image.BlendMask(line, Rgba(90, 110, 112));
    BleedTransparent(image, 3);
    return true;
}

bool PaintLargeLogo(Image& image, const TextureFonts& fonts)
{
    if (!FontsReady(fonts)) {
        return false;
    }
    const float cx = 512.0f;
    const float cy = 250.0f;
    // A trail winding outward around a centre disc, as on the field.
    const Colour trail = Rgba(167, 169, 241, 230);
    // There are three arcs at radii 150, 196 and 240 around the title centre. Each fades in from
    // its starting angle.
    PaintTrailArc(image, cx, cy, 150.0f, 9.0f, -0.4f * kPi, 1.3f * kPi, Mix(trail, Rgba(255, 255, 255, 200), 0.3f));
    PaintTrailArc(image, cx, cy, 196.0f, 11.0f, 0.6f * kPi, 2.3f * kPi, trail);
    PaintTrailArc(image, cx, cy, 240.0f, 7.0f, 1.1f * kPi, 2.6f * kPi, Rgba(241, 169, 167, 200));
    // A disc marks the end of the middle arc at 2.3π, as the trail's head.
    PaintAll(
        image,
        [&](float x, float y) {
            return EdgeCover(
                SdCircle(x, y, cx + 196.0f * std::cos(2.3f * kPi), cy + 196.0f * std::sin(2.3f * kPi), 15.0f));
        },
        [](float, float) { return Rgba(255, 255, 255); });
    // The screen shows the middle 800 columns of the picture; the title keeps inside them.
    const float em = std::min(190.0f, 190.0f * 700.0f / fonts.bold->TextWidth("QUORVEX", 190.0f, 6.0f));
    // The baseline sits 0.36 em below cy, so it moves with the size chosen above.
    if (!PaintTitle(image, *fonts.bold, "QUORVEX", cx, cy + em * 0.36f, em, 6.0f, 6, Rgba(255, 255, 255),
                    Rgba(150, 156, 236), Rgba(36, 36, 92))) {
        return false;
    }
    Mask tagline;
    if (!tagline.Create(image.Width(), image.Height())) {
        return false;
    }
    fonts.regular->DrawTextCentred(tagline, "spiral outward  -  never cross your own trail", cx, cy + 150.0f, 30.0f,
                                   1.0f);
    Mask halo;
    // The halo is the tagline grown by 3 px and blurred by 2. It is blended underneath the dark
    // tagline.
    if (!Grow(tagline, halo, 3) || !halo.Blur(2)) {
        return false;
    }
    image.BlendMask(halo, Rgba(255, 255, 255, 200));
    image.BlendMask(tagline, Rgba(40, 40, 96));
    BleedTransparent(image, 3);
    return true;
}

bool PaintSmallLogo(Image& image, const TextureFonts& fonts)
{
    if (!FontsReady(fonts)) {
        return false;
    }
    // The small logo repeats the same pieces at small scale: one arc and a disc on the left.
    PaintTrailArc(image, 34.0f, 32.0f, 20.0f, 3.5f, -0.3f * kPi, 1.5f * kPi, Rgba(167, 169, 241, 230));
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdCircle(x, y, 34.0f, 32.0f, 9.0f)); },
        [](float, float) { return Rgba(240, 240, 255); });
    // The word is fitted to about 184 px around x = 152, with at most a 44 px em. For example, a
    // width of 230 at 44 gives em ≈ 35.2.
    const float em = std::min(44.0f, 44.0f * 184.0f / fonts.bold->TextWidth("QUORVEX", 44.0f, 1.5f));
    if (!PaintTitle(image, *fonts.bold, "QUORVEX", 152.0f, 32.0f + em * 0.36f, em, 1.5f, 2, Rgba(255, 255, 255),
                    Rgba(150, 156, 236), Rgba(36, 36, 92))) {
        return false;
    }
    BleedTransparent(image, 3);
    return true;
}

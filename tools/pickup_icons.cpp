// The eight pickup icons: a shaded disc each with a white symbol whose top is plain to see,
// since the field turns every icon so that its top faces away from the centre.
#include <cmath>

#include "tools/shapes.h"
#include "tools/texture_set.h"
#include "tools/tga_file.h"

namespace {

const float kPi = 3.14159265f;

// The disc behind the symbol, lit from the top.
void PaintBadge(Image& image, const Colour& light, const Colour& dark)
{
    // c is the centre and s scales the 64-pixel design grid, so a 128-pixel icon gets s = 2 and a
    // disc radius of 54.
    const float c = static_cast<float>(image.Width()) * 0.5f;
    const float s = static_cast<float>(image.Width()) / 64.0f;
    const float radius = 27.0f * s;
    // A shadow first: the same disc moved s down, softened over 4s and painted at 35% black, so it
    // shows mostly below the badge painted over it.
    PaintAll(
        image, [&](float x, float y) { return SoftCover(SdCircle(x, y, c, c + s, radius), 4.0f * s) * 0.35f; },
        [](float, float) { return Rgba(0, 0, 0); });
    // The disc is shaded by distance from (c, 0.6c), above the centre. At 64 pixels that point is
    // (32, 19.2), so the mix factor is about 0.35 at the top edge and 0.98 at the bottom, and the
    // top reads lighter.
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdCircle(x, y, c, c, radius)); },
        [&](float x, float y) { return Mix(light, dark, Length(x - c, y - c * 0.6f) / (radius * 1.5f)); });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRing(x, y, c, c, radius - 1.5f * s, 1.2f * s)); },
        [&](float, float) { return Mix(dark, Rgba(0, 0, 0), 0.35f); });
}

// A symbol given by its distance function: a dark outline, then the white fill.
template <class Distance>
void PaintSymbol(Image& image, const Colour& outline, Distance distance)
{
    const float s = static_cast<float>(image.Width()) / 64.0f;
    // The symbol's distance is taken on the 64-unit grid (x/s, y/s) and scaled back by s. This
    // pass grows the shape by 2s, so once the white fill covers its middle, only a border 2s wide
    // is left.
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(distance(x / s, y / s) * s - 2.0f * s); },
        [&](float, float) { return outline; });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(distance(x / s, y / s) * s); },
        [](float, float) { return Rgba(255, 255, 255); });
}

// Two capsules of radius 3.5 meet at (32, tipY), with arms ending at x 20 and 44, 12 units away.
// With direction -1 the arms sit below the tip, so tipY 17 gives arms at y 29.
float Chevron(float x, float y, float tipY, float direction)
{
    // direction -1 points up, +1 points down.
    const float armY = tipY - direction * 12.0f;
    return std::min(SdSegment(x, y, 20.0f, armY, 32.0f, tipY, 3.5f), SdSegment(x, y, 32.0f, tipY, 44.0f, armY, 3.5f));
}

// Spreads painted colour 4 pixels into the transparent area, and always returns true so each
// painter can end on it.
bool Finish(Image& image)
{
    BleedTransparent(image, 4);
    return true;
}

}  // namespace

bool PaintPickupDeath(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(150, 40, 50), Rgba(50, 0, 10));
    // A circle and a rounded box make the skull. Taking the max with a negated distance cuts a
    // shape out, which turns the eyes, nose and teeth into holes.
    PaintSymbol(image, Rgba(40, 0, 0), [](float x, float y) {
        float skull = std::min(SdCircle(x, y, 32.0f, 27.0f, 14.0f), SdRoundBox(x, y, 32.0f, 40.0f, 8.5f, 7.0f, 3.0f));
        const float eyes = std::min(SdCircle(x, y, 26.5f, 28.0f, 4.2f), SdCircle(x, y, 37.5f, 28.0f, 4.2f));
        const Point nose[3] = {{32.0f, 32.5f}, {29.5f, 37.0f}, {34.5f, 37.0f}};
        skull = std::max(skull, -eyes);
        skull = std::max(skull, -SdPolygon(x, y, nose, 3));
        // Gives three teeth, at 28.5, 32 and 35.5; the bound sits just above the last one.
        for (float tooth = 28.5f; tooth <= 35.6f; tooth += 3.5f) {
            skull = std::max(skull, -SdSegment(x, y, tooth, 43.0f, tooth, 48.0f, 0.7f));
        }
        return skull;
    });
    return Finish(image);
}

bool PaintPickupEnergy(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(255, 246, 170), Rgba(236, 160, 30));
    PaintSymbol(image, Rgba(196, 100, 0), [](float x, float y) {
        const Point bolt[7] = {{38.0f, 7.0f},  {19.0f, 36.0f}, {30.5f, 36.0f}, {25.0f, 57.0f},
                               {45.0f, 26.0f}, {33.5f, 26.0f}, {41.0f, 7.0f}};
        return SdPolygon(x, y, bolt, 7);
    });
    return Finish(image);
}

bool PaintPickupSpeedUp(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(190, 248, 170), Rgba(40, 140, 60));
    // Upward chevrons with tips at 17 and 32, so their arms end at 29 and 44.
    PaintSymbol(image, Rgba(10, 80, 30),
                [](float x, float y) { return std::min(Chevron(x, y, 17.0f, -1.0f), Chevron(x, y, 32.0f, -1.0f)); });
    return Finish(image);
}

bool PaintPickupSlowDown(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(255, 196, 160), Rgba(196, 64, 36));
    // Downward chevrons with tips at 32 and 47; their arms end at 20 and 35.
    PaintSymbol(image, Rgba(110, 20, 0),
                [](float x, float y) { return std::min(Chevron(x, y, 32.0f, 1.0f), Chevron(x, y, 47.0f, 1.0f)); });
    return Finish(image);
}

bool PaintPickupSpawner(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(226, 190, 255), Rgba(110, 50, 180));
    PaintSymbol(image, Rgba(60, 10, 110), [](float x, float y) {
        float d = SdCircle(x, y, 32.0f, 33.0f, 5.0f);
        for (int i = 0; i < 5; ++i) {
            // The first dot straight up, the rest around it.
            const float angle = -kPi * 0.5f + static_cast<float>(i) * 2.0f * kPi / 5.0f;
            // Dots lie 16 units from (32, 33), 72 degrees apart; the second, at -18 degrees, lands
            // near (47.2, 28.1).
            const float px = 32.0f + std::cos(angle) * 16.0f;
            const float py = 33.0f + std::sin(angle) * 16.0f;
            d = std::min(d, SdCircle(x, y, px, py, i == 0 ? 5.0f : 4.0f));
            d = std::min(d, SdSegment(x, y, 32.0f, 33.0f, px, py, 1.3f));
        }
        return d;
    });
    return Finish(image);
}

bool PaintPickupThinner(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(186, 240, 255), Rgba(30, 130, 186));
    PaintSymbol(image, Rgba(0, 60, 100), [](float x, float y) {
        float d = std::min(SdSegment(x, y, 32.0f, 27.0f, 32.0f, 50.0f, 2.2f), SdCircle(x, y, 32.0f, 17.0f, 4.0f));
        // The triangles' points at x 26.5 and 37.5 sit next to the bar, and their bases lie at 17
        // and 47.
        const Point left[3] = {{26.5f, 39.0f}, {17.0f, 33.0f}, {17.0f, 45.0f}};
        const Point right[3] = {{37.5f, 39.0f}, {47.0f, 33.0f}, {47.0f, 45.0f}};
        d = std::min(d, SdPolygon(x, y, left, 3));
        return std::min(d, SdPolygon(x, y, right, 3));
    });
    return Finish(image);
}

bool PaintPickupFattener(Image& image, const TextureFonts&)
{
    PaintBadge(image, Rgba(255, 228, 166), Rgba(186, 116, 30));
    PaintSymbol(image, Rgba(100, 50, 0), [](float x, float y) {
        float d = std::min(SdRoundBox(x, y, 32.0f, 40.0f, 7.5f, 11.0f, 3.0f), SdCircle(x, y, 32.0f, 18.0f, 6.5f));
        // Here the tips lie outward at x 9.5 and 54.5 with bases at 19 and 45, the reverse of the
        // thinner icon.
        const Point left[3] = {{9.5f, 40.0f}, {19.0f, 34.0f}, {19.0f, 46.0f}};
        const Point right[3] = {{54.5f, 40.0f}, {45.0f, 34.0f}, {45.0f, 46.0f}};
        d = std::min(d, SdPolygon(x, y, left, 3));
        return std::min(d, SdPolygon(x, y, right, 3));
    });
    return Finish(image);
}

bool PaintPickupPoints(Image& image, const TextureFonts& fonts)
{
    PaintBadge(image, Rgba(255, 238, 150), Rgba(200, 146, 20));
    // The badge is already painted by now, but on false WriteTexture reports the failure and
    // writes no file.
    if (fonts.bold == nullptr || !fonts.bold->Loaded()) {
        return false;
    }
    const float s = static_cast<float>(image.Width()) / 64.0f;
    Mask text;
    if (!text.Create(image.Width(), image.Height())) {
        return false;
    }
    // The number goes into a mask, not the image, so it can be widened for the outline before
    // anything is blended.
    fonts.bold->DrawTextCentred(text, "1000", static_cast<float>(image.Width()) * 0.5f, 40.0f * s, 20.0f * s);
    Mask outline;
    if (!outline.Create(image.Width(), image.Height())) {
        return false;
    }
    // Grows the text by taking each pixel's highest coverage over the 21 offsets with dx*dx +
    // dy*dy <= 5, which is a 5 by 5 square less its corners. The 2-pixel width does not scale with
    // s.
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            float m = 0.0f;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dx * dx + dy * dy <= 5) {
                        m = std::max(m, text.At(x + dx, y + dy));
                    }
                }
            }
            outline.Row(y)[x] = m;
        }
    }
    // The outline is blended first and the white text over it, so only the grown margin keeps the
    // outline colour.
    image.BlendMask(outline, Rgba(110, 70, 0));
    image.BlendMask(text, Rgba(255, 255, 255));
    // A small star above the number marks the top.
    PaintAll(
        image,
        [&](float x, float y) {
            // Ten corners alternate between radius 6s and 2.6s around (32s, 15s), 36 degrees apart
            // from straight up. The array is rebuilt for every pixel.
            Point star[10];
            for (int i = 0; i < 10; ++i) {
                const float angle = -kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
                const float r = (i % 2 == 0 ? 6.0f : 2.6f) * s;
                star[i] = Point{32.0f * s + std::cos(angle) * r, 15.0f * s + std::sin(angle) * r};
            }
            return EdgeCover(SdPolygon(x, y, star, 10));
        },
        [](float, float) { return Rgba(255, 255, 255); });
    return Finish(image);
}

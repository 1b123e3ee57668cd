// The help panel: a light card behind the game's help texts with a picture of the keys along
// its bottom. The game draws it with the direction (0, 1), which turns a sprite by half a
// turn, so the finished picture is stored turned the other way round.
#include <cmath>

#include "tools/shapes.h"
#include "tools/texture_set.h"
#include "tools/tga_file.h"

namespace {

// A key drawn in the unturned picture, in pixels from (x0, y0) to (x1, y1); active keys get a
// white face, a blue rim and dark ink, inactive ones stay grey.
struct KeyCap {
    float x0, y0, x1, y1;
    const char* label;    // on the key; null for an arrow key
    float arrow;          // arrow direction in radians when label is null
    const char* caption;  // under the key, or null
    bool active;
};

// The text is rasterised into a coverage mask the size of the whole image, then the colour is
// blended through it; if the mask cannot be created, the text is skipped silently.
void PaintText(Image& image, const FontFace& face, const char* text, float centreX, float baseline, float em,
               const Colour& colour)
{
    Mask mask;
    if (!mask.Create(image.Width(), image.Height())) {
        return;
    }
    face.DrawTextCentred(mask, text, centreX, baseline, em);
    image.BlendMask(mask, colour);
}

// Layers are blended in order, each over the last: an offset soft shadow, the face with a
// top-to-bottom gradient, the rim, the label or arrow, then the caption 17 pixels below the key.
void PaintKey(Image& image, const TextureFonts& fonts, const KeyCap& key)
{
    const float cx = (key.x0 + key.x1) * 0.5f;
    const float cy = (key.y0 + key.y1) * 0.5f;
    const float hw = (key.x1 - key.x0) * 0.5f;
    const float hh = (key.y1 - key.y0) * 0.5f;
    const Colour top = key.active ? Rgba(255, 255, 255) : Rgba(236, 236, 242);
    const Colour bottom = key.active ? Rgba(206, 210, 244) : Rgba(214, 214, 224);
    PaintAll(
        image,
        [&](float x, float y) { return SoftCover(SdRoundBox(x, y, cx + 1.5f, cy + 3.0f, hw, hh, 6.0f), 4.0f) * 0.4f; },
        [](float, float) { return Rgba(40, 40, 80); });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRoundBox(x, y, cx, cy, hw, hh, 6.0f)); },
        [&](float, float y) { return Mix(top, bottom, (y - key.y0) / (key.y1 - key.y0)); });
    PaintAll(
        image,
        [&](float x, float y) {
            // Taking the absolute distance minus 0.75 turns the box outline into a band 1.5 pixels
            // wide.
            return EdgeCover(std::fabs(SdRoundBox(x, y, cx, cy, hw - 0.75f, hh - 0.75f, 5.5f)) - 0.75f);
        },
        [&](float, float) { return key.active ? Rgba(112, 116, 196) : Rgba(160, 160, 176); });
    const Colour ink = key.active ? Rgba(40, 40, 90) : Rgba(150, 150, 164);
    if (key.label != nullptr) {
        PaintText(image, *fonts.bold, key.label, cx, cy + 5.5f, 15.0f, ink);
    } else {
        const float ca = std::cos(key.arrow), sa = std::sin(key.arrow);
        const float size = std::min(hw, hh) * 0.55f;
        // The tip lies size along the direction, and the base corners lie 0.6 size back and 0.8
        // size to each side. Angle 0 points right; -pi/2 points up, since y grows downward.
        const Point tri[3] = {{cx + ca * size, cy + sa * size},
                              {cx - ca * size * 0.6f - sa * size * 0.8f, cy - sa * size * 0.6f + ca * size * 0.8f},
                              {cx - ca * size * 0.6f + sa * size * 0.8f, cy - sa * size * 0.6f - ca * size * 0.8f}};
        PaintAll(
            image, [&](float x, float y) { return EdgeCover(SdPolygon(x, y, tri, 3)); },
            [&](float, float) { return ink; });
    }
    if (key.caption != nullptr) {
        PaintText(image, *fonts.regular, key.caption, cx, key.y1 + 17.0f, 13.0f, Rgba(60, 60, 100));
    }
}

}  // namespace

// Nothing is drawn and false is returned unless both fonts are loaded. The coordinates below fit a
// 512-pixel square: c = 256 and half = 248, so the card spans pixels 8 to 504.
bool PaintControls(Image& image, const TextureFonts& fonts)
{
    if (fonts.bold == nullptr || !fonts.bold->Loaded() || fonts.regular == nullptr || !fonts.regular->Loaded()) {
        return false;
    }
    const float c = static_cast<float>(image.Width()) * 0.5f;
    const float half = c - 8.0f;
    PaintAll(
        image,
        [&](float x, float y) {
            return SoftCover(SdRoundBox(x, y, c + 2.0f, c + 4.0f, half, half, 26.0f), 8.0f) * 0.35f;
        },
        [](float, float) { return Rgba(30, 30, 70); });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdRoundBox(x, y, c, c, half, half, 24.0f)); },
        [&](float, float y) {
            return Mix(Rgba(252, 252, 255, 244), Rgba(230, 232, 250, 244), y / static_cast<float>(image.Height()));
        });
    PaintAll(
        image,
        [&](float x, float y) {
            return EdgeCover(std::fabs(SdRoundBox(x, y, c, c, half - 4.0f, half - 4.0f, 20.0f)) - 1.0f);
        },
        [](float, float) { return Rgba(160, 164, 226); });
    // Rules between the aim, the two columns and the keys; the game's texts lie between them.
    const Colour rule = Rgba(196, 200, 238);
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdSegment(x, y, 48.0f, 176.0f, 464.0f, 176.0f, 0.8f)); },
        [&](float, float) { return rule; });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdSegment(x, y, 272.0f, 204.0f, 272.0f, 384.0f, 0.8f)); },
        [&](float, float) { return rule; });
    PaintAll(
        image, [&](float x, float y) { return EdgeCover(SdSegment(x, y, 48.0f, 394.0f, 464.0f, 394.0f, 0.8f)); },
        [&](float, float) { return rule; });

    const float kHalfPi = 1.5707963f;
    // A row of five labelled keys sits over an arrow cluster: up above, then left, down and right
    // beneath it, with left and right inactive.
    const KeyCap keys[] = {
        {24.0f, 406.0f, 70.0f, 436.0f, "Esc", 0.0f, "Pause", true},
        {80.0f, 406.0f, 112.0f, 436.0f, "Q", 0.0f, "Quit", true},
        {122.0f, 406.0f, 174.0f, 436.0f, "Ctrl", 0.0f, "Spawn", true},
        {184.0f, 406.0f, 284.0f, 436.0f, "Space", 0.0f, "Hold", true},
        {294.0f, 406.0f, 352.0f, 436.0f, "Enter", 0.0f, "Select", true},
        {406.0f, 404.0f, 438.0f, 430.0f, nullptr, -kHalfPi, nullptr, true},
        {370.0f, 434.0f, 402.0f, 460.0f, nullptr, 2.0f * kHalfPi, nullptr, false},
        {406.0f, 434.0f, 438.0f, 460.0f, nullptr, kHalfPi, nullptr, true},
        {442.0f, 434.0f, 474.0f, 460.0f, nullptr, 0.0f, nullptr, false},
    };
    for (const KeyCap& key : keys) {
        PaintKey(image, fonts, key);
    }
    // 422 is the centre of the up and down keys' column.
    PaintText(image, *fonts.regular, "Out / In", 422.0f, 478.0f, 13.0f, Rgba(60, 60, 100));
    BleedTransparent(image, 3);
    // The half turn comes last, so every layer above lands turned: the keys, painted near y 406 to
    // 478, end up near the top of the stored picture.
    image.HalfTurn();
    return true;
}

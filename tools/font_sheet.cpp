/*
 * Renders characters 32 to 127 of the regular face into the square font sheet described in
 * font_sheet.h, one 48x48 cell per character, ten cells to a row. Glyph coverage first goes into a
 * Mask. The whole image is then filled white with that coverage as alpha, and last the red width
 * markers and the top-left flag are written over it. The regular face must be loaded and the image
 * already created at kFontSheetSize on both sides, otherwise nothing is painted and false is
 * returned.
 */
#include "tools/font_sheet.h"

#include <algorithm>
#include <cmath>

#include "tools/texture_set.h"

bool PaintFontSheet(Image& image, const TextureFonts& fonts)
{
    if (fonts.regular == nullptr || !fonts.regular->Loaded() || image.Width() != kFontSheetSize ||
        image.Height() != kFontSheetSize) {
        return false;
    }
    const FontFace& face = *fonts.regular;
    float ascent = 0.0f, descent = 0.0f;
    face.VerticalMetrics(kFontEmPixels, &ascent, &descent);
    // The line fills the cell above its marker row.
    const float baselineInCell = std::floor(static_cast<float>(kFontCellHeight - 1) - descent) - 1.0f;

    Mask ink;
    if (!ink.Create(image.Width(), image.Height())) {
        return false;
    }
    int widths[kFontLastChar + 1] = {};
    for (int code = kFontFirstChar; code <= kFontLastChar; ++code) {
        const int index = code - kFontFirstChar;
        const int left = (index % kFontCellsPerRow) * kFontCellWidth;
        const int top = (index / kFontCellsPerRow) * kFontCellHeight;
        // Code 127 still takes a cell position but gets no glyph and a width of zero, so its
        // marker row stays empty.
        if (code == 127) {
            continue;  // no glyph, no width
        }
        float inkLeft = 0.0f, inkRight = 0.0f;
        face.InkExtent(code, kFontEmPixels, &inkLeft, &inkRight);
        // Glyphs that reach left of their pen are moved right so that no ink is cut off.
        const float pad = inkLeft < 0.0f ? std::ceil(-inkLeft) : 0.0f;
        const float advance = face.Advance(code, kFontEmPixels);
        // The width is the rounded advance plus any pad. It is widened when ink would come within
        // a pixel of the right edge, but only for glyphs with ink. For example, ink from -2 to 20
        // with advance 21 gives pad 2 and width 23, and 20 + 2 + 1 does not exceed 23, so it stays
        // at 23. The clamp then limits the result to 1 through 47.
        float width = std::round(advance + pad);
        if (inkRight + pad + 1.0f > width && inkRight > inkLeft) {
            width = std::ceil(inkRight + pad + 1.0f);
        }
        widths[code] = std::clamp(static_cast<int>(width), 1, kFontCellWidth - 1);
        const char text[2] = {static_cast<char>(code), 0};
        face.DrawText(ink, text, static_cast<float>(left) + pad, static_cast<float>(top) + baselineInCell,
                      kFontEmPixels);
    }
    // White everywhere, the glyphs only in alpha, so the text colour tints them evenly.
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const int cellTop = (y / kFontCellHeight) * kFontCellHeight;
            // The bottom row of every cell is forced fully transparent, so glyph ink never shows
            // there and only the markers do.
            const bool markerRow = y == cellTop + kFontCellHeight - 1;
            image.At(x, y) = Colour{1.0f, 1.0f, 1.0f, markerRow ? 0.0f : ink.Row(y)[x]};
        }
    }
    const Colour red{1.0f, 0.0f, 0.0f, 1.0f};
    for (int code = kFontFirstChar; code <= kFontLastChar; ++code) {
        const int index = code - kFontFirstChar;
        const int left = (index % kFontCellsPerRow) * kFontCellWidth;
        const int markerY = (index / kFontCellsPerRow) * kFontCellHeight + kFontCellHeight - 1;
        for (int i = 0; i < widths[code]; ++i) {
            image.At(left + i, markerY) = red;
        }
    }
    // The flag pixel is written last. It overwrites whatever the first cell's pixel held.
    image.At(0, 0) = red;
    return true;
}

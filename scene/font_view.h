#pragma once
// What the text layout needs of a bitmap font: its cell height and its per-character widths.
#include <cstdint>

struct FontView {
    float cellHeight;            // pixels; the layout divides by it
    const uint8_t* glyphWidths;  // 128 widths in pixels, read as signed 8-bit values
};

// Characters 128 to 255 lie outside the glyph table: they measure 0 and draw nothing.
inline bool HasGlyph(unsigned char c)
{
    return c < 128;
}

inline float GlyphWidthPixels(const FontView& font, unsigned char c)
{
    return HasGlyph(c) ? static_cast<float>(static_cast<int8_t>(font.glyphWidths[c])) : 0.0f;
}

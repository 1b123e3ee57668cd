/*
 * Reads a TrueType file into memory and uses stb_truetype to measure it and to rasterise
 * single-byte text into coverage masks. Load keeps the whole file in file_ because the parsed font
 * info in data_ reads from that buffer. Every other method dereferences data_, so Load must have
 * succeeded first. TextWidth and DrawText advance the pen by the same rule: the glyph advance,
 * then tracking plus kerning before the next character. Because of this, a width from TextWidth
 * equals the distance DrawText moves, and DrawTextCentred depends on that.
 */
#include "tools/font_face.h"

#include <cmath>
#include <cstdio>
#include <new>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

struct FontFaceData {
    stbtt_fontinfo info;
};

FontFace::FontFace() = default;

FontFace::~FontFace()
{
    delete data_;
}

bool FontFace::Load(const char* path)
{
    // The previous face is dropped first, so a failed Load leaves the object unloaded (Loaded() is
    // false) instead of keeping the old face.
    delete data_;
    data_ = nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // Files that are empty, or 64 MiB and larger, are refused. So is a failed seek back to the
    // start.
    ok = ok && size > 0 && size < (64L << 20) && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        file_.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
        ok = file_ != nullptr &&
             std::fread(file_.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    }
    std::fclose(file);
    if (!ok) {
        return false;
    }
    FontFaceData* data = new (std::nothrow) FontFaceData;
    if (data == nullptr) {
        return false;
    }
    // Only face index 0 of the file is used. A negative offset means stb_truetype found no face at
    // that index.
    const int offset = stbtt_GetFontOffsetForIndex(file_.get(), 0);
    if (offset < 0 || stbtt_InitFont(&data->info, file_.get(), offset) == 0) {
        delete data;
        return false;
    }
    // data_ is set only after the font parses, so Loaded() is true only for a face that can be
    // used.
    data_ = data;
    return true;
}

void FontFace::VerticalMetrics(float emPixels, float* ascent, float* descent) const
{
    int a = 0, d = 0, gap = 0;
    stbtt_GetFontVMetrics(&data_->info, &a, &d, &gap);
    // The scale maps the em square, not the ascent-to-descent height, to emPixels. stb_truetype
    // reports descent as negative, so it is negated here to become a positive distance.
    const float scale = stbtt_ScaleForMappingEmToPixels(&data_->info, emPixels);
    *ascent = static_cast<float>(a) * scale;
    *descent = -static_cast<float>(d) * scale;
}

float FontFace::Advance(int codepoint, float emPixels) const
{
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&data_->info, codepoint, &advance, &bearing);
    return static_cast<float>(advance) * stbtt_ScaleForMappingEmToPixels(&data_->info, emPixels);
}

void FontFace::InkExtent(int codepoint, float emPixels, float* left, float* right) const
{
    const float scale = stbtt_ScaleForMappingEmToPixels(&data_->info, emPixels);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A glyph without an outline, such as a space, has no box and reports zero for both edges.
    if (stbtt_GetCodepointBox(&data_->info, codepoint, &x0, &y0, &x1, &y1) == 0) {
        *left = *right = 0.0f;
        return;
    }
    *left = static_cast<float>(x0) * scale;
    *right = static_cast<float>(x1) * scale;
}

float FontFace::TextWidth(const char* text, float emPixels, float tracking) const
{
    const float scale = stbtt_ScaleForMappingEmToPixels(&data_->info, emPixels);
    float width = 0.0f;
    // Each byte counts as a codepoint from 0 to 255, so multi-byte UTF-8 is measured byte by byte.
    // Tracking and kerning are added only between a character and the next one. For example, "AB"
    // with tracking 2 measures advance(A) + 2 + kern(A,B) + advance(B).
    for (const char* p = text; *p != 0; ++p) {
        width += Advance(static_cast<unsigned char>(*p), emPixels);
        if (p[1] != 0) {
            width += tracking + static_cast<float>(stbtt_GetCodepointKernAdvance(
                                    &data_->info, static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]))) *
                                    scale;
        }
    }
    return width;
}

float FontFace::DrawText(Mask& mask, const char* text, float x, float baseline, float emPixels, float tracking) const
{
    const float scale = stbtt_ScaleForMappingEmToPixels(&data_->info, emPixels);
    float pen = x;
    for (const char* p = text; *p != 0; ++p) {
        const int codepoint = static_cast<unsigned char>(*p);
        // The fractional parts of the pen and the baseline are passed as subpixel shifts. The
        // glyph keeps its exact position while being written at whole-pixel offsets.
        const float shiftX = pen - std::floor(pen);
        const float shiftY = baseline - std::floor(baseline);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&data_->info, codepoint, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0;
        const int h = y1 - y0;
        // Glyphs with an empty box, or 4096 pixels or more on either side, are not drawn, but the
        // pen still advances past them.
        if (w > 0 && h > 0 && w < 4096 && h < 4096) {
            std::unique_ptr<unsigned char[]> glyph(
                new (std::nothrow) unsigned char[static_cast<size_t>(w) * static_cast<size_t>(h)]);
            if (glyph != nullptr) {
                stbtt_MakeCodepointBitmapSubpixel(&data_->info, glyph.get(), w, h, w, scale, scale, shiftX, shiftY,
                                                  codepoint);
                // x0 and y0 give the bitmap box relative to the pen and baseline, with y growing
                // downward. Adding them to the floored origin locates the glyph's top-left pixel.
                const int ox = static_cast<int>(std::floor(pen)) + x0;
                const int oy = static_cast<int>(std::floor(baseline)) + y0;
                for (int gy = 0; gy < h; ++gy) {
                    for (int gx = 0; gx < w; ++gx) {
                        const unsigned char v =
                            glyph[static_cast<size_t>(gy) * static_cast<size_t>(w) + static_cast<size_t>(gx)];
                        if (v != 0) {
                            // Coverage is added rather than written over, so overlapping glyphs
                            // saturate at 1 in Mask::Add. Pixels outside the mask are dropped
                            // there.
                            mask.Add(ox + gx, oy + gy, static_cast<float>(v) / 255.0f);
                        }
                    }
                }
            }
        }
        pen += Advance(codepoint, emPixels);
        if (p[1] != 0) {
            pen += tracking + static_cast<float>(stbtt_GetCodepointKernAdvance(&data_->info, codepoint,
                                                                               static_cast<unsigned char>(p[1]))) *
                                  scale;
        }
    }
    return pen;
}

void FontFace::DrawTextCentred(Mask& mask, const char* text, float centreX, float baseline, float emPixels,
                               float tracking) const
{
    // Centring works by measuring the line first and starting the pen half that width to the left
    // of centreX.
    DrawText(mask, text, centreX - TextWidth(text, emPixels, tracking) * 0.5f, baseline, emPixels, tracking);
}

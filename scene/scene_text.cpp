// Text in bitmap fonts: one glyph quad per character that is not a space, laid out on the
// virtual screen and scaled to pixels; the word-wrapped, justified text box.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "scene/material_access.h"
#include "scene/scene_manager.h"
#include "scene/text_box_layout.h"
#include "scene/view_scale.h"

namespace {

// Reads at most limit characters, so the text need not be terminated within its first limit bytes.
int32_t BoundedLength(const char* text, int32_t limit)
{
    int32_t length = 0;
    while (length < limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

// Each character adds its glyph width in font pixels times size·scale / cellHeight: a 16-pixel
// glyph in a 32-pixel cell at size 20 and scale 1 adds 10. Only glyph widths are summed;
// fixedAdvance and spaceAdvance play no part. skipSpaces leaves spaces out entirely. A font with
// no positive cell height measures 0.
double SceneManager::GetTextWidth(float size, float scale, const char* text, bool skipSpaces) const
{
    if (text == nullptr || currentFont == nullptr) {
        return 0.0;
    }
    const FontView font = FontViewOf(currentFont);
    if (!(font.cellHeight > 0.0f)) {
        return 0.0;
    }
    double width = 0.0;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (skipSpaces && c == ' ') {
            continue;
        }
        width += GlyphWidthPixels(font, c) * size * scale / font.cellHeight;
    }
    return width;
}

// Lays out length characters from (x, y) in virtual units. s turns font pixels into virtual units,
// so each glyph ends up size·sy pixels high. All four corners share one depth and the current
// textColour; only x, y, u and v change from glyph to glyph.
void SceneManager::DrawGlyphRun(float x, float y, float size, float scaleX, const char* text, int32_t length)
{
    if (currentFont == nullptr || length <= 0) {
        return;
    }
    const FontView font = FontViewOf(currentFont);
    if (!(font.cellHeight > 0.0f)) {
        return;
    }
    float sx;
    float sy;
    ViewScale(&sx, &sy);

    ScreenVertex corners[4];
    const float z = OverlayDepth * kOverlayDepthScale;
    for (ScreenVertex& corner : corners) {
        corner.z = z;
        corner.rhw = 1.0f - z;
        corner.diffuse = textColour;
    }

    const float s = size / font.cellHeight;
    const float h = s * font.cellHeight * sy;
    float ty = y * sy;
    // Bottom alignment lifts the run by its full height, so y marks its bottom edge.
    if ((TextFlags & kTextFlagBottom) != 0) {
        ty -= h;
    }

    float x0 = x;
    // Centre or right alignment needs the run's width first. This measure sums glyph widths only,
    // so it can differ from where spaceAdvance or fixedAdvance later place the glyphs. Centre wins
    // when both flags are set.
    if ((TextFlags & (kTextFlagCentre | kTextFlagRight)) != 0) {
        float w = 0.0f;
        for (int32_t i = 0; i < length; ++i) {
            w += GlyphWidthPixels(font, static_cast<unsigned char>(text[i])) * size * scaleX / font.cellHeight;
        }
        x0 = (TextFlags & kTextFlagCentre) != 0 ? x - w / 2.0f : x - w;
    }

    float advance = 0.0f;
    for (int32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A character the font has no glyph for neither draws nor advances.
        if (!HasGlyph(c)) {
            continue;
        }
        const float glyph = GlyphWidthPixels(font, c);
        if (c != ' ') {
            const float gw = glyph * sx * s * scaleX;
            const float lx = (x0 + advance) * sx;
            float uLeft;
            float vTop;
            float uRight;
            float vBottom;
            GlyphRect(currentFont, c, &uLeft, &vTop, &uRight, &vBottom);
            corners[0].x = lx;
            corners[0].y = ty;
            corners[0].u = uLeft;
            corners[0].v = vTop;
            corners[1].x = lx + gw;
            corners[1].y = ty;
            corners[1].u = uRight;
            corners[1].v = vTop;
            corners[2].x = lx + gw;
            corners[2].y = ty + h;
            corners[2].u = uRight;
            corners[2].v = vBottom;
            corners[3].x = lx;
            corners[3].y = ty + h;
            corners[3].u = uLeft;
            corners[3].v = vBottom;
            QueueQuad(corners, currentFont);
        }
        // The advance takes the first rule that applies: spaceAdvance for a space when it is
        // positive, then fixedAdvance, then the glyph's own width, each times s·scaleX. Spaces
        // advance but never draw.
        if (c == ' ' && spaceAdvance > 0.0f) {
            advance += s * spaceAdvance * scaleX;
        } else if (fixedAdvance > 0) {
            advance += static_cast<float>(fixedAdvance) * s * scaleX;
        } else {
            advance += glyph * s * scaleX;
        }
    }
}

// vsnprintf cuts the formatted text at kTextBufferSize - 1 characters.
void SceneManager::DrawText(float x, float y, float size, const char* format, ...)
{
    if (format == nullptr || currentFont == nullptr) {
        return;
    }
    char buffer[kTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DrawTextScaledLiteral(x, y, size, 1.0f, buffer);
}

void SceneManager::DrawTextScaled(float x, float y, float size, float scaleX, const char* format, ...)
{
    if (format == nullptr || currentFont == nullptr) {
        return;
    }
    char buffer[kTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DrawTextScaledLiteral(x, y, size, scaleX, buffer);
}

void SceneManager::DrawTextLiteral(float x, float y, float size, const char* text)
{
    DrawTextScaledLiteral(x, y, size, 1.0f, text);
}

void SceneManager::DrawTextScaledLiteral(float x, float y, float size, float scaleX, const char* text)
{
    if (text != nullptr) {
        // Literal text is cut at the same limit as formatted text.
        DrawGlyphRun(x, y, size, scaleX, text, BoundedLength(text, kTextBufferSize - 1));
    }
}

void SceneManager::DrawTextBox(float x, float y, float size, float boxWidth, float scaleX, const char* format, ...)
{
    if (format == nullptr || currentFont == nullptr) {
        return;
    }
    // Uses a nothrow allocation, so when it fails nothing is drawn. The buffer lives only for this
    // call.
    char* buffer = new (std::nothrow) char[kTextBoxBufferSize];
    if (buffer == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kTextBoxBufferSize, format, args);
    va_end(args);
    DrawTextBoxLiteral(x, y, size, boxWidth, scaleX, buffer);
    delete[] buffer;
}

// BreakTextBoxLine supplies the lines, each starting where the last one ended. They are drawn size
// apart, starting from y + textBoxOffset.
void SceneManager::DrawTextBoxLiteral(float x, float y, float size, float boxWidth, float scaleX, const char* text)
{
    if (text == nullptr || currentFont == nullptr) {
        return;
    }
    const FontView font = FontViewOf(currentFont);
    if (!(font.cellHeight > 0.0f)) {
        return;
    }
    const int32_t length = BoundedLength(text, kTextBoxBufferSize - 1);
    const float s = size / font.cellHeight;
    const float unitScale = s * scaleX;

    int32_t position = 0;
    for (int32_t k = 0; position < length; ++k) {
        TextBoxLine line;
        position = BreakTextBoxLine(text, length, position, k > 0, font, unitScale, boxWidth, &line);
        const float lineY = y + static_cast<float>(textBoxOffset) + static_cast<float>(k) * size;
        const int32_t savedFlags = TextFlags;
        float lineX = x;
        if (IsJustifiedLine(line)) {
            // A justified line fills the box exactly, so it starts at the box's left edge
            // whatever the alignment; aligning its natural width would push it past the edge.
            const float share = (boxWidth - line.nonSpaceWidth) / static_cast<float>(line.spaceCount);
            // The spare width is shared evenly between the line's spaces and stored in font
            // pixels, because DrawGlyphRun multiplies spaceAdvance by s·scaleX. A box 200 wide, a
            // non-space width of 170, 3 spaces and unitScale 0.5 give a share of 10 and a
            // spaceAdvance of 20.
            spaceAdvance = unitScale > 0.0f ? share / unitScale : -1.0f;
            TextFlags = (TextFlags & ~(kTextFlagCentre | kTextFlagRight)) | kTextFlagLeft;
        } else if ((TextFlags & kTextFlagCentre) != 0) {
            lineX = x + boxWidth / 2.0f;
        } else if ((TextFlags & kTextFlagRight) != 0) {
            lineX = x + boxWidth;
        }
        DrawGlyphRun(lineX, lineY, size, scaleX, text + line.start, line.length);
        // The alignment flags and spaceAdvance are restored after every line, so justification
        // touches only the line it was computed for. Setting spaceAdvance to -1 switches the space
        // override off.
        TextFlags = savedFlags;
        spaceAdvance = -1.0f;
    }
}

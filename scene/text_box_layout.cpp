/*
 * Cuts one line of a text box from a text. It adds scaled glyph widths character by character
 * until the text ends, a newline comes, the line cap is reached or the box overflows. On overflow
 * it goes back to the last space seen, or, for a word with no space before it, runs on to the next
 * space. Then it trims trailing spaces and measures spaces and other glyphs so the caller can
 * justify the line.
 */
#include "scene/text_box_layout.h"

#include "scene/scene_manager.h"

int32_t BreakTextBoxLine(const char* text, int32_t length, int32_t position, bool afterBreak, const FontView& font,
                         float unitScale, float boxWidth, TextBoxLine* line)
{
    // The spaces after a wrap are the ones the cut left behind, since next points just past the
    // chosen space.
    if (afterBreak) {
        while (position < length && text[position] == ' ') {
            ++position;
        }
    }
    line->start = position;
    line->wrapped = false;

    float width = 0.0f;
    int32_t lastSpace = -1;
    int32_t end = position;  // one past the last character of the line
    int32_t next = position;
    bool longWord = false;  // wrapped before any space: the word runs on to the next space
    for (;;) {
        if (end >= length) {
            next = end;
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[end]);
        if (c == '\n') {
            next = end + 1;
            break;
        }
        // The cap counts characters, not width, and ends the line without marking it wrapped.
        if (end - position >= kTextBoxLineMax) {
            next = end;
            break;
        }
        if (c == ' ') {
            if (longWord) {
                next = end + 1;
                break;
            }
            lastSpace = end;
        }
        // Width is tested after the glyph is added, so the character that overflows is counted
        // before the line goes back to the last space.
        width += GlyphWidthPixels(font, c) * unitScale;
        ++end;
        // Only the first overflow cuts. With box width 10 and glyphs 3 wide, "ab cd" reaches 12 at
        // 'c', so end goes back to the space at 2 and the next line starts at 3, giving "ab".
        if (!line->wrapped && width > boxWidth) {
            line->wrapped = true;
            if (lastSpace >= 0) {
                end = lastSpace;
                next = lastSpace + 1;
                break;
            }
            // No space came before the overflow, so the word keeps running and the line ends at
            // the next space, newline, cap or text end, still marked wrapped.
            longWord = true;
        }
    }

    // This drops the spaces before a cut space and any spaces before a newline or the text end.
    while (end > position && text[end - 1] == ' ') {
        --end;
    }
    line->length = end - position;
    line->spaceCount = 0;
    line->nonSpaceWidth = 0.0f;
    for (int32_t i = position; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            ++line->spaceCount;
        } else {
            line->nonSpaceWidth += GlyphWidthPixels(font, c) * unitScale;
        }
    }
    return next;
}

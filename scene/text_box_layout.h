#pragma once
// Word wrap of a text box: cuts a text into lines no wider than the box, remembering which
// lines were wrapped and so are justified to the box's width.
#include <cstdint>

#include "scene/font_view.h"

struct TextBoxLine {
    int32_t start;        // first character in the text
    int32_t length;       // characters drawn, trailing spaces dropped
    bool wrapped;         // ended because the box was full
    int32_t spaceCount;   // spaces inside the drawn characters
    float nonSpaceWidth;  // width of the other characters, in virtual units
};

// Breaks the line that starts at position (spaces after a break are skipped first when
// afterBreak is set). unitScale turns font pixels into virtual units (size x scaleX / cell
// height). Returns the position where the next line starts; at or past length means done.
int32_t BreakTextBoxLine(const char* text, int32_t length, int32_t position, bool afterBreak, const FontView& font,
                         float unitScale, float boxWidth, TextBoxLine* line);

// Whether the line is justified: wrapped and holding at least one space.
inline bool IsJustifiedLine(const TextBoxLine& line)
{
    return line.wrapped && line.spaceCount > 0;
}

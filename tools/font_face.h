#pragma once
// A TrueType face read from a file, rendering anti-aliased text coverage into masks.
#include <cstddef>
#include <memory>

#include "tools/image.h"

struct FontFaceData;

class FontFace {
public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool Load(const char* path);
    bool Loaded() const { return data_ != nullptr; }

    // Ascent (above the baseline, positive) and descent (below it, positive) at an em size.
    void VerticalMetrics(float emPixels, float* ascent, float* descent) const;
    // How far the pen moves for one character, and the ink's left and right edges relative
    // to the pen (left may be negative).
    float Advance(int codepoint, float emPixels) const;
    void InkExtent(int codepoint, float emPixels, float* left, float* right) const;
    // Width of a line with extra tracking between characters.
    float TextWidth(const char* text, float emPixels, float tracking = 0.0f) const;
    // Adds the coverage of a line of text with its pen starting at (x, baseline).
    // Returns the pen position after the last character.
    float DrawText(Mask& mask, const char* text, float x, float baseline, float emPixels, float tracking = 0.0f) const;
    // The same, centred on x.
    void DrawTextCentred(Mask& mask, const char* text, float centreX, float baseline, float emPixels,
                         float tracking = 0.0f) const;

private:
    std::unique_ptr<unsigned char[]> file_;
    FontFaceData* data_ = nullptr;
};

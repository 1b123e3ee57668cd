#pragma once
// The bitmap font's layout: printable characters from 32 in cells read left to right and top
// to bottom, each glyph against its cell's left edge, and in the bottom row of each cell one
// pure red pixel per pixel of the glyph's width. A red top-left pixel says the markers exist.
constexpr int kFontSheetSize = 512;
constexpr int kFontCellWidth = 48;
constexpr int kFontCellHeight = 48;
constexpr int kFontCellsPerRow = kFontSheetSize / kFontCellWidth;
constexpr float kFontEmPixels = 36.0f;
constexpr int kFontFirstChar = 32;
constexpr int kFontLastChar = 127;

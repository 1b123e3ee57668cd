#pragma once
// BitmapReader: reads a Windows bitmap (BMP) file into memory, rows top-down whatever the
// file's order, and answers pixel queries. Only 24-bit images give colours; other depths
// are read and give opaque black. A palette or an image cut short by the end of the file is
// read as far as it goes, the rest zero.
#include <cstdint>

class BitmapReader {
public:
    BitmapReader();
    ~BitmapReader();

    void Free();
    // 0 on success, 1 when the file cannot be opened, 2 when it is not a usable BMP file
    // (wrong magic, or a size, depth or layout the reader refuses, with a log line).
    int32_t Read(const char* path);
    // The same from a file image in memory.
    int32_t ReadMemory(const uint8_t* bytes, uint32_t size);
    // Pixel (x, y), y from the top; 0, 0, 0 outside the image or for other than 24 bits;
    // alpha always 255. Null outputs are skipped.
    void GetPixel(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;

    // Fields, in order.
    int32_t width;
    int32_t height;
    uint32_t bitsPerPixel;
    uint8_t* pixelData;  // height * rowStride bytes, top-down
    uint8_t* palette;    // inside headerCopy, or null
    uint32_t rowStride;
    uint8_t* headerCopy;  // the 40-byte info header (height negated) and the palette

    BitmapReader(const BitmapReader&) = delete;
    BitmapReader& operator=(const BitmapReader&) = delete;
};

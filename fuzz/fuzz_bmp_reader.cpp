// Reads arbitrary bytes as a BMP file and queries its pixels.
#include <cstddef>
#include <cstdint>

#include "materials/bitmap_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) {
        return 0;
    }
    BitmapReader reader;
    if (reader.ReadMemory(data, static_cast<uint32_t>(size)) == 0) {
        uint8_t r, g, b, a;
        for (int32_t y = -1; y <= reader.height && y < 64; ++y) {
            for (int32_t x = -1; x <= reader.width && x < 64; ++x) {
                reader.GetPixel(x, y, &r, &g, &b, &a);
            }
        }
    }
    return 0;
}

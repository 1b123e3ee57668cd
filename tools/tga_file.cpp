/*
 * Writes images as uncompressed 32-bit TGA files and prepares their transparent pixels for
 * filtering. WriteTga writes an 18-byte header, then the rows from bottom to top, as blue, green,
 * red and alpha bytes. BleedTransparent sets the colour of fully transparent pixels from their
 * painted neighbours without changing alpha. Under filtering, the edges of a shape then blend
 * toward its own colour rather than the background fill.
 */
#include "tools/tga_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace {

uint8_t ToByte(float value)
{
    // Values outside 0..1 are clamped first; 0.5 becomes 127.5 and lround rounds it to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

bool WriteTga(const Image& image, const char* path)
{
    if (!image.Valid() || image.Width() > 32767 || image.Height() > 32767) {
        return false;
    }
    const int width = image.Width();
    const int height = image.Height();
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    // Width and height are stored little-endian in two bytes each, so 300 becomes 0x2C then 0x01.
    header[12] = static_cast<uint8_t>(width & 0xFF);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height & 0xFF);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = 32;
    header[17] = 8;  // eight alpha bits, bottom-left origin

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 4]);
    if (row == nullptr) {
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // With a bottom-left origin the file starts with the image's last row, so row 0 ends up at the
    // top. The loop stops at the first failed write.
    for (int y = height - 1; ok && y >= 0; --y) {
        const Colour* src = image.Row(y);
        for (int x = 0; x < width; ++x) {
            row[static_cast<size_t>(x) * 4 + 0] = ToByte(src[x].b);
            row[static_cast<size_t>(x) * 4 + 1] = ToByte(src[x].g);
            row[static_cast<size_t>(x) * 4 + 2] = ToByte(src[x].r);
            row[static_cast<size_t>(x) * 4 + 3] = ToByte(src[x].a);
        }
        ok = std::fwrite(row.get(), 1, static_cast<size_t>(width) * 4, file) == static_cast<size_t>(width) * 4;
    }
    // The file is closed even after a failed write, and a failed close also makes the call fail.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

void BleedTransparent(Image& image, int passes)
{
    const int width = image.Width();
    const int height = image.Height();
    // known marks each pixel as 1 (painted or filled in an earlier pass), 0 (still unknown) or 2
    // (filled in this pass). On allocation failure the image is left as it was.
    std::unique_ptr<uint8_t[]> known(new (std::nothrow)
                                         uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height)]);
    if (known == nullptr) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            known[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                image.At(x, y).a > 0.0f ? 1 : 0;
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (known[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0) {
                    continue;
                }
                float r = 0.0f, g = 0.0f, b = 0.0f;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // Only neighbours marked 1 are counted, so pixels filled in this pass do
                        // not feed others. Each pass then grows the coloured area by exactly one
                        // ring, whatever the scan order.
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height ||
                            known[static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)] !=
                                1) {
                            continue;
                        }
                        const Colour& c = image.At(nx, ny);
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        ++count;
                    }
                }
                // The colour is the plain average of the counted neighbours; with three painted
                // neighbours it is their mean.
                if (count > 0) {
                    Colour& c = image.At(x, y);
                    c.r = r / static_cast<float>(count);
                    c.g = g / static_cast<float>(count);
                    c.b = b / static_cast<float>(count);
                    known[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                        2;  // filled this pass
                    changed = true;
                }
            }
        }
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
            // Pixels filled in this pass become sources for the next one. A pass that fills
            // nothing ends the loop early.
            known[i] = known[i] != 0 ? 1 : 0;
        }
        if (!changed) {
            break;
        }
    }
}

/*
 * Converts a frame of 32-bit pixels, whose rows may be padded, into a packed 24-bit RGB buffer and
 * writes it as a PNG with stb_image_write, which is compiled into this file with static linkage.
 */
#include "platform/host/png_capture.h"

#include <cstddef>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace host {

bool WriteFramePng(const char* path, const uint32_t* pixels, int width, int height, int pitchBytes)
{
    // The pitch must hold a full row of four-byte pixels, so a 640-wide frame needs at least 2560
    // bytes per row; any padding beyond that is skipped by stepping rows by the pitch.
    if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4) {
        return false;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes));
        unsigned char* out = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            // Red is bits 16 to 23, green 8 to 15 and blue 0 to 7, and the top byte is dropped:
            // 0x00FF8040 gives the bytes 0xFF, 0x80, 0x40.
            out[x * 3 + 0] = static_cast<unsigned char>(pixel >> 16);
            out[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
            out[x * 3 + 2] = static_cast<unsigned char>(pixel);
        }
    }
    // The stride is width * 3 because the packed buffer has no row padding; stbi_write_png returns
    // zero on failure.
    return stbi_write_png(path, width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace host

// Decodes arbitrary bytes as a TGA image, with and without the colour key.
#include <cstddef>
#include <cstdint>

#include "materials/texture_class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 24)) {
        return 0;
    }
    TextureClass texture;
    texture.colourKey = data[0] & 1;
    if (texture.DecodeTGA(data + 1, static_cast<uint32_t>(size - 1))) {
        uint8_t r, g, b, a;
        texture.GetPixel(static_cast<int16_t>(texture.width - 1), 0, &r, &g, &b, &a);
    }
    return 0;
}

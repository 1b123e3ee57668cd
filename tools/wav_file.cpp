#include "tools/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)((v >> 8) & 0xFF);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

}  // namespace

bool WriteWav(const char* path, const float* samples, size_t frames, int channels)
{
    if (channels < 1 || channels > 2 || frames > 0x3FFFFFFFu / (size_t)(2 * channels)) {
        return false;
    }
    const uint32_t dataBytes = (uint32_t)(frames * (size_t)channels * 2);
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Put32(header + 4, 36 + dataBytes);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // PCM
    Put16(header + 22, (uint32_t)channels);
    Put32(header + 24, kSampleRate);
    Put32(header + 28, (uint32_t)(kSampleRate * channels * 2));
    Put16(header + 32, (uint32_t)(channels * 2));
    Put16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    Put32(header + 40, dataBytes);

    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    uint8_t block[4096];
    size_t fill = 0;
    const size_t count = frames * (size_t)channels;
    for (size_t i = 0; ok && i < count; ++i) {
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        const int32_t s = (int32_t)std::lround(v * 32767.0f);
        Put16(block + fill, (uint32_t)(uint16_t)(int16_t)s);
        fill += 2;
        if (fill == sizeof block || i + 1 == count) {
            ok = std::fwrite(block, 1, fill, file) == fill;
            fill = 0;
        }
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

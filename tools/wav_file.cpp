/*
 * Writes interleaved float samples as a 16-bit PCM WAVE file: it writes the header first, then
 * clamps, scales and packs the samples into a 4096-byte buffer that goes to the file whenever it
 * fills.
 */
#include "tools/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/types/wave_header.h"

bool WriteWav(const char* path, const float* samples, size_t frames, int channels)
{
    // Limits frames so frames*channels*2 still fits the 32-bit data size in the header.
    if (channels < 1 || channels > 2 || frames > 0x3FFFFFFFu / static_cast<size_t>(2 * channels)) {
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(frames * static_cast<size_t>(channels) * 2);
    uint8_t header[kWaveHeaderBytes];
    MakeWaveHeader(header, static_cast<uint16_t>(channels), kAudioRate, dataBytes);

    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    uint8_t block[4096];
    size_t fill = 0;
    const size_t count = frames * static_cast<size_t>(channels);
    for (size_t i = 0; ok && i < count; ++i) {
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        // For example, 1.0 becomes 32767 and -1.0 becomes -32767.
        const int32_t s = static_cast<int32_t>(std::lround(v * 32767.0f));
        WriteLittleEndian16(block + fill, static_cast<uint16_t>(static_cast<int16_t>(s)));
        fill += 2;
        // Flushes a full block, or the partial block after the last sample.
        if (fill == sizeof block || i + 1 == count) {
            ok = std::fwrite(block, 1, fill, file) == fill;
            fill = 0;
        }
    }
    // Closes the file even after a failed write, and succeeds only if both went well.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

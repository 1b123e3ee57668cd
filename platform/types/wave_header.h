#pragma once
// The 44-byte header of a 16-bit PCM RIFF WAVE file: the one layout the audio recorder and
// the data set's sample writer both write.
#include <cstdint>
#include <cstring>

#include "platform/types/little_endian.h"

constexpr uint32_t kWaveHeaderBytes = 44;
constexpr uint32_t kWaveSampleBits = 16;

// The header of a file whose sample data (dataBytes long) follows it directly.
inline void MakeWaveHeader(uint8_t header[kWaveHeaderBytes], uint16_t channels, uint32_t rate, uint32_t dataBytes)
{
    const uint16_t frameBytes = static_cast<uint16_t>(channels * kWaveSampleBits / 8);
    std::memcpy(header, "RIFF", 4);
    WriteLittleEndian32(header + 4, kWaveHeaderBytes - 8 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    WriteLittleEndian32(header + 16, 16);  // the size of the plain PCM format record
    WriteLittleEndian16(header + 20, 1);   // PCM
    WriteLittleEndian16(header + 22, channels);
    WriteLittleEndian32(header + 24, rate);
    WriteLittleEndian32(header + 28, rate * frameBytes);
    WriteLittleEndian16(header + 32, frameBytes);
    WriteLittleEndian16(header + 34, kWaveSampleBits);
    std::memcpy(header + 36, "data", 4);
    WriteLittleEndian32(header + 40, dataBytes);
}

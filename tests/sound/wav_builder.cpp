/*
 * Builds RIFF/WAVE byte images in memory for tests. Chunk appends an id, a little-endian size and
 * a payload to a body, and Format encodes a 16-byte format chunk through Chunk. Build then wraps
 * the body in a RIFF header with a form tag. Claimed sizes can be set to describe damaged files.
 * Tone16, PcmWav and WriteBytes supply samples, whole PCM files and disk copies.
 */
#include "tests/sound/wav_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sound_test {

namespace {

// Writes little-endian, low byte first: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void Put16(std::vector<uint8_t>* out, uint16_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

WavBuilder& WavBuilder::Chunk(const char* id, const std::vector<uint8_t>& data, int64_t claimedSize, bool pad)
{
    body_.insert(body_.end(), id, id + 4);
    // A negative claimedSize writes the real payload size; zero or more writes that value instead,
    // so a chunk can claim 4000 bytes while holding 6.
    Put32(&body_, static_cast<uint32_t>(claimedSize >= 0 ? claimedSize : static_cast<int64_t>(data.size())));
    body_.insert(body_.end(), data.begin(), data.end());
    // The pad byte follows an odd payload but is not counted in the size field.
    if (pad && (data.size() & 1) != 0) {
        body_.push_back(0);
    }
    return *this;
}

WavBuilder& WavBuilder::Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> fmt;
    // Block alignment: 2 channels of 16 bits give 4, and the byte rate becomes 44100 * 4 = 176400.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    Put16(&fmt, tag);
    Put16(&fmt, channels);
    Put32(&fmt, rate);
    Put32(&fmt, rate * align);
    Put16(&fmt, align);
    Put16(&fmt, bits);
    return Chunk("fmt ", fmt);
}

std::vector<uint8_t> WavBuilder::Build(const char* form, int64_t claimedRiffSize) const
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The default counts the 4-byte form tag plus every chunk in the body.
    const uint32_t size = static_cast<uint32_t>(claimedRiffSize >= 0 ? claimedRiffSize : 4 + body_.size());
    Put32(&out, size);
    out.insert(out.end(), form, form + 4);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

std::vector<uint8_t> Tone16(uint32_t rate, double frequency, uint32_t frames, int16_t amplitude)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(std::lrint(amplitude * std::sin(2.0 * M_PI * frequency * i / rate)));
        Put16(&out, static_cast<uint16_t>(v));
    }
    return out;
}

std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples)
{
    return WavBuilder().Format(1, channels, rate, bits).Data(samples).Build();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // If the file cannot be opened, nothing is written and no error is reported.
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace sound_test

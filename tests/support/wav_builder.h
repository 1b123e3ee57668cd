#pragma once
// Builds RIFF WAVE bytes chunk by chunk for tests, including damaged ones.
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

class WavBuilder {
public:
    // A chunk with its size as given (claimedSize < 0: the real size) and a pad byte after
    // odd-sized data unless pad is false.
    WavBuilder& Chunk(const char* id, const std::vector<uint8_t>& data, int64_t claimedSize = -1, bool pad = true);
    WavBuilder& Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
    WavBuilder& Data(const std::vector<uint8_t>& samples) { return Chunk("data", samples); }
    // The whole file: "RIFF", the size, the form type and the chunks.
    std::vector<uint8_t> Build(const char* form = "WAVE", int64_t claimedRiffSize = -1) const;

private:
    std::vector<uint8_t> body_;
};

// A pure tone as 16-bit mono samples.
std::vector<uint8_t> Tone16(uint32_t rate, double frequency, uint32_t frames, int16_t amplitude);
// A PCM WAV file of those samples.
std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sound_test

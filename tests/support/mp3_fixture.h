#pragma once
// Short MP3 tones made at test time: a 16-bit mono WAV tone encoded with the lame encoder
// (installed by scripts/install-deps.sh).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace mp3_fixture {

inline bool EncoderPresent()
{
    return std::system("command -v lame >/dev/null 2>&1") == 0;
}

// Writes a tone of the given frequency and length as MP3 at path; false when it could not be
// made.
inline bool MakeToneMp3(const std::filesystem::path& path, double frequency, double seconds, int rate = 44100)
{
    const std::filesystem::path wav = path.string() + ".source.wav";
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<uint8_t> bytes;
    auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto put16 = [&bytes](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(36 + frames * 2);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        put16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lrint(16000.0 * std::sin(2 * M_PI * frequency * i / rate)))));
    }
    FILE* file = std::fopen(wav.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const std::string command = "lame --quiet -b 64 \"" + wav.string() + "\" \"" + path.string() + "\"";
    const bool encoded = std::system(command.c_str()) == 0 && std::filesystem::exists(path);
    std::error_code ignored;
    std::filesystem::remove(wav, ignored);
    return encoded;
}

// The frequency that a stretch of samples crosses zero upward at, in Hz.
inline double ZeroCrossingFrequency(const std::vector<float>& mono, int rate)
{
    int crossings = 0;
    for (size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
            ++crossings;
        }
    }
    return mono.empty() ? 0.0 : crossings * static_cast<double>(rate) / mono.size();
}

}  // namespace mp3_fixture

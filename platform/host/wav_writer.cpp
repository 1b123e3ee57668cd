#include "platform/host/wav_writer.h"

#include <cstring>

namespace host {

namespace {

void Put16(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, uint32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

void WriteHeader(FILE* file, int rate, uint32_t dataBytes)
{
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // PCM
    Put16(header + 22, 2);
    Put32(header + 24, static_cast<uint32_t>(rate));
    Put32(header + 28, static_cast<uint32_t>(rate) * 4);
    Put16(header + 32, 4);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
    std::fwrite(header, 1, sizeof(header), file);
}

}  // namespace

bool WavWriter::Open(const char* path, int rate)
{
    Close();
    file_ = std::fopen(path, "wb");
    if (file_ == nullptr) return false;
    rate_ = rate;
    dataBytes_ = 0;
    WriteHeader(file_, rate_, 0);
    return true;
}

void WavWriter::Write(const int16_t* interleavedStereo, int frames)
{
    if (file_ == nullptr || frames <= 0) return;
    const uint32_t bytes = static_cast<uint32_t>(frames) * 4;
    // A WAV file cannot describe more than 4 GB of data; stop recording before that.
    if (dataBytes_ > 0xFFFFFFFFu - 36 - bytes) return;
    for (int i = 0; i < frames * 2; ++i) {
        unsigned char sample[2];
        Put16(sample, static_cast<uint16_t>(interleavedStereo[i]));
        std::fwrite(sample, 1, 2, file_);
    }
    dataBytes_ += bytes;
}

void WavWriter::Close()
{
    if (file_ == nullptr) return;
    std::fseek(file_, 0, SEEK_SET);
    WriteHeader(file_, rate_, dataBytes_);
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace host

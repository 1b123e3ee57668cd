/*
 * Open writes a header with a zero data size. Write appends 16-bit stereo samples and counts their
 * bytes. Close seeks back to rewrite the header with the final count, then closes the file.
 */
#include "platform/host/wav_writer.h"

#include "platform/types/wave_header.h"

namespace host {

namespace {

void WriteHeader(FILE* file, int rate, uint32_t dataBytes)
{
    uint8_t header[kWaveHeaderBytes];
    // Two channels are used at the rate given to Open.
    MakeWaveHeader(header, 2, static_cast<uint32_t>(rate), dataBytes);
    std::fwrite(header, 1, sizeof(header), file);
}

}  // namespace

bool WavWriter::Open(const char* path, int rate)
{
    Close();
    file_ = std::fopen(path, "wb");
    if (file_ == nullptr) {
        return false;
    }
    rate_ = rate;
    dataBytes_ = 0;
    WriteHeader(file_, rate_, 0);
    return true;
}

void WavWriter::Write(const int16_t* interleavedStereo, int frames)
{
    if (file_ == nullptr || frames <= 0) {
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(frames) * 4;
    // A WAV file cannot describe more than 4 GB of data; stop recording before that.
    if (dataBytes_ > 0xFFFFFFFFu - 36 - bytes) {
        return;
    }
    for (int i = 0; i < frames * 2; ++i) {
        uint8_t sample[2];
        // Each sample goes out little-endian whatever the machine's byte order.
        WriteLittleEndian16(sample, static_cast<uint16_t>(interleavedStereo[i]));
        std::fwrite(sample, 1, 2, file_);
    }
    dataBytes_ += bytes;
}

void WavWriter::Close()
{
    if (file_ == nullptr) {
        return;
    }
    std::fseek(file_, 0, SEEK_SET);
    WriteHeader(file_, rate_, dataBytes_);
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace host

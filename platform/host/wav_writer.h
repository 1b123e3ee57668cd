#pragma once
// Records 16-bit stereo audio to a WAV file; the sizes in the header are written when
// the recording ends.
#include <cstdint>
#include <cstdio>

namespace host {

class WavWriter {
public:
    ~WavWriter() { Close(); }

    bool Open(const char* path, int rate);
    void Write(const int16_t* interleavedStereo, int frames);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    FILE* file_ = nullptr;
    uint32_t dataBytes_ = 0;
    int rate_ = 0;
};

}  // namespace host

#pragma once
// An MP3 stream decoded a block at a time by libmpg123, from a file or from bytes in memory,
// resampled to the output rate on the way out. Only MPEG audio is accepted: anything else
// fails to open.
#include <cstdint>
#include <cstdio>

struct mpg123_handle_struct;

namespace dshow {

class Mp3Decoder {
public:
    static constexpr int kBlockFrames = 1152;

    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool OpenFile(const char* path);                    // through the platform's file lookup
    bool OpenMemory(const uint8_t* data, size_t size);  // the bytes stay the caller's
    void Close();

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // The exact decoded length in frames, and in 100 ns units.
    int64_t LengthFrames() const { return lengthFrames_; }
    int64_t Duration() const;
    // Where the output stands, in 100 ns units; exactly the duration once the end was heard.
    int64_t Position() const;
    bool Ended() const { return ended_; }

    bool Seek(int64_t time100ns);
    // Adds frames of interleaved stereo at outputRate, times gain, into out. Returns the
    // frames that had sound (fewer at the end of the stream).
    int MixInto(float* out, int frames, int outputRate, float gain);

private:
    bool Start();
    bool NextFrame(float* left, float* right);  // false at the end of the stream

    mpg123_handle_struct* handle_ = nullptr;
    FILE* file_ = nullptr;
    const uint8_t* memory_ = nullptr;
    size_t memorySize_ = 0;
    size_t memoryPos_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    int64_t lengthFrames_ = 0;

    int16_t block_[kBlockFrames * 2 * 2] = {};
    int blockFrames_ = 0;
    int blockPos_ = 0;
    bool streamDone_ = false;

    // Linear interpolation between the frame at prevIndex_ and the one after it.
    float prev_[2] = {0, 0};
    float next_[2] = {0, 0};
    bool nextValid_ = false;
    int64_t prevIndex_ = 0;
    double phase_ = 0.0;
    bool primed_ = false;
    bool ended_ = false;

    friend struct Mp3Io;
};

}  // namespace dshow

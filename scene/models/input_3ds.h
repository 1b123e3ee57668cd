#pragma once
// The byte cursor of the 3DS reader over a file held in memory. The byte count is the cursor
// itself; skips and seeks may not pass the limit (the main chunk's length, never more than the
// file), reads may not pass the end of the file. The first problem is logged as an error and
// ends the read: afterwards every read gives zero and every skip or seek fails quietly.
#include <cstdint>

class Input3ds {
public:
    void Begin(const uint8_t* bytes, uint32_t byteSize);
    // The limit becomes the declared length, or the file's size when that is smaller.
    void SetLimit(uint32_t declared);

    bool Failed() const { return failed; }
    // Logs the error (the first only) and ends the read.
    void Fail(const char* message);

    // Fills out with n bytes; zero-filled and false when the file ends first.
    bool Read(void* out, uint32_t n);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    float F32();

    bool Skip(uint32_t n);
    bool SeekTo(uint32_t position);
    uint32_t Position() const { return byteCount; }
    uint32_t Limit() const { return limit; }
    uint32_t Size() const { return size; }

private:
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t byteCount = 0;
    uint32_t limit = 0;
    bool failed = false;
};

#pragma once
// WaveFile: reads a RIFF WAVE file through the multimedia file calls: its format record and
// the bytes of its "data" chunk. Every sample embeds one.
#include <cstdint>

#include "platform/mmio/mmio.h"
#include "platform/types/wave_format.h"

class WaveFile {
public:
    WaveFile();
    ~WaveFile();

    // True once the file is open, even when it is no RIFF WAVE file (it then has no format).
    // A reader that is already open stays as it is and reports true.
    bool Open(const char* path);
    // The same over bytes in memory, copied into the reader.
    bool OpenMemory(const uint8_t* data, uint32_t size);
    // Copies up to n bytes of sound data; 0 when the file cannot deliver all of them.
    uint32_t Read(uint8_t* dst, uint32_t n);
    uint32_t GetSize() const { return size; }
    // Back to the start of the sound data.
    bool Rewind();
    // Closes the file; the format is kept.
    bool Close();
    bool ReadHeader();

    bool IsOpen() const { return open != 0; }
    // The format record (18 bytes plus its extra bytes), or null.
    WAVEFORMATEX* Format() const { return format; }

    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Fields, in order.
    WAVEFORMATEX* format;
    HMMIO file;
    MMCKINFO dataChunk;
    MMCKINFO riffChunk;
    uint32_t size;
    uint8_t memoryMode;
    uint32_t memorySize;
    uint32_t memoryPosition;
    uint8_t* memoryBuffer;
    uint8_t open;

private:
    void FreeFormat();
    bool FindData();
};

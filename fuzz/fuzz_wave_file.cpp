// Reads arbitrary bytes as a WAV file: the header, the chunk search and the sound data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) {
        return 0;
    }
    WaveFile wave;
    if (!wave.OpenMemory(data, static_cast<uint32_t>(size))) {
        return 0;
    }
    std::vector<uint8_t> out(wave.GetSize() + 1);
    wave.Read(out.data(), wave.GetSize());
    wave.Rewind();
    wave.Read(out.data(), 7);
    wave.Close();
    return 0;
}

// Decodes arbitrary bytes as an MP3 stream to its end, resampled into the mix.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dshow/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dshow::Mp3Decoder decoder;
    if (!decoder.OpenMemory(data, size)) {
        return 0;
    }
    std::vector<float> out(2 * 2048);
    for (int chunk = 0; chunk < 4096 && !decoder.Ended(); ++chunk) {
        decoder.MixInto(out.data(), 2048, 44100, 1.0f);
    }
    decoder.Seek(decoder.Duration() / 2);
    decoder.MixInto(out.data(), 2048, 44100, 0.5f);
    return 0;
}

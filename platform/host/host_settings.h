#pragma once
// The environment settings of the hosts, parsed once when a host starts. A malformed
// value is a clear message and the run does not start.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Which frames are captured: numbers and ranges with a step, "1,60,100-400/50".
class FrameList {
public:
    static constexpr int kMaxRanges = 64;

    // An empty text selects every frame.
    bool Parse(const char* text, char* error, size_t errorSize);
    bool Contains(int64_t frame) const;

private:
    struct Range {
        int64_t first;
        int64_t last;
        int64_t step;
    };
    Range ranges_[kMaxRanges] = {};
    int count_ = 0;
    bool all_ = true;
};

// A whole decimal number in [minimum, maximum], nothing else on the text.
bool ParseWholeNumber(const char* text, int64_t minimum, int64_t maximum, int64_t* out);

struct HeadlessSettings {
    std::string inputFile;    // QUORVEX_INPUT
    int64_t maxFrames = -1;   // QUORVEX_MAX_FRAMES; -1 runs until closed
    std::string captureDir;   // QUORVEX_CAPTURE
    FrameList captureFrames;  // QUORVEX_CAPTURE_FRAMES
    std::string audioOut;     // QUORVEX_AUDIO_OUT
};

// Reads the headless settings; false with a message naming the setting when one is bad.
bool ReadHeadlessSettings(HeadlessSettings* settings, char* error, size_t errorSize);

// Prints "quorvex: <message>" on standard error and ends the process; for settings
// the run cannot start without.
[[noreturn]] void FailStart(const char* message);

}  // namespace host

// Arbitrary bytes as the headless host's input script (read from its file, as QUORVEX_INPUT
// names it) and, line by line, as the values of the QUORVEX_* settings, checked the way the
// program checks them at its start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "fuzz/fuzz_temp_tree.h"
#include "platform/host/headless_host.h"
#include "platform/host/host_settings.h"

namespace {

const char* const kSettings[] = {"QUORVEX_MAX_FRAMES", "QUORVEX_CAPTURE_FRAMES", "QUORVEX_CAPTURE",
                                 "QUORVEX_AUDIO_OUT"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    fuzz::WriteTreeFile("input.txt", data, size);
    // The script's first comment lines ("#VALUE") are the settings' values, in order; a
    // setting without one is left unset.
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    size_t setting = 0;
    for (const char* name : kSettings) {
        unsetenv(name);
    }
    while (start < text.size() && setting < std::size(kSettings)) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text[start] == '#') {
            const std::string value = text.substr(start + 1, end - start - 1);
            if (value.find('\0') == std::string::npos) {
                setenv(kSettings[setting], value.c_str(), 1);
            }
            ++setting;
        }
        start = end + 1;
    }
    setenv("QUORVEX_INPUT", (fuzz::TreeRoot() / "input.txt").c_str(), 1);
    char error[512] = "";
    host::HeadlessSettings settings;
    if (host::ReadHeadlessSettings(&settings, error, sizeof error)) {
        host::HeadlessHost headless(settings);
        if (headless.Check(error, sizeof error)) {
            host::Event event;
            // A few frames of the script: its events handed out and applied.
            for (int frame = 0; frame < 64; ++frame) {
                for (int polled = 0; polled < 64 && headless.PollEvent(&event); ++polled) {
                }
                headless.BeginFrame();
            }
        }
    }
    int64_t number = 0;
    host::ParseWholeNumber(text.c_str(), -1000, 1000, &number);
    return 0;
}

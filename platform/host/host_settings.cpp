/*
 * Parses the headless host's environment settings. ParseWholeNumber checks one bounded decimal.
 * FrameList turns a capture frame list into up to 64 stepped ranges and answers, frame by frame,
 * whether a frame is selected. ReadHeadlessSettings fills a HeadlessSettings from the environment
 * and stops at the first bad value, and FailStart prints a start-up error and exits.
 */
#include "platform/host/host_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

bool ParseWholeNumber(const char* text, int64_t minimum, int64_t maximum, int64_t* out)
{
    if (text == nullptr) {
        return false;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (*text == '\0') {
        return false;
    }
    // strtoll reports overflow only through errno (ERANGE), so errno is cleared first; end == text
    // catches text with no digits, such as "-" or "x".
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text) {
        return false;
    }
    // Trailing blanks are allowed, but "12x" is rejected because end stops at the x.
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return false;
    }
    if (value < minimum || value > maximum) {
        return false;
    }
    *out = value;
    return true;
}

namespace {

// Reads an unsigned decimal from *cursor, at least one digit, at most 12.
bool ReadFrame(const char** cursor, int64_t* out)
{
    const char* p = *cursor;
    int64_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // Twelve digits keep value at most 999999999999, so the multiply below cannot overflow
        // int64_t.
        if (++digits > 12) {
            return false;
        }
        value = value * 10 + (*p - '0');
        ++p;
    }
    if (digits == 0) {
        return false;
    }
    *cursor = p;
    *out = value;
    return true;
}

}  // namespace

bool FrameList::Parse(const char* text, char* error, size_t errorSize)
{
    // The list is reset first, so a reused list never keeps ranges from an earlier parse; a
    // missing or empty text leaves all_ set, which selects every frame.
    count_ = 0;
    all_ = true;
    if (text == nullptr || *text == '\0') {
        return true;
    }
    all_ = false;
    const char* p = text;
    while (true) {
        while (*p == ' ') {
            ++p;
        }
        Range range{0, 0, 1};
        if (!ReadFrame(&p, &range.first)) {
            std::snprintf(error, errorSize, "QUORVEX_CAPTURE_FRAMES: expected a frame number at \"%s\"", p);
            return false;
        }
        range.last = range.first;
        // A range such as "100-400" needs last >= first, and a step may follow only a range, so
        // "5/2" fails at the '/' as an unexpected character.
        if (*p == '-') {
            ++p;
            if (!ReadFrame(&p, &range.last) || range.last < range.first) {
                std::snprintf(error, errorSize, "QUORVEX_CAPTURE_FRAMES: bad range in \"%s\"", text);
                return false;
            }
            if (*p == '/') {
                ++p;
                if (!ReadFrame(&p, &range.step) || range.step < 1) {
                    std::snprintf(error, errorSize, "QUORVEX_CAPTURE_FRAMES: bad step in \"%s\"", text);
                    return false;
                }
            }
        }
        // This is checked before storing, so the 65th entry fails rather than writing past
        // ranges_.
        if (count_ == kMaxRanges) {
            std::snprintf(error, errorSize, "QUORVEX_CAPTURE_FRAMES: more than %d entries", kMaxRanges);
            return false;
        }
        ranges_[count_++] = range;
        while (*p == ' ') {
            ++p;
        }
        if (*p == '\0') {
            return true;
        }
        if (*p != ',') {
            std::snprintf(error, errorSize, "QUORVEX_CAPTURE_FRAMES: unexpected '%c' in \"%s\"", *p, text);
            return false;
        }
        ++p;
    }
}

bool FrameList::Contains(int64_t frame) const
{
    if (all_) {
        return true;
    }
    for (int i = 0; i < count_; ++i) {
        const Range& r = ranges_[i];
        // With "100-400/50", frame 250 matches because (250 - 100) % 50 is 0, while 260 leaves 10
        // and 450 is past last.
        if (frame >= r.first && frame <= r.last && (frame - r.first) % r.step == 0) {
            return true;
        }
    }
    return false;
}

bool ReadHeadlessSettings(HeadlessSettings* settings, char* error, size_t errorSize)
{
    if (const char* input = std::getenv("QUORVEX_INPUT")) {
        settings->inputFile = input;
    }
    if (const char* frames = std::getenv("QUORVEX_MAX_FRAMES")) {
        // Zero is accepted, and the minimum of 0 means the -1 default cannot be written in the
        // setting.
        if (!ParseWholeNumber(frames, 0, INT64_C(1000000000000), &settings->maxFrames)) {
            std::snprintf(error, errorSize, "QUORVEX_MAX_FRAMES: \"%s\" is not a frame count", frames);
            return false;
        }
    }
    if (const char* dir = std::getenv("QUORVEX_CAPTURE")) {
        settings->captureDir = dir;
    }
    // Parse is called even when the variable is unset: it takes null as every frame and still
    // resets the list.
    if (!settings->captureFrames.Parse(std::getenv("QUORVEX_CAPTURE_FRAMES"), error, errorSize)) {
        return false;
    }
    if (const char* audio = std::getenv("QUORVEX_AUDIO_OUT")) {
        settings->audioOut = audio;
    }
    return true;
}

void FailStart(const char* message)
{
    // Messages quote settings and script lines; their control bytes are shown, not sent.
    std::fputs("quorvex: ", stderr);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(message); *p != '\0'; ++p) {
        // Bytes below 0x20 and DEL print as \xNN escapes; bytes 0x80 and up pass through
        // unchanged.
        if (*p < 0x20 || *p == 0x7F) {
            std::fprintf(stderr, "\\x%02X", *p);
        } else {
            std::fputc(*p, stderr);
        }
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The process ends here with status 2, so the caller never gets control back.
    std::exit(2);
}

}  // namespace host

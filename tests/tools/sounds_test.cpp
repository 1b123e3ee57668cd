// The generated samples and music: formats the sound system reads, lengths, and real content.
#include <gtest/gtest.h>

#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "data_set_files.h"
#include "tools/music.h"
#include "tools/sound_effects.h"
#include "tools/wav_file.h"

namespace data_test {
namespace {

// Reads four bytes as a little-endian value, the order of RIFF header fields: the bytes 44 AC 00
// 00 give 44100.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The two-byte form of Le32; callers cast the result to int16_t to get a signed sample, so 00 80
// becomes -32768 and FF 7F becomes 32767.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The 64-bit FNV-1a hash: each byte is xored in and the result multiplied by the prime, so
// identical files always give identical fingerprints.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

// Each file must have exactly the 44-byte canonical header: the fmt chunk of 16 bytes directly
// followed by the data chunk at offset 36, so a file with any extra chunk fails.
TEST(Samples, EveryScriptedSampleIsShortDistinctPcm)
{
    const char* names[] = {"MenuAccept.wav", "MenuBack.wav",  "Boop.wav",  "Spawn.wav",
                           "Pickup.wav",     "BadPickup.wav", "Badhit.wav"};
    std::set<uint64_t> seen;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> wav = ReadBytes(DataSet() / "Data/Sound" / name);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
        // The RIFF size counts everything after its own eight bytes of tag and size.
        EXPECT_EQ(Le32(&wav[4]), wav.size() - 8);
        EXPECT_EQ(Le32(&wav[16]), 16u);
        EXPECT_EQ(Le16(&wav[20]), 1);  // PCM
        EXPECT_EQ(Le16(&wav[22]), 1);
        EXPECT_EQ(Le32(&wav[24]), 44100u);
        // Block align 2 is the 16-bit mono frame of one channel.
        EXPECT_EQ(Le16(&wav[32]), 2);
        EXPECT_EQ(Le16(&wav[34]), 16);
        ASSERT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
        const uint32_t bytes = Le32(&wav[40]);
        // Asserted rather than expected, because the sample loop below reads from offset 44 up to
        // count and trusts that the data fills the rest of the file.
        ASSERT_EQ(bytes, wav.size() - 44);
        // Mono 16-bit, so two bytes per sample: 22050 data bytes give 11025 samples, a quarter
        // second, inside the bounds of 2205 and 44100.
        const size_t count = bytes / 2;
        EXPECT_GT(count, 44100u / 20);  // longer than a twentieth of a second
        EXPECT_LT(count, 44100u);       // and under a second
        int peak = 0;
        for (size_t i = 0; i < count; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(Le16(&wav[44 + i * 2])))));
        }
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
        // Ends in silence, so no play ends on a click.
        EXPECT_EQ((int16_t)Le16(&wav[wav.size() - 2]), 0);
        // insert returns false in second when the fingerprint is already in the set, that is, when
        // two names hold the same bytes.
        EXPECT_TRUE(seen.insert(Fingerprint(wav)).second) << "the same as another sample";
    }
}

// frames counts per channel; rms is taken over every interleaved sample, with full scale at 1.0.
struct DecodedTrack {
    long rate = 0;
    int channels = 0;
    size_t frames = 0;
    double rms = 0.0;
};

// Returns false when the handle, open, format or any read fails, or when the output is not signed
// 16-bit; frames and rms stay 0 unless decoding succeeded with at least one sample.
bool DecodeMp3(const fs::path& path, DecodedTrack* track)
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr) {
        return false;
    }
    bool ok = mpg123_open(handle, path.c_str()) == MPG123_OK;
    int encoding = 0;
    ok = ok && mpg123_getformat(handle, &track->rate, &track->channels, &encoding) == MPG123_OK;
    ok = ok && encoding == MPG123_ENC_SIGNED_16;
    unsigned char buffer[16384];
    double sum = 0.0;
    size_t samples = 0;
    while (ok) {
        size_t done = 0;
        const int result = mpg123_read(handle, buffer, sizeof buffer, &done);
        // The i + 1 < done bound skips a trailing odd byte rather than reading past the data.
        for (size_t i = 0; i + 1 < done; i += 2) {
            const double v = static_cast<int16_t>(Le16(buffer + i)) / 32768.0;
            sum += v * v;
        }
        // Bytes returned together with MPG123_DONE are still counted, because this summing runs
        // before the done check.
        samples += done / 2;
        if (result == MPG123_DONE) {
            break;
        }
        ok = result == MPG123_OK;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    if (ok && track->channels > 0 && samples > 0) {
        // Stereo samples are interleaved: 2646000 samples over 2 channels give 1323000 frames, 30
        // seconds at 44100.
        track->frames = samples / static_cast<size_t>(track->channels);
        track->rms = std::sqrt(sum / static_cast<double>(samples));
    }
    return ok;
}

// mpg123_init must succeed before DecodeMp3 creates handles. An rms of 0.05 is about -26 dB below
// full scale.
TEST(Music, EveryTrackDecodesAtItsLength)
{
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    struct Case {
        const char* file;
        double minSeconds;
    };
    // Loops of half a minute or more; the start-up sting lasts as long as its screen.
    const Case cases[] = {{"Track0.mp3", 30.0}, {"Menu.mp3", 30.0}, {"Intro.mp3", 40.0}, {"StartUp.mp3", 8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedTrack track;
        ASSERT_TRUE(DecodeMp3(DataSet() / "Data/Music" / c.file, &track));
        EXPECT_EQ(track.rate, 44100);
        EXPECT_EQ(track.channels, 2);
        const double seconds = static_cast<double>(track.frames) / 44100.0;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LT(seconds, 90.0);
        EXPECT_GT(track.rms, 0.05) << "close to silence";
    }
}

TEST(Music, LoopsRunOnIntoTheirStartAndStingsFade)
{
    // A looping track is the steady state of its loop: its last frame leads into its first
    // as smoothly as any two neighbouring frames inside it.
    const TrackSpec* spec = FindTrackSpec("Menu");
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(spec->loops);
    const size_t frames = TrackFrames(*spec);
    // Two floats per frame; only the even indices, the first channel of each frame, are compared.
    std::vector<float> loop(frames * 2);
    ASSERT_TRUE(RenderTrack(*spec, loop.data(), frames));
    float largestStep = 0.0f;
    for (size_t i = 1; i < frames; ++i) {
        largestStep = std::max(largestStep, std::fabs(loop[i * 2] - loop[(i - 1) * 2]));
    }
    // The wrap from the last frame to frame 0 may step no further than the largest step between
    // neighbours inside the loop.
    EXPECT_LE(std::fabs(loop[0] - loop[(frames - 1) * 2]), largestStep);

    // A track that is not a loop fades in from silence and out to it, the same at every build.
    const TrackSpec* sting = FindTrackSpec("StartUp");
    ASSERT_NE(sting, nullptr);
    const size_t stingFrames = TrackFrames(*sting);
    std::vector<float> once(stingFrames * 2), again(stingFrames * 2);
    ASSERT_TRUE(RenderTrack(*sting, once.data(), stingFrames));
    ASSERT_TRUE(RenderTrack(*sting, again.data(), stingFrames));
    EXPECT_EQ(once, again);
    EXPECT_EQ(once[0], 0.0f);
    EXPECT_LT(std::fabs(once[(stingFrames - 1) * 2]), 0.01f);
}

}  // namespace
}  // namespace data_test

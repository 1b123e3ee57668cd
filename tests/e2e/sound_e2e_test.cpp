// The real program with sound: "StartUp.dat" starts the sound, defines samples and plays an
// MP3 made at test time; the headless host records exactly the frames that ran.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/e2e_support.h"
#include "tests/support/mp3_fixture.h"

namespace e2e {
namespace {

// Holds the format fields and the interleaved 16-bit samples of a WAV recording. All fields stay
// zero and the vector stays empty when the file cannot be read, so the format checks below fail on
// their values rather than crashing.
struct Recording {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

// Reads the fixed 44-byte WAV header layout: channel count at byte 22, sample rate at 24, bits per
// sample at 34, and sample data from byte 44 on. The header chunk sizes are never consulted. A
// file shorter than 44 bytes or not starting with "RIFF" gives an empty Recording.
Recording ReadRecording(const fs::path& path)
{
    Recording out;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        return out;
    }
    // The WAV fields are little-endian, so copying them straight into the integers gives their
    // values only on a little-endian host.
    std::memcpy(&out.channels, &bytes[22], 2);
    std::memcpy(&out.rate, &bytes[24], 4);
    std::memcpy(&out.bits, &bytes[34], 2);
    // Every byte after the header counts as sample data, and an odd last byte is dropped. For
    // example, 176,444 bytes give (176,444 - 44) / 2 = 88,200 samples, or 44,100 stereo sample
    // frames.
    out.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(out.samples.data(), bytes.data() + 44, out.samples.size() * 2);
    return out;
}

TEST(SoundE2e, MusicIsRecordedAtItsFrequencyForEveryFrame)
{
    // The MP3 fixture is made with lame at test time, so without the encoder the test stops here
    // rather than failing later on a missing file.
    ASSERT_TRUE(mp3_fixture::EncoderPresent()) << "the lame encoder is needed for the MP3 fixture";
    Sandbox box;
    // Two seconds of 440 Hz is 88,200 sample frames at 44,100 Hz, more than the 60 × 735 = 44,100
    // the run plays, so the track never ends inside the run.
    ASSERT_TRUE(mp3_fixture::MakeToneMp3(box.Dir("Data/Music") / "Tone.mp3", 440.0, 2.0));
    // The sound directory exists but stays empty, so the sample named below is never found.
    box.Dir("Data/Sound");
    // SetFormat 2 44 16 is what the header checks below expect: 2 channels, 44,100 Hz and 16 bits.
    // The sample names a file that is not there, which must not stop the start-up.
    box.WriteStartUp(StartUpScript("        Windowed 1") + "Sound {\n"
                                                           "    SetFormat 2 44 16\n"
                                                           "    Sample {\n"
                                                           "        Name \"missing.wav\"\n"
                                                           "        PlayType Multi\n"
                                                           "    }\n"
                                                           "    Music {\n"
                                                           "        Add \"Tone.mp3\"\n"
                                                           "        Volume 1\n"
                                                           "        Play\n"
                                                           "    }\n"
                                                           "}\n");
    const fs::path out = box.Root() / "out.wav";
    RunOptions options{.maxFrames = 60};
    // QUORVEX_AUDIO_OUT names the WAV file the headless host writes the mixed output to.
    options.env = {{"QUORVEX_AUDIO_OUT", out.string()}};
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, "Done - Success"), 1) << run.log;
    EXPECT_EQ(CountLines(run.log, "Added Playlist Entry   - Tone.mp3"), 1) << run.log;
    EXPECT_EQ(CountLines(run.log, "Loaded Sample   -"), 1) << run.log;  // a missing file has no name

    const Recording recording = ReadRecording(out);
    EXPECT_EQ(recording.channels, 2);
    EXPECT_EQ(recording.rate, 44100u);
    EXPECT_EQ(recording.bits, 16);
    // Frames 1 to 60 and the one that takes the close message, 735 sample frames each.
    const size_t frames = recording.samples.size() / 2;
    // 735 is 44,100 / 60, the sample frames of one 60 Hz frame. Stereo samples pair up, so frames
    // is half the sample count. The bounds run from 60 × 735 = 44,100 to 61 × 735 = 44,835.
    EXPECT_EQ(frames % 735, 0u);
    EXPECT_GE(frames, 60u * 735);
    EXPECT_LE(frames, 61u * 735);
    std::vector<float> left;
    // The left channel is the even samples. Frames 10 to 50 keep the measurement away from the
    // start and end of the run, and dividing by 32768 scales each sample into [-1, 1).
    for (size_t i = 10 * 735; i < 50 * 735 && i < frames; ++i) {
        left.push_back(recording.samples[2 * i] / 32768.0f);
    }
    EXPECT_NEAR(mp3_fixture::ZeroCrossingFrequency(left, 44100), 440.0, 5.0);
    int peak = 0;
    for (int16_t s : recording.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // At Volume 1 the tone must reach more than 12,000 of the 32,767 full scale, so a nearly
    // silent mix fails even though its frequency would still count right.
    EXPECT_GT(peak, 12000);
}

// No QUORVEX_AUDIO_OUT is set and no Data/Music directory exists: a missing track is logged as a
// warning and the start still ends in success.
TEST(SoundE2e, RunsSilentlyWithoutARecording)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1") +
                     "Sound {\n    Music {\n        Add \"None.mp3\"\n        Play\n    }\n}\n");
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 30});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, "WARNING : Music file not found : None.mp3"), 1) << run.log;
    EXPECT_EQ(CountLines(run.log, "Done - Success"), 1);
}

TEST(SoundE2e, AnUndecodableTrackIsPassedOverAndTheGoodOneRepeats)
{
    ASSERT_TRUE(mp3_fixture::EncoderPresent()) << "the lame encoder is needed for the MP3 fixture";
    Sandbox box;
    ASSERT_TRUE(mp3_fixture::MakeToneMp3(box.Dir("Data/Music") / "Good.mp3", 440.0, 0.5));
    // 5,000 pseudo-random bytes from a linear congruential generator with a fixed seed, so Bad.mp3
    // holds the same bytes on every run. The top byte of the state is taken because the low bits
    // of such a generator repeat quickly.
    std::string noise(5000, '\0');
    uint32_t state = 12345u;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    box.Write("Data/Music/Bad.mp3", noise);
    box.Dir("Data/Sound");
    box.WriteStartUp(StartUpScript("        Windowed 1") + "Sound {\n"
                                                           "    SetFormat 2 44 16\n"
                                                           "    Music {\n"
                                                           "        Add \"Good.mp3\"\n"
                                                           "        Add \"Bad.mp3\"\n"
                                                           "        Play\n"
                                                           "    }\n"
                                                           "}\n");
    const fs::path out = box.Root() / "out.wav";
    RunOptions options{.maxFrames = 120};
    options.env = {{"QUORVEX_AUDIO_OUT", out.string()}};
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Good plays about 30 frames, then Bad's turn is warned about and Good comes again.
    EXPECT_GE(CountLines(run.log, "WARNING : Music file cannot be played : Bad.mp3"), 3) << run.log;

    const Recording recording = ReadRecording(out);
    const size_t frames = recording.samples.size() / 2;
    // This is an assert because the loop below indexes up to sample frame 120 × 735 without
    // checking the size.
    ASSERT_GE(frames, 120u * 735);
    // Every stretch of 20 frames after the first pass still sounds.
    for (size_t first = 40; first + 20 <= 120; first += 20) {
        int peak = 0;
        for (size_t i = first * 735; i < (first + 20) * 735; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(recording.samples[2 * i])));
        }
        EXPECT_GT(peak, 12000) << "frames " << first << " to " << first + 20;
    }
}

}  // namespace
}  // namespace e2e

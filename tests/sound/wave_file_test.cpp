// The WAV reader on crafted files: formats, chunk layouts, and damaged files that must give
// clear results instead of reading outside what the file holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/wave_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wav_builder.h"

namespace sound_test {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::vector<uint8_t> ReadAll(WaveFile* wave, uint32_t ask)
{
    std::vector<uint8_t> out(ask + 16, 0xEE);
    const uint32_t got = wave->Read(out.data(), ask);
    out.resize(got);
    return out;
}

TEST(WaveFile, ReadsPcmFormatsAndTheirData)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    const Case cases[] = {{1, 22050, 16}, {2, 44100, 16}, {1, 11025, 8}, {2, 8000, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << "bit");
        const std::vector<uint8_t> samples = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        const std::vector<uint8_t> file = PcmWav(c.channels, c.rate, c.bits, samples);
        WaveFile wave;
        ASSERT_TRUE(wave.OpenMemory(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_NE(wave.Format(), nullptr);
        EXPECT_EQ(wave.Format()->wFormatTag, 1);
        EXPECT_EQ(wave.Format()->nChannels, c.channels);
        EXPECT_EQ(wave.Format()->nSamplesPerSec, c.rate);
        EXPECT_EQ(wave.Format()->wBitsPerSample, c.bits);
        EXPECT_EQ(wave.Format()->nBlockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(wave.Format()->cbSize, 0);
        EXPECT_EQ(wave.GetSize(), samples.size());
        // More asked than there is gives exactly the data, then nothing until a rewind.
        EXPECT_EQ(ReadAll(&wave, 100), samples);
        EXPECT_TRUE(ReadAll(&wave, 100).empty());
        EXPECT_TRUE(wave.Rewind());
        EXPECT_EQ(ReadAll(&wave, 5), Bytes({1, 2, 3, 4, 5}));
        EXPECT_EQ(ReadAll(&wave, 100), Bytes({6, 7, 8, 9, 10, 11, 12}));
    }
}

TEST(WaveFile, SkipsOtherChunksOfAnySize)
{
    const std::vector<uint8_t> samples = Bytes({9, 8, 7, 6});
    const std::vector<uint8_t> layouts[] = {
        // A list chunk of odd size (padded) between the format and the data.
        WavBuilder().Format(1, 1, 22050, 16).Chunk("LIST", Bytes({'I', 'N', 'F', 'O', 'x'})).Data(samples).Build(),
        // Unknown chunks before the format and after the data.
        WavBuilder()
            .Chunk("junk", Bytes({0, 0, 0}))
            .Format(1, 1, 22050, 16)
            .Chunk("fact", Bytes({1, 0, 0, 0}))
            .Data(samples)
            .Chunk("cue ", Bytes({1, 2}))
            .Build(),
        // A PCM format chunk longer than 16 bytes.
        WavBuilder()
            .Chunk("fmt ", Bytes({1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0}))
            .Data(samples)
            .Build(),
    };
    for (const std::vector<uint8_t>& file : layouts) {
        WaveFile wave;
        ASSERT_TRUE(wave.OpenMemory(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_NE(wave.Format(), nullptr);
        EXPECT_EQ(wave.Format()->nSamplesPerSec, 22050u);
        EXPECT_EQ(wave.GetSize(), 4u);
        EXPECT_EQ(ReadAll(&wave, 4), samples);
    }
}

TEST(WaveFile, DamagedFilesGiveNoFormatOrNoData)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool hasFormat;
        uint32_t size;
    };
    const std::vector<uint8_t> samples = Bytes({1, 2, 3, 4, 5, 6});
    std::vector<uint8_t> notRiff = PcmWav(1, 22050, 16, samples);
    std::memcpy(notRiff.data(), "RIFX", 4);
    const Case cases[] = {
        {"first chunk not RIFF", notRiff, false, 0},
        {"form not WAVE", WavBuilder().Format(1, 1, 22050, 16).Data(samples).Build("AVI "), false, 0},
        {"no format chunk", WavBuilder().Data(samples).Build(), false, 6},
        {"format chunk too short", WavBuilder().Chunk("fmt ", Bytes({1, 0, 1, 0, 0x22, 0x56})).Data(samples).Build(),
         false, 6},
        {"no data chunk", WavBuilder().Format(1, 1, 22050, 16).Chunk("LIST", Bytes({1, 2, 3, 4})).Build(), true, 0},
        // The data chunk lies beyond the extent the RIFF header claims.
        {"data outside the RIFF chunk", WavBuilder().Format(1, 1, 22050, 16).Data(samples).Build("WAVE", 28), true, 0},
        {"empty file", {}, false, 0},
        {"header only", Bytes({'R', 'I', 'F', 'F'}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveFile wave;
        // The file opens; what it holds decides whether a buffer can be made from it.
        ASSERT_TRUE(wave.OpenMemory(c.file.data(), static_cast<uint32_t>(c.file.size())));
        EXPECT_EQ(wave.Format() != nullptr, c.hasFormat);
        EXPECT_EQ(wave.GetSize(), c.size);
        EXPECT_EQ(ReadAll(&wave, 64).size(), c.size);
    }
}

TEST(WaveFile, TruncatedDataKeepsWhatTheFileHolds)
{
    // The data chunk claims 4000 bytes; 6 follow.
    const std::vector<uint8_t> file =
        WavBuilder().Format(1, 1, 22050, 16).Chunk("data", Bytes({1, 2, 3, 4, 5, 6}), 4000).Build();
    WaveFile wave;
    ASSERT_TRUE(wave.OpenMemory(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(wave.GetSize(), 6u);
    EXPECT_EQ(ReadAll(&wave, 4000), Bytes({1, 2, 3, 4, 5, 6}));
}

TEST(WaveFile, NonPcmExtraBytesAreBoundedByTheirChunk)
{
    // A 16-byte float format: no room for an extra size, so none is read (the next chunk's
    // header is not taken for one).
    const std::vector<uint8_t> bare = WavBuilder().Format(3, 1, 22050, 32).Data(Bytes({0, 0, 0, 0})).Build();
    WaveFile wave;
    ASSERT_TRUE(wave.OpenMemory(bare.data(), static_cast<uint32_t>(bare.size())));
    ASSERT_NE(wave.Format(), nullptr);
    EXPECT_EQ(wave.Format()->wFormatTag, 3);
    EXPECT_EQ(wave.Format()->cbSize, 0);
    EXPECT_EQ(wave.GetSize(), 4u);

    // An extra size of 2 with 2 extra bytes is kept whole.
    std::vector<uint8_t> fmt = Bytes({2, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 4, 0, 2, 0, 0xAB, 0xCD});
    const std::vector<uint8_t> extra = WavBuilder().Chunk("fmt ", fmt).Data(Bytes({1, 2})).Build();
    WaveFile withExtra;
    ASSERT_TRUE(withExtra.OpenMemory(extra.data(), static_cast<uint32_t>(extra.size())));
    ASSERT_NE(withExtra.Format(), nullptr);
    ASSERT_EQ(withExtra.Format()->cbSize, 2);
    const uint8_t* after = reinterpret_cast<const uint8_t*>(withExtra.Format()) + sizeof(WAVEFORMATEX);
    EXPECT_EQ(after[0], 0xAB);
    EXPECT_EQ(after[1], 0xCD);

    // An extra size beyond the chunk is cut to the chunk.
    fmt[16] = 0xFF;
    fmt[17] = 0x7F;
    const std::vector<uint8_t> claimed = WavBuilder().Chunk("fmt ", fmt).Data(Bytes({1, 2})).Build();
    WaveFile bounded;
    ASSERT_TRUE(bounded.OpenMemory(claimed.data(), static_cast<uint32_t>(claimed.size())));
    ASSERT_NE(bounded.Format(), nullptr);
    EXPECT_EQ(bounded.Format()->cbSize, 2);
    EXPECT_EQ(bounded.GetSize(), 2u);
}

TEST(WaveFile, EveryPrefixOfAFileIsReadSafely)
{
    const std::vector<uint8_t> full = WavBuilder()
                                          .Format(1, 2, 22050, 16)
                                          .Chunk("LIST", Bytes({'I', 'N', 'F', 'O', 1}))
                                          .Data(Tone16(22050, 440, 16, 1000))
                                          .Build();
    for (size_t length = 0; length <= full.size(); ++length) {
        WaveFile wave;
        ASSERT_TRUE(wave.OpenMemory(full.data(), static_cast<uint32_t>(length)));
        EXPECT_LE(wave.GetSize(), length);
        uint8_t sink[256];
        EXPECT_LE(wave.Read(sink, sizeof sink), wave.GetSize());
    }
}

TEST(WaveFile, OpenCloseAndReopen)
{
    const ScratchDir dir("quorvex-wave-file");
    ASSERT_TRUE(dir.Made());
    const std::vector<uint8_t> samples = Bytes({1, 2, 3, 4});
    WriteBytes(dir.File("a.wav"), PcmWav(1, 22050, 16, samples));
    WriteBytes(dir.File("b.wav"), PcmWav(1, 11025, 8, Bytes({7, 7})));

    WaveFile wave;
    EXPECT_FALSE(wave.Open(nullptr));
    EXPECT_FALSE(wave.Open(dir.File("missing.wav").c_str()));
    EXPECT_FALSE(wave.IsOpen());
    EXPECT_FALSE(wave.Close());
    EXPECT_FALSE(wave.Rewind());
    ASSERT_TRUE(wave.Open(dir.File("a.wav").c_str()));
    // A second open while open changes nothing, even for another file.
    EXPECT_TRUE(wave.Open(dir.File("b.wav").c_str()));
    EXPECT_EQ(wave.Format()->nSamplesPerSec, 22050u);
    EXPECT_EQ(ReadAll(&wave, 4), samples);
    EXPECT_TRUE(wave.Close());
    EXPECT_EQ(wave.Read(nullptr, 4), 0u);
    ASSERT_NE(wave.Format(), nullptr);  // kept after the close
    ASSERT_TRUE(wave.Open(dir.File("b.wav").c_str()));
    EXPECT_EQ(wave.Format()->nSamplesPerSec, 11025u);
    EXPECT_EQ(wave.GetSize(), 2u);
}

}  // namespace
}  // namespace sound_test

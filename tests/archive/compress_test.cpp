/*
 * Checks the archive's chunked compression, both through whole saves and by calling the chunk
 * coders directly. CompressedData runs a compressing save and keeps only what follows the 20-byte
 * header. That is a 4-byte chunk count, then for each chunk a 2-byte length, a method byte, a
 * spare byte and the coded bytes, so byte 6 is the first chunk's method. Noise gives reproducible
 * incompressible bytes, and the tests compare exact sizes, chunk bytes and the logged ratio.
 */
#include <cstring>

#include "archive/gfs.h"
#include "archive/lz_codec.h"
#include "tests/support/archive_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes CompressedData(const Bytes& plain)
{
    Bytes data;
    if (GFS::Prepare(GFS::kModeSave, false, true, false) != 1) {
        return data;
    }
    GFS::Serialize(const_cast<uint8_t*>(plain.data()), static_cast<uint32_t>(plain.size()), 0.0f);
    if (GFS::Process() == 1) {
        const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
        // Bytes 20 up to FileSize are the data area after the header.
        data.assign(block + 20, block + GFS::FileSize());
    }
    GFS::Destroy(true);
    return data;
}

// Each byte is the top eight bits of a 32-bit linear congruential step, so a seed gives the same
// bytes on every run.
Bytes Noise(size_t size, uint32_t seed)
{
    Bytes data(size);
    for (uint8_t& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return data;
}

}  // namespace

using CompressTest = ArchiveTest;

TEST_F(CompressTest, FourThousandZerosGiveTheDocumentedStream)
{
    // 4000 = 3 × 1024 + 928, so four chunks; three 11-byte LZ chunks (4-byte head, 7 coded bytes)
    // put the fourth head at 4 + 33 = 37, and storing 928 bytes ends the data at 41 + 928 = 969.
    // The ratio (4000 − 969) / 4000 = 75.775 percent is logged as 75.8.
    const Bytes data = CompressedData(Bytes(4000, 0));
    ASSERT_EQ(data.size(), 969u);
    const Bytes lzChunk = {7, 0, 2, 0, 0x40, 0x80, 0x00, 0x00, 0x03, 0xF0, 0x00};
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{4, 0, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bytes(data.begin() + 4 + 11 * i, data.begin() + 15 + 11 * i), lzChunk) << i;
    }
    EXPECT_EQ(Bytes(data.begin() + 37, data.begin() + 41), (Bytes{0xA0, 0x03, 0, 0})) << "928 bytes stored";
    EXPECT_TRUE(Logged("Compression : 75.8 percent"));
}

TEST_F(CompressTest, SmallDataIsOneStoredChunk)
{
    // 51 noise bytes plus the 4-byte count and the 4-byte head make 59, so (51 − 59) / 51 = −15.69
    // percent, logged as −15.7.
    const Bytes plain = Noise(51, 3);
    const Bytes data = CompressedData(plain);
    ASSERT_EQ(data.size(), plain.size() + 8);
    EXPECT_EQ(Bytes(data.begin() + 8, data.end()), plain);
    EXPECT_TRUE(Logged("Compression : -15.7 percent"));
}

TEST_F(CompressTest, ChunkCoderChoices)
{
    uint8_t out[kLzOutputCapacity];
    // Alternating bytes: two literals, then copies of 18.
    Bytes alternating(1024);
    for (size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = i % 2 == 0 ? 0x41 : 0x42;
    }
    ASSERT_EQ(LzEncode(alternating.data(), out, 1024), 125);
    EXPECT_EQ(Bytes(out, out + 11), (Bytes{0x40, 0x3F, 0xFF, 0x41, 0x42, 0x00, 0x2F, 0x01, 0x2F, 0x01, 0x2F}));

    // Noise: LZ is longer than the chunk and run-length fails, so the chunk is stored.
    const Bytes noise = Noise(2048, 9);
    // LzEncode returns one byte more than its 1024 input, and RleEncode returning 0 means
    // run-length failed, so the save stores the chunk.
    EXPECT_EQ(LzEncode(noise.data(), out, 1024), 1025);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(RleEncode(noise.data(), 1024, out), 0);
    const Bytes data = CompressedData(noise);
    EXPECT_EQ(data[6], kChunkStored);

    // Run-length and LZ of equal length: run-length wins. 16 runs of 64 make 32 pair bytes.
    Bytes runs(1024);
    // i / 64 * 7 changes the value every 64 bytes: 0 for bytes 0–63, 7 for 64–127, up to 105 for
    // the last run.
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i] = static_cast<uint8_t>(i / 64 * 7);
    }
    const uint16_t rleLength = RleEncode(runs.data(), 1024, out);
    const uint16_t lzLength = LzEncode(runs.data(), out, 1024);
    // The extra byte makes a full first chunk of only runs, followed by a one-byte second chunk,
    // so coded[6] names the coder picked for the runs.
    Bytes twoChunks = runs;
    twoChunks.push_back(1);
    const Bytes coded = CompressedData(twoChunks);
    // The expected method follows from the two measured lengths, with run-length taken whenever it
    // is not longer.
    EXPECT_EQ(coded[6], rleLength <= lzLength ? kChunkRunLength : kChunkLz);
}

TEST_F(CompressTest, CodersRoundTrip)
{
    // Noise, a constant block, 17 bytes, an empty block and a repeated 20-byte text give the
    // coders literals, runs, matches and zero length.
    std::vector<Bytes> inputs = {Noise(1024, 1), Bytes(1024, 9), Bytes(17, 3), Bytes()};
    Bytes text(1024);
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<uint8_t>("the quick brown fox "[i % 20]);
    }
    inputs.push_back(text);
    for (const Bytes& input : inputs) {
        uint8_t coded[kLzOutputCapacity];
        uint8_t decoded[kGfsChunkSize];
        uint16_t decodedLength = 0;
        const uint16_t length = LzEncode(input.data(), coded, static_cast<uint16_t>(input.size()));
        ASSERT_TRUE(LzDecode(coded, length, decoded, kGfsChunkSize, &decodedLength));
        EXPECT_EQ(Bytes(decoded, decoded + decodedLength), input);

        Bytes delta = input;
        DeltaForward(delta.data(), static_cast<uint16_t>(delta.size()));
        DeltaBackward(delta.data(), static_cast<uint16_t>(delta.size()));
        EXPECT_EQ(delta, input);
    }
}

TEST_F(CompressTest, DeltaChunksAreRead)
{
    // A method-3 chunk as another build might write it: differences, then LZ.
    Bytes ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>(i * 3);
    }
    Bytes delta = ramp;
    DeltaForward(delta.data(), 100);
    uint8_t coded[kLzOutputCapacity];
    const uint16_t length = LzEncode(delta.data(), coded, 100);
    // Only the low byte of length is written, so this stream is right only while the LZ output
    // stays below 256 bytes.
    Bytes data = {1, 0, 0, 0, static_cast<uint8_t>(length), 0, kChunkDeltaLz, 0};
    data.insert(data.end(), coded, coded + length);
    // The header sum is taken over the plain ramp, not the coded stream, so it covers what the
    // load gets back after decoding and undoing the differences.
    uint32_t sum = 0;
    for (uint8_t byte : ramp) {
        sum += byte;
    }
    // Data size at 0, version 1.0 as a float at 4, the sum at 8 and the compressed flag at 13; the
    // scramble flag at 12 and the seed at 16–19 stay zero.
    Bytes image(20, 0);
    image[0] = static_cast<uint8_t>(data.size());
    const float version = 1.0f;
    std::memcpy(&image[4], &version, 4);
    std::memcpy(&image[8], &sum, 4);
    image[13] = 1;
    image.insert(image.end(), data.begin(), data.end());

    ASSERT_EQ(GFS::Prepare(GFS::kModeLoad, false, false, false), 1);
    std::memcpy(GFS::Block(), image.data(), image.size());
    GFS::SetLoadedSize(static_cast<uint32_t>(image.size()));
    ASSERT_EQ(GFS::Process(), 1);
    Bytes read(100);
    GFS::Serialize(read.data(), 100, 0.0f);
    EXPECT_EQ(read, ramp);
    GFS::Destroy(true);
}

TEST_F(CompressTest, OverflowingTheDataAreaFailsTheSaveCleanly)
{
    // With chunk heads added, noise as large as the whole area cannot fit, so Process returns −1
    // and closes the archive itself.
    const Bytes noise = Noise(GFS::kDataCapacity, 5);
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, true, true, false), 1);
    GFS::Serialize(const_cast<uint8_t*>(noise.data()), static_cast<uint32_t>(noise.size()), 0.0f);
    EXPECT_EQ(GFS::Process(), -1);
    EXPECT_FALSE(GFS::IsActive());
    EXPECT_EQ(GFS::Block(), nullptr);
    // The module is usable again afterwards.
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, true, false), 1);
    GFS::Destroy(true);
}

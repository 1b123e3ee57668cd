/*
 * Tests the GFS archive module through its public calls. Prepare opens a save or a load;
 * Serialize, Skip, SerialIdent and SerialCheckSum move fields in order; Process builds or checks
 * the image; Destroy closes it. Save runs the fields and returns the finished image, Open copies
 * an image into the load block and runs Process, and Image builds an unscrambled image by hand
 * with a chosen sum. The tests pin the exact bytes, round-trip every option and feed damaged
 * images that must fail.
 */
#include <cstring>

#include "archive/gfs.h"
#include "tests/support/archive_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Saves the given fields (one transfer each) and returns the archive image.
Bytes Save(const std::vector<Bytes>& fields, bool scramble, bool compress)
{
    // The second and third arguments pick scrambling and compression, as header bytes 12 and 13
    // confirm; the fourth stays false in these helpers.
    if (GFS::Prepare(GFS::kModeSave, scramble, compress, false) != 1) {
        return {};
    }
    for (const Bytes& field : fields) {
        GFS::Serialize(const_cast<uint8_t*>(field.data()), static_cast<uint32_t>(field.size()), 0.0f);
    }
    Bytes image;
    if (GFS::Process() == 1) {
        const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
        // The image is the 20-byte header and the data, up to FileSize.
        image.assign(block, block + GFS::FileSize());
    }
    GFS::Destroy(true);
    return image;
}

// Opens a load of the image; the archive stays open on success.
int Open(const Bytes& image)
{
    if (GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        return -1;
    }
    // The copy is clamped to kBlockSize, but SetLoadedSize gets the full length, so a short or
    // oversized image reaches Process with its true size.
    std::memcpy(GFS::Block(), image.data(), image.size() < GFS::kBlockSize ? image.size() : GFS::kBlockSize);
    GFS::SetLoadedSize(static_cast<uint32_t>(image.size()));
    return GFS::Process();
}

// Reads everything the open load has left in one transfer, and skips Serialize when nothing is
// left.
Bytes ReadAll()
{
    Bytes data(GFS::RemainingData());
    if (!data.empty()) {
        GFS::Serialize(data.data(), static_cast<uint32_t>(data.size()), 0.0f);
    }
    return data;
}

// Writes value low byte first at offset at.
void PutU32(Bytes& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// An unscrambled image with the given data bytes and flags, its header sum set to sum.
Bytes Image(const Bytes& data, bool compressed, uint32_t sum)
{
    // The caller gives the sum instead of it being computed, so a case can make it match the data
    // or not; the scramble flag and seed stay zero, so the data is read as stored.
    Bytes image(20, 0);
    PutU32(image, 0, static_cast<uint32_t>(data.size()));
    const float version = 1.0f;
    std::memcpy(&image[4], &version, 4);
    PutU32(image, 8, sum);
    image[13] = compressed ? 1 : 0;
    image.resize(20 + data.size());
    if (!data.empty()) {
        std::memcpy(image.data() + 20, data.data(), data.size());
    }
    return image;
}

// Cycles through 3000-byte zones of repeated text, zeros and noise, so one input mixes matches,
// runs and incompressible bytes. The generator always starts from 12345, so every call gives the
// same bytes.
Bytes Mixed(size_t size)
{
    Bytes data(size);
    uint32_t state = 12345;
    const char* text = "Graphics { StartUp { Width 800 ; Height 600 ; } } ";
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const size_t zone = (i / 3000) % 3;
        data[i] = zone == 0   ? static_cast<uint8_t>(text[i % std::strlen(text)])
                  : zone == 1 ? 0
                              : static_cast<uint8_t>(state >> 24);
    }
    return data;
}

}  // namespace

class GfsTest : public ArchiveTest {
protected:
    void TearDown() override
    {
        if (GFS::IsActive()) {
            GFS::Destroy(true);
        }
        // Tests change the code version, and restoring it keeps a later test from saving or
        // loading under another version.
        GFS::SetCodeVersion(1.0f);
        ArchiveTest::TearDown();
    }
};

TEST_F(GfsTest, OneFieldSaveIsTheDocumentedTwentyFourBytes)
{
    // Twenty header bytes, then the data: size 4, version 1.0 as a float, sum 10 = 1 + 2 + 3 + 4,
    // zero flags and seed, then 1, 2, 3, 4.
    const Bytes image = Save({{1, 2, 3, 4}}, false, false);
    const Bytes expected = {4, 0, 0, 0, 0, 0, 0x80, 0x3F, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(image, expected);
    const std::string text = LogText();
    EXPECT_NE(text.find("GFS : Save {"), std::string::npos);
    EXPECT_NE(text.find("} GFS"), std::string::npos);
}

TEST_F(GfsTest, SaveBelowFourBytesFailsAndWritesNothing)
{
    // Three data bytes fall below the 4-byte minimum, so Process fails, Save returns nothing and
    // the archive is closed.
    EXPECT_TRUE(Save({{1, 2, 3}}, false, false).empty());
    EXPECT_TRUE(Logged("GFS : Archive is to small : 3 byte(s) "));
    EXPECT_FALSE(GFS::IsActive());
}

TEST_F(GfsTest, RoundTripAtEveryOptionCombination)
{
    const Bytes data = Mixed(20000);
    // Bit 0 of options selects scrambling and bit 1 compression, covering all four combinations.
    for (int options = 0; options < 4; ++options) {
        const bool scramble = (options & 1) != 0;
        const bool compress = (options & 2) != 0;
        const Bytes image = Save({data}, scramble, compress);
        ASSERT_FALSE(image.empty()) << options;
        EXPECT_EQ(image[12], scramble ? 1 : 0);
        EXPECT_EQ(image[13], compress ? 1 : 0);
        ASSERT_EQ(Open(image), 1) << options;
        EXPECT_EQ(ReadAll(), data) << options;
        GFS::Destroy(true);
    }
}

TEST_F(GfsTest, ScramblingIsReproducibleAndHidesTheData)
{
    const Bytes data = Mixed(5000);
    // Two saves of the same data give the same image, so the scrambling depends on neither the
    // clock nor the game's random state.
    const Bytes first = Save({data}, true, false);
    const Bytes second = Save({data}, true, false);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), data.size() + 20);
    EXPECT_NE(Bytes(first.begin() + 20, first.end()), data);
    EXPECT_NE(first[16] | first[17] | first[18] | first[19], 0) << "the seed word is never zero";
    // The game's own sequence is not disturbed by scrambling.
    Random::ResetSeed(77, 88);
    // A save between two identical seedings must leave the next draw unchanged, so scrambling does
    // not advance the game's generator.
    const uint32_t expected = Random::Next();
    Random::ResetSeed(77, 88);
    Save({data}, true, false);
    EXPECT_EQ(Random::Next(), expected);
}

TEST_F(GfsTest, FlippedByteFailsTheCheckSum)
{
    Bytes image = Save({Mixed(3000)}, true, true);
    ASSERT_FALSE(image.empty());
    // Byte 40 lies in the data past the 20-byte header; one flipped bit makes the load fail its
    // sum and close the archive.
    image[40] ^= 0x01;
    EXPECT_EQ(Open(image), -1);
    EXPECT_TRUE(Logged("GFS : Archive check sum failed, Archive data is invlid"));
    EXPECT_FALSE(GFS::IsActive());
}

TEST_F(GfsTest, ArchiveVersionsAgainstTheCodeVersion)
{
    struct Case {
        float archiveVersion;
        int result;
        const char* warning;
    } cases[] = {{2.0f, -1, "GFS : Archive is newer than code version"},
                 {0.5f, 1, "GFS : Archive is older than code version"},
                 {1.0f, 1, nullptr}};
    for (const Case& c : cases) {
        // Each archive is saved under the case's version and opened under 1.0: a newer one is
        // refused, an older one loads with a warning, an equal one loads silently.
        GFS::SetCodeVersion(c.archiveVersion);
        const Bytes image = Save({{1, 2, 3, 4}}, false, false);
        GFS::SetCodeVersion(1.0f);
        EXPECT_EQ(Open(image), c.result) << c.archiveVersion;
        if (c.warning != nullptr) {
            EXPECT_TRUE(Logged(c.warning)) << c.archiveVersion;
        }
        // A refused open leaves nothing active; otherwise the archive must be closed before the
        // next Prepare.
        if (GFS::IsActive()) {
            GFS::Destroy(true);
        }
    }
}

TEST_F(GfsTest, FieldNewerThanTheArchiveGetsItsDefault)
{
    const Bytes image = Save({{9, 9, 9, 9}}, false, false);
    // The archive carries 1.0 and the code now 2.0, so a field at 1.5 is newer than the archive:
    // it is not read and gets the fallback 42, or 0 without one.
    GFS::SetCodeVersion(2.0f);
    ASSERT_EQ(Open(image), 1);
    uint32_t field = 0xDEADBEEF;
    const uint32_t fallback = 42;
    GFS::Serialize(&field, 4, 1.5f, &fallback);
    EXPECT_EQ(field, 42u);
    EXPECT_EQ(GFS::ArchiveSize(), 0u) << "nothing was read";
    uint32_t zeroed = 7;
    GFS::Serialize(&zeroed, 4, 1.5f);
    EXPECT_EQ(zeroed, 0u);
    EXPECT_TRUE(Logged("GFS : Serialize, Old data version"));
}

TEST_F(GfsTest, IdentMismatchAndShortReadAreWarned)
{
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    // The image holds only "ABCDEFG", and the load then asks for "END", so Destroy finds stored
    // bytes that were never read.
    GFS::SerialIdent("ABCDEFG", 0.0f);
    ASSERT_EQ(GFS::Process(), 1);
    const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
    const Bytes image(block, block + GFS::FileSize());
    GFS::Destroy(true);

    ASSERT_EQ(Open(image), 1);
    GFS::SerialIdent("END", 0.0f);
    GFS::Destroy(true);
    const std::string text = LogText();
    EXPECT_NE(text.find("GFS : Ident data mis-alignment : ABC"), std::string::npos);
    EXPECT_NE(text.find("GFS : not all data was loaded - possible data miss-alignment"), std::string::npos);
}

TEST_F(GfsTest, TransfersWithoutAnArchiveOnlyWarn)
{
    uint32_t value = 5;
    // With no Prepare, each call logs and returns without touching its buffer, and the queries
    // give null, 0 and 0xFFFFFFFF.
    GFS::Serialize(&value, 4, 0.0f);
    GFS::Skip(4, 0.0f);
    EXPECT_EQ(GFS::Process(), -1);
    EXPECT_EQ(GFS::Block(), nullptr);
    EXPECT_EQ(GFS::FileSize(), 0u);
    EXPECT_EQ(GFS::ArchiveSize(), 0xFFFFFFFFu);
    const std::string text = LogText();
    EXPECT_NE(text.find("GFS : Serialize failed, Save/Load is not active"), std::string::npos);
    EXPECT_NE(text.find("GFS : Skip failed, Save/Load is not active"), std::string::npos);
    EXPECT_NE(text.find("GFS : Archive proccessing failed, Save/Load is not active : no archive exists"),
              std::string::npos);
    EXPECT_EQ(value, 5u);
}

TEST_F(GfsTest, SecondPrepareIsRefused)
{
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    EXPECT_EQ(GFS::Prepare(GFS::kModeLoad, false, false, false), -1);
    // While an archive is active, any second Prepare is refused, whatever its mode.
    EXPECT_EQ(GFS::Prepare(7, false, false, false), -1);
    EXPECT_TRUE(Logged("GFS : Failed to pepare GFS : Save/Load already active"));
}

TEST_F(GfsTest, CheckSumFieldAndSkip)
{
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    uint32_t value = 0x01020304;
    GFS::Serialize(&value, 4, 0.0f);
    GFS::Skip(4, 0.0f);
    GFS::SerialCheckSum(0.0f);
    ASSERT_EQ(GFS::Process(), 1);
    const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
    Bytes image(block, block + GFS::FileSize());
    GFS::Destroy(true);
    // 20 header bytes, the 4-byte value, the 4 skipped bytes and the 4-byte check sum make 32; the
    // sum at 28 is 10, the bytes of 0x01020304 plus four zeros.
    ASSERT_EQ(image.size(), 32u);
    EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 28), Bytes(4, 0)) << "a skip in a save writes zeros";
    EXPECT_EQ(image[28], 10);

    ASSERT_EQ(Open(image), 1);
    uint32_t read = 0;
    GFS::Serialize(&read, 4, 0.0f);
    GFS::Skip(4, 0.0f);
    GFS::SerialCheckSum(0.0f);
    EXPECT_EQ(read, value);
    // On load, the skip passes over the four zeros and the check sum matches, so no failure is
    // logged.
    EXPECT_FALSE(Logged("GFS : Check sum failure"));
}

// Fields of version 0 belong to every archive: whatever code version a script set (0 or
// less included), a save writes every such transfer and a load, under that version or the
// one a later start has, reads them back in place.
TEST_F(GfsTest, VersionZeroTransfersAgreeUnderEveryCodeVersion)
{
    const struct {
        float saved;
        float loaded;
    } cases[] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {3.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved at " << c.saved << ", loaded at " << c.loaded);
        // Each case saves under one code version and loads under another, including versions of 0
        // and below.
        GFS::SetCodeVersion(c.saved);
        ASSERT_EQ(GFS::Prepare(GFS::kModeSave, true, false, false), 1);
        ASSERT_TRUE(GFS::SerialIdent("HEAD", 0.0f));
        uint32_t value = 0x01020304;
        GFS::Serialize(&value, 4, 0.0f);
        GFS::Skip(4, -2.0f);
        ASSERT_TRUE(GFS::SerialIdent("END", -1.0f));
        GFS::SerialCheckSum(0.0f);  // belongs at the end
        ASSERT_EQ(GFS::Process(), 1);
        const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
        const Bytes image(block, block + GFS::FileSize());
        GFS::Destroy(true);
        // 20 + "HEAD" 4 + value 4 + skip 4 + check sum 4 + "END" 3 = 39 would be wrong; the sum is
        // 35? No: 20 + 4 + 4 + 4 + 4 + 3 = 39, so the skip at −2 and the END at −1 are written
        // even though their versions are below 0.
        EXPECT_EQ(image.size(), 20u + 4u + 4u + 4u + 4u + 3u);

        GFS::SetCodeVersion(c.loaded);
        ASSERT_EQ(Open(image), 1);
        EXPECT_TRUE(GFS::SerialIdent("HEAD", 0.0f));
        uint32_t read = 0;
        GFS::Serialize(&read, 4, 0.0f);
        GFS::Skip(4, -2.0f);
        EXPECT_TRUE(GFS::SerialIdent("END", -1.0f));
        GFS::SerialCheckSum(0.0f);
        EXPECT_EQ(read, value);
        // Nothing is left after the same transfers, so save and load agreed on every field.
        EXPECT_EQ(GFS::RemainingData(), 0u);
        GFS::Destroy(true);
        EXPECT_FALSE(Logged("GFS : Ident data mis-alignment")) << LogText();
        EXPECT_FALSE(Logged("GFS : Check sum failure")) << LogText();
    }
}

TEST_F(GfsTest, VersionStatementStoresTheRegistryValue)
{
    // SetVersion sets the code version and also stores it under "GFS-Version" as text with six
    // decimals.
    GFS::SetVersion(1.5f);
    EXPECT_EQ(GFS::CodeVersion(), 1.5f);
    EXPECT_EQ(environment.lastValueName, "GFS-Version");
    EXPECT_EQ(environment.lastValueText, "1.500000");
}

// Damaged or hostile archives: each fails the load with a log line, never reading or
// writing outside the block.
TEST_F(GfsTest, CorruptArchivesFailTheLoad)
{
    const Bytes four = {1, 2, 3, 4};
    // Builds a compressed data area: the chunk count, then each chunk as a two-byte length (low
    // byte first), the method byte, a zero byte and its bytes.
    auto compressedStream = [](std::vector<std::pair<uint8_t, Bytes>> chunks, uint32_t count) {
        Bytes data(4);
        PutU32(data, 0, count);
        for (auto& [method, bytes] : chunks) {
            data.push_back(static_cast<uint8_t>(bytes.size()));
            data.push_back(static_cast<uint8_t>(bytes.size() >> 8));
            data.push_back(method);
            data.push_back(0);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        return data;
    };
    struct Case {
        const char* name;
        Bytes image;
    };
    std::vector<Case> cases;
    {
        Bytes image = Image(four, false, 10);
        PutU32(image, 0, 5242881);
        cases.push_back({"data size above the limit", image});
    }
    {
        Bytes image = Image(four, false, 10);
        // 100 claims far more data than the 4 bytes that follow the header.
        PutU32(image, 0, 100);
        cases.push_back({"data size beyond the file", image});
    }
    {
        Bytes image = Image(four, false, 10);
        // 0x80000000 is negative when the size is read as signed.
        PutU32(image, 0, 0x80000000u);
        cases.push_back({"negative data size", image});
    }
    {
        // A block from memory shorter than the header: its size must not wrap round to the
        // whole block.
        Bytes image = Image(four, false, 0);  // the check sum of the zeros past the cut
        // Twelve bytes end inside the sum field, and Open reports a length of 12.
        image.resize(12);
        cases.push_back({"block shorter than the header", image});
    }
    // A million chunks are claimed, but no chunk bytes follow the count.
    cases.push_back({"chunk count beyond the data", Image(compressedStream({}, 1000000), true, 0)});
    // One stored chunk of ten 7s with the right sum 70, but a count of 2 asks for a second chunk
    // the data does not hold.
    cases.push_back({"missing second chunk", Image(compressedStream({{0, Bytes(10, 7)}}, 2), true, 70)});
    {
        Bytes data = compressedStream({{0, Bytes(10, 7)}}, 1);
        // Dropping 4 bytes leaves 6 of the 10 stored bytes its head declares.
        data.resize(data.size() - 4);
        cases.push_back({"stored bytes cut short", Image(data, true, 70)});
    }
    {
        Bytes data = compressedStream({{0, Bytes(8, 0)}}, 1);
        data[4] = 0x00;
        data[5] = 0x08;  // 2048 bytes
        data.resize(4 + 4 + 2048, 0);
        // The data is padded to the declared 2048 bytes, so only the 1024-byte chunk limit fails.
        cases.push_back({"chunk longer than 1024", Image(data, true, 0)});
    }
    // Run-length bytes come in pairs, and 3 bytes leave a pair unfinished.
    cases.push_back({"odd run-length chunk", Image(compressedStream({{1, {5, 2, 6}}}, 1), true, 10)});
    cases.push_back(
        {"run-length past 1024", Image(compressedStream({{1, {5, 255, 5, 255, 5, 255, 5, 255, 5, 255}}}, 1), true, 0)});
    // Each method-2 body breaks the LZ item format as its name says, and the method-3 body is a
    // single byte.
    cases.push_back(
        {"copy before the start", Image(compressedStream({{2, {0x40, 0x80, 0x00, 0x05, 0x0F}}}, 1), true, 0)});
    cases.push_back({"truncated copy item", Image(compressedStream({{2, {0x40, 0x80, 0x00, 0x05}}}, 1), true, 0)});
    cases.push_back({"truncated run item", Image(compressedStream({{2, {0x40, 0x80, 0x00, 0x00, 0x01}}}, 1), true, 0)});
    cases.push_back(
        {"run past 1024", Image(compressedStream({{2, {0x40, 0x80, 0x00, 0x00, 0x0F, 0xF0, 0x01}}}, 1), true, 0)});
    cases.push_back({"empty LZ chunk", Image(compressedStream({{2, {}}}, 1), true, 0)});
    cases.push_back({"LZ chunk without control word", Image(compressedStream({{3, {0x40}}}, 1), true, 0)});

    for (const Case& c : cases) {
        // Each damaged image must make Open return −1 and leave no archive active.
        EXPECT_EQ(Open(c.image), -1) << c.name;
        EXPECT_FALSE(GFS::IsActive()) << c.name;
    }
}

TEST_F(GfsTest, FileReadingRefusesShortAndOversizedFiles)
{
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {{"shorter than a header", 10}, {"larger than the block", GFS::kBlockSize + 1}};
    // A 10-byte file is shorter than the 20-byte header, and one byte over kBlockSize cannot fit
    // the block.
    for (const Case& c : cases) {
        WriteFile("archive.bin", std::string(c.size, '\0'));
        FILE* file = std::fopen("archive.bin", "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(GFS::Prepare(GFS::kModeLoad, false, false, false), 1);
        EXPECT_FALSE(GFS::LoadBlockFromFile(file)) << c.name;
        std::fclose(file);
        // The load was prepared but never processed, so it is closed before the next case.
        GFS::Destroy(true);
    }
}

// Archives are exchanged between builds: the scrambler's constant, seed-word choice and the
// generator's draws are part of the file format and must not drift.
TEST_F(GfsTest, ScrambledBytesOfAFixedArchiveStayTheSame)
{
    Bytes data(16);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    // Bytes 0 to 15, scrambled but not compressed: the header holds size 16, sum 120 = 0 + 1 + … +
    // 15 and the scramble flag, and the rest must match byte for byte.
    const Bytes image = Save({data}, true, false);
    const Bytes expected = {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x31, 0x90, 0x3F, 0xB4, 0x63, 0x9C, 0x3F, 0x3F,
                            0x1C, 0x88, 0x07, 0x08, 0x79, 0xF9, 0xF4, 0x03, 0xC8, 0x8B, 0xD4, 0xA8};
    EXPECT_EQ(image, expected);
}

// A seed word that is a fixed point of the generator's step draws the same position for
// ever; the unscrambler gives up and the load fails as a damaged archive.
TEST_F(GfsTest, ASeedWordThatNeverMovesFailsTheLoadInsteadOfHanging)
{
    for (const size_t size : {size_t{64}, size_t{5000}}) {
        Bytes image = Save({Mixed(size)}, true, size > 64);
        ASSERT_FALSE(image.empty());
        // Replacing the seed word at bytes 16–19 must end the load with −1 and the check sum
        // message, both for the plain 64-byte archive and for the compressed 5000-byte one.
        PutU32(image, 16, 0x9068FFFFu);
        EXPECT_EQ(Open(image), -1) << size;
        EXPECT_TRUE(Logged("GFS : Archive check sum failed, Archive data is invlid"));
        EXPECT_FALSE(GFS::IsActive());
    }
}

// The archive's block, header, field transfers and life cycle.
#include <cstdlib>
#include <cstring>

#include "archive/archive_environment.h"
#include "archive/gfs_block.h"
#include "archive/gfs_state.h"
#include "foundation/message_manager.h"
#include "platform/types/little_endian.h"

namespace GFS {
namespace detail {

// A function-local static built on first use; every GFS call in these files reads and writes this
// one State, which is why only one archive can be open at a time.
State& TheState()
{
    static State state;
    return state;
}

// Adds the bytes into a 32-bit total that wraps modulo 2^32. Order does not matter: bytes 1, 2 and
// 255 give 258 in any order, so swapped bytes still pass a check.
uint32_t ByteSum(const uint8_t* bytes, uint32_t count)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum += bytes[i];
    }
    return sum;
}

// Lays the header into the block's first 20 bytes in little-endian order whatever the host: data
// size at 0, version at 4, check sum at 8, the four flag bytes at 12 to 15, the seed word at 16.
void WriteHeaderToBlock()
{
    State& s = TheState();
    uint8_t* h = s.block;
    uint32_t versionBits;
    // The float is copied bit for bit into an integer so its exact pattern is stored, not a
    // converted value.
    std::memcpy(&versionBits, &s.header.version, 4);
    WriteLittleEndian32(h + 0, static_cast<uint32_t>(s.header.dataSize));
    WriteLittleEndian32(h + 4, versionBits);
    WriteLittleEndian32(h + 8, s.header.checkSum);
    h[12] = s.header.scrambled;
    h[13] = s.header.compressed;
    h[14] = s.header.reserved0;
    h[15] = s.header.reserved1;
    WriteLittleEndian32(h + 16, s.header.seedWord);
}

// Reverse of WriteHeaderToBlock over the same offsets; no value is checked here, ProcessLoad does
// that afterwards.
void ReadHeaderFromBlock()
{
    State& s = TheState();
    const uint8_t* h = s.block;
    const uint32_t versionBits = ReadLittleEndian32(h + 4);
    s.header.dataSize = static_cast<int32_t>(ReadLittleEndian32(h + 0));
    std::memcpy(&s.header.version, &versionBits, 4);
    s.header.checkSum = ReadLittleEndian32(h + 8);
    s.header.scrambled = h[12];
    s.header.compressed = h[13];
    s.header.reserved0 = h[14];
    s.header.reserved1 = h[15];
    s.header.seedWord = ReadLittleEndian32(h + 16);
}

}  // namespace detail

using detail::State;
using detail::TheState;

namespace {

// Gives a field that was not loaded its value: size bytes from defaultValue, or zeros when none is
// given. Null data or size 0 leave memory untouched.
void FillDefault(void* data, uint32_t size, const void* defaultValue)
{
    if (data == nullptr || size == 0) {
        return;
    }
    if (defaultValue != nullptr) {
        std::memmove(data, defaultValue, size);
    } else {
        std::memset(data, 0, size);
    }
}

// The sum is taken in 64 bits so it cannot wrap: at 0xFFFFFFF0 with size 0x20 a 32-bit sum would
// wrap to 0x10 and pass.
bool Fits(uint32_t at, uint32_t size)
{
    return static_cast<uint64_t>(at) + size <= kDataCapacity;
}

}  // namespace

// An archive exists only while both a mode and a block are set; Destroy clears both.
bool IsActive()
{
    return TheState().mode != kModeNone && TheState().block != nullptr;
}

bool IsLoading()
{
    return IsActive() && TheState().mode == kModeLoad;
}

bool IsSaving()
{
    return IsActive() && TheState().mode == kModeSave;
}

float CodeVersion()
{
    return TheState().codeVersion;
}

void SetCodeVersion(float version)
{
    TheState().codeVersion = version;
}

// The registry text uses printf's %f, so 1.5 is stored as 1.500000.
void SetVersion(float version)
{
    SetCodeVersion(version);
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(version));
    ArchiveStoreRegistryText("GFS-Version", text);
}

// This is how a save stamps the code version into its header; a load overwrites the header from
// the block in ProcessLoad.
void ResetHeader()
{
    State& s = TheState();
    s.header = Header{};
    s.header.version = s.codeVersion;
    s.dataSize = 0;
}

// Drops the block pointer without freeing it; Destroy is what gives the memory back.
void ResetState()
{
    State& s = TheState();
    s.mode = kModeNone;
    s.scramble = s.compress = s.noScramble = false;
    s.block = nullptr;
    s.cursor = 0;
    s.loadedSize = 0;
    ResetHeader();
}

int Prepare(int mode, bool scramble, bool compress, bool noScramble)
{
    State& s = TheState();
    // Refusals come before the opening line, so a refused archive leaves the log indent
    // as it was.
    if (IsActive()) {
        LogWarningLine("GFS : Failed to pepare GFS : Save/Load already active");
        return -1;
    }
    if (mode != kModeLoad && mode != kModeSave) {
        return -1;
    }
    // chunkCount is nonzero while chunks are held, as during the re-prepare inside Compress and
    // Decompress, so only the outer archive opens the log bracket and indent; the inner one logs a
    // single line.
    if (s.chunkCount == 0) {
        LogLine("%s", mode == kModeSave ? "GFS : Save {" : "GFS : Load {");
        LogIndent();
    } else {
        LogLine("GFS : Compress Copy");
    }
    // The block is zero-filled, so bytes a save never writes, such as skipped ones, read back as
    // zeros.
    s.block = AllocateBlock(kBlockSize);  // "GFS Archive"
    if (s.block == nullptr) {
        LogWarningLine("GFS : Failed to pepare GFS : out of memory");
        // Closes the bracket opened above so a failed prepare leaves the log indent as it was.
        if (s.chunkCount == 0) {
            LogOutdent();
            LogLine("} GFS");
        }
        return -1;
    }
    s.mode = mode;
    // The options are taken only for a save; a load learns compression and scrambling from the
    // header flags.
    if (mode == kModeSave) {
        s.scramble = scramble;
        s.compress = compress;
        s.noScramble = noScramble;
    }
    s.cursor = 0;
    s.loadedSize = 0;
    std::memset(s.keyTable, 0, detail::kKeyTableClearedByPrepare);
    ResetHeader();
    return 1;
}

namespace {

enum FieldKind {
    kFieldData,
    kFieldIdent
};

// The version gate of every field transfer: a field newer than the code is refused, then one
// with no archive active (with inactiveWarning when it is given), then one newer than the
// archive's data. The two version refusals name the kind of field in their warnings. A version
// of 0 or less belongs to every archive: gating it by a code version set to 0 or less would
// drop it from a save while a load under another code version expects it.
bool PassesVersionGate(float version, FieldKind kind, const char* inactiveWarning)
{
    const State& s = TheState();
    if (version <= 0.0f) {
        if (!IsActive() && inactiveWarning != nullptr) {
            LogWarningLine("%s", inactiveWarning);
        }
        return IsActive();
    }
    // Example: code version 2.0, archive version 1.0. A field of version 2.5 is refused here; one
    // of 1.5 passes this test but is refused below as newer than the archive, so a load gives it
    // its default.
    if (version > s.codeVersion) {
        LogWarningLine(kind == kFieldData ? "GFS : attempting to serialize data newer than code"
                                          : "GFS : attempting to serialize ident newer than code");
        return false;
    }
    if (!IsActive()) {
        if (inactiveWarning != nullptr) {
            LogWarningLine("%s", inactiveWarning);
        }
        return false;
    }
    if (s.header.version < version) {
        LogWarningLine(kind == kFieldData ? "GFS : Serialize, Old data version"
                                          : "GFS : SerialIdent, Old data version");
        return false;
    }
    return true;
}

}  // namespace

// On a save the field is appended at the end of the data and the cursor follows that end; on a
// load it is copied from the cursor, which then moves past it.
void Serialize(void* data, uint32_t size, float version, const void* defaultValue)
{
    State& s = TheState();
    // A field gated out on a load still gets its default, so the caller's variable is set either
    // way; a save simply leaves the field out.
    if (version > 0.0f && !PassesVersionGate(version, kFieldData, "GFS : Serialize failed, Save/Load is not active")) {
        if (IsLoading()) {
            FillDefault(data, size, defaultValue);
        }
        return;
    }
    // Fields of version 0 or less reach here without the gate and need only an active archive.
    if (!IsActive()) {
        LogWarningLine("GFS : Serialize failed, Save/Load is not active");
        return;
    }
    if (size == 0) {
        return;
    }
    if (s.mode == kModeSave) {
        // Running past the data capacity destroys the whole archive, chunks included, so every
        // later transfer finds no archive and does nothing, and Process fails.
        if (!Fits(s.dataSize, size)) {
            LogWarningLine("GFS ERROR : Stack overflow - SAVE ABORTED");
            Destroy(true);
            return;
        }
        std::memcpy(detail::Data() + s.dataSize, data, size);
        s.dataSize += size;
        s.cursor = s.dataSize;
        return;
    }
    // A read past the data area gives the field its default before the archive is dropped.
    if (!Fits(s.cursor, size)) {
        LogWarningLine("GFS ERROR : Stack overflow - LOAD ABORTED");
        FillDefault(data, size, defaultValue);
        Destroy(true);
        return;
    }
    std::memcpy(data, detail::Data() + s.cursor, size);
    s.cursor += size;
}

bool SerialIdent(const char* text, float version)
{
    State& s = TheState();
    if (text == nullptr) {
        return false;
    }
    if (!PassesVersionGate(version, kFieldIdent, nullptr)) {
        return false;
    }
    char ident[128];
    // Writer and reader cut a longer text at the same 127 characters, so the bytes compared on a
    // load match those written.
    std::snprintf(ident, sizeof ident, "%s", text);  // idents hold at most 127 characters
    const uint32_t length = static_cast<uint32_t>(std::strlen(ident));
    if (s.mode == kModeSave) {
        LogLine("GFS Ident : %s", ident);
        // Version 0 because the gate has already run for the ident's own version.
        Serialize(ident, length, 0.0f);
        // False when that write overflowed and destroyed the archive.
        return IsSaving();
    }
    // Zeroed so the bytes read back form a terminated text for the log; at most 127 of them are
    // filled.
    char found[128] = {};
    Serialize(found, length, 0.0f);
    // No terminator is stored, so only the expected text's own length is compared.
    if (std::memcmp(found, ident, length) == 0) {
        LogLine("GFS Ident : %s", found);
        return IsLoading();
    }
    LogWarningLine("GFS : Ident data mis-alignment : %s", found);
    return false;
}

void Skip(uint32_t size, float version)
{
    State& s = TheState();
    // Unlike Serialize, the active check comes before the gate, so an inactive archive always
    // warns here.
    if (!IsActive()) {
        LogWarningLine("GFS : Skip failed, Save/Load is not active");
        return;
    }
    if (!PassesVersionGate(version, kFieldData, nullptr)) {
        return;
    }
    if (s.mode == kModeSave) {
        if (!Fits(s.dataSize, size)) {
            LogWarningLine("GFS ERROR : skip caused stack over-run - SAVE ABORTED");
            Destroy(true);
            return;
        }
        s.dataSize += size;  // the skipped bytes keep the block's zeros
        s.cursor = s.dataSize;
        return;
    }
    if (!Fits(s.cursor, size)) {
        LogWarningLine("GFS ERROR : skip caused stack over-run - LOAD ABORTED");
        Destroy(true);
        return;
    }
    // A load passes over the bytes without reading them.
    s.cursor += size;
}

void SerialCheckSum(float version)
{
    State& s = TheState();
    // Gated as an ident kind, so its version warnings name an ident.
    if (!PassesVersionGate(version, kFieldIdent, nullptr)) {
        return;
    }
    if (s.mode == kModeSave) {
        // The sum covers every data byte written so far and is then appended as four more bytes.
        uint32_t sum = detail::ByteSum(detail::Data(), s.dataSize);
        Serialize(&sum, 4, 0.0f);
        return;
    }
    // On a load dataSize is the whole data, so the expected sum covers all but its last four
    // bytes: with 100 data bytes, bytes 0 to 95 are summed and compared with the value in 96 to
    // 99. It matches only when this field is the last in the data.
    const uint32_t covered = s.dataSize >= 4 ? s.dataSize - 4 : 0;
    const uint32_t expected = detail::ByteSum(detail::Data(), covered);
    uint32_t stored = 0;
    Serialize(&stored, 4, 0.0f);
    // A mismatch only warns; the load goes on.
    if (stored != expected) {
        LogWarningLine("GFS : Check sum failure");
    }
}

// Reads the file, header included, into the block from its start; the length comes from seeking to
// the end, and loadedSize keeps it so Process can check the header against it.
bool LoadBlockFromFile(FILE* file)
{
    State& s = TheState();
    if (file == nullptr || !IsLoading()) {
        return false;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        LogWarningLine("GFS : Archive file cannot be read");
        return false;
    }
    // The smallest file is the 20-byte header plus 4 data bytes; the largest fills the block,
    // 5242900 bytes.
    if (length < static_cast<long>(kHeaderSize + 4)) {
        LogWarningLine("GFS : Archive file is too short : %ld byte(s)", length);
        return false;
    }
    if (length > static_cast<long>(kBlockSize)) {
        LogWarningLine("GFS : Archive file is larger than the archive block : %ld byte(s)", length);
        return false;
    }
    if (std::fread(s.block, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
        LogWarningLine("GFS : Archive file cannot be read");
        return false;
    }
    s.loadedSize = static_cast<uint32_t>(length);
    return true;
}

void SetLoadedSize(uint32_t bytes)
{
    // Ignored unless loading; sizes above the block are clamped to it, and 0 makes Process treat
    // the whole block as available.
    if (IsLoading()) {
        TheState().loadedSize = bytes > kBlockSize ? kBlockSize : bytes;
    }
}

namespace {

int ProcessSave()
{
    State& s = TheState();
    // Fewer than 4 data bytes are refused, as a load would refuse them.
    if (s.dataSize < 4) {
        LogLine("GFS : Archive is to small : %d byte(s) ", static_cast<int>(s.dataSize));
        Destroy(true);
        return -1;
    }
    s.header.dataSize = static_cast<int32_t>(s.dataSize);
    // The sum is over the plain data, before compression and scrambling, so a load can check it
    // only after undoing both.
    s.header.checkSum = detail::ByteSum(detail::Data(), s.dataSize);
    if (s.compress && !Compress()) {
        Destroy(true);
        return -1;
    }
    // Compression runs before scrambling, and ProcessLoad undoes them in reverse order; noScramble
    // overrides a requested scramble.
    if (s.scramble && !s.noScramble && !Encrypt()) {
        Destroy(true);
        return -1;
    }
    // Set again because Compress replaces the data with its chunk records and a new size.
    s.header.dataSize = static_cast<int32_t>(s.dataSize);
    detail::WriteHeaderToBlock();
    LogPriorityLine(kLogLevelArchive, "GFS : Game save archive proccessed");
    return 1;
}

int ProcessLoad()
{
    State& s = TheState();
    detail::ReadHeaderFromBlock();
    const int32_t size = s.header.dataSize;
    if (size < 4) {
        LogErrorLine("GFS : Archive is to small : %d byte(s) ", static_cast<int>(size));
        Destroy(true);
        return -1;
    }
    // Never trust the header's size: it must lie inside the data area and inside the file
    // (a block loaded from memory may be shorter than the header itself).
    if (s.loadedSize != 0 && s.loadedSize < kHeaderSize + 4) {
        LogWarningLine("GFS : Archive is too short : %u byte(s)", static_cast<unsigned>(s.loadedSize));
        Destroy(true);
        return -1;
    }
    // Example: a 1000-byte file leaves 980 bytes after the header, so a header claiming 2000 is
    // refused; with loadedSize 0 the whole data area counts.
    const uint32_t available = (s.loadedSize == 0 ? kBlockSize : s.loadedSize) - kHeaderSize;
    if (static_cast<uint32_t>(size) > kDataCapacity || static_cast<uint32_t>(size) > available) {
        LogWarningLine("GFS : Archive data size %d is larger than the archive : data is invalid",
                       static_cast<int>(size));
        Destroy(true);
        return -1;
    }
    s.dataSize = static_cast<uint32_t>(size);
    if (s.header.version > s.codeVersion) {
        LogWarningLine("GFS : Archive is newer than code version");
        Destroy(true);
        return -1;
    }
    // An older archive is accepted with a warning: fields newer than it are gated out and loaded
    // as defaults.
    if (s.header.version < s.codeVersion) {
        LogWarningLine("GFS : Archive is older than code version");
    }
    // Decryption runs only when the scrambled flag is set and reserved0 is zero.
    if (s.header.scrambled != 0 && s.header.reserved0 == 0 && !Decrypt()) {
        Destroy(true);
        return -1;
    }
    if (s.header.compressed != 0 && !Decompress()) {
        Destroy(true);
        return -1;
    }
    s.cursor = 0;
    // Checked on the fully restored data against the sum ProcessSave took before compressing and
    // scrambling; cursor 0 makes the first field the next one read.
    if (s.dataSize != 0 && detail::ByteSum(detail::Data(), s.dataSize) == s.header.checkSum) {
        LogPriorityLine(kLogLevelArchive, "GFS : Game load archive proccessed");
        return 1;
    }
    LogWarningLine("GFS : Archive check sum failed, Archive data is invlid");
    Destroy(true);
    return -1;
}

}  // namespace

int Process()
{
    if (!IsActive()) {
        LogWarningLine("GFS : Archive proccessing failed, Save/Load is not active : no archive exists");
        return -1;
    }
    return TheState().mode == kModeSave ? ProcessSave() : ProcessLoad();
}

void* Block()
{
    return IsActive() ? TheState().block : nullptr;
}

uint32_t FileSize()
{
    const State& s = TheState();
    if (IsSaving()) {
        // The bytes to write for a save: 100 data bytes give 120.
        return s.dataSize + kHeaderSize;
    }
    if (IsLoading()) {
        // On a load, the header plus the data consumed so far.
        return s.cursor + kHeaderSize;
    }
    return 0;
}

uint32_t ArchiveSize()
{
    const State& s = TheState();
    if (IsSaving()) {
        return s.dataSize;
    }
    if (IsLoading()) {
        return s.cursor;
    }
    LogWarningLine("GFS : Archive Size failed, Save/Load is not active : no archive exists");
    // All bits set marks the missing archive so it cannot be taken for a real size, 0 included.
    return 0xFFFFFFFFu;
}

uint32_t RemainingData()
{
    const State& s = TheState();
    // EndLoadGameFile uses this to confirm that only its end marker is left.
    return IsLoading() && s.cursor < s.dataSize ? s.dataSize - s.cursor : 0;
}

void Destroy(bool full)
{
    // full also frees the chunk list and closes the log bracket; Compress and Decompress pass
    // false to swap in a new block while keeping their chunks.
    State& s = TheState();
    // Data left unread at teardown means the reader's fields differ in order or count from the
    // writer's.
    if (IsLoading() && s.cursor < s.dataSize) {
        LogWarningLine("GFS : not all data was loaded - possible data miss-alignment");
    }
    const bool hadBlock = s.block != nullptr;
    FreeBlock(s.block, kBlockSize);
    s.block = nullptr;
    s.mode = kModeNone;
    s.scramble = s.compress = false;
    s.cursor = 0;
    s.loadedSize = 0;
    ResetHeader();
    if (full) {
        FreeChunks();
    }
    // Logging depends on a block having existed, so destroying twice outdents only once.
    if (hadBlock) {
        LogPriorityLine(kLogLevelArchive, "GFS : Archive destroyed");
        if (full) {
            LogOutdent();
            LogLine("} GFS");
        }
    }
}

uint32_t DataCheckSum()
{
    return IsActive() ? detail::ByteSum(detail::Data(), TheState().dataSize) : 0;
}

uint32_t CheckSum(const uint8_t* bytes, int count)
{
    // Returns 0 with no archive, null bytes or a count below 1, although summing the bytes
    // themselves needs no archive.
    if (!IsActive() || bytes == nullptr || count < 1) {
        return 0;
    }
    return detail::ByteSum(bytes, static_cast<uint32_t>(count));
}

}  // namespace GFS

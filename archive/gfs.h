#pragma once
// GFS, the engine's serialisation format. A writer and a reader run the same field
// transfers in the same order; each transfer appends bytes (save) or copies them out
// (load). Around the fields the archive keeps a 20-byte header (data size, version,
// check sum, flags, scrambler seed) and can compress and scramble the data.
//
// One archive exists at a time: these are process-wide operations over one state.
//   save: Prepare(1, ...), the fields, Process, write FileSize() bytes of Block(), Destroy(true)
//   load: Prepare(0, ...), read the file into Block() (LoadBlockFromFile), Process,
//         the fields in the writer's order, Destroy(true)
#include <cstdint>
#include <cstdio>

namespace GFS {

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kDataCapacity = 5242880;
constexpr uint32_t kBlockSize = kHeaderSize + kDataCapacity;

enum Mode : int {
    kModeLoad = 0,
    kModeSave = 1,
    kModeNone = -1
};

// Starts a save (mode 1, with its options) or a load (mode 0). 1 on success, -1 otherwise.
int Prepare(int mode, bool scramble, bool compress, bool noScramble);

// Transfers one field. A version above 0 gates the field by the code and archive versions;
// a load that does not transfer fills data with defaultValue (or zeros).
void Serialize(void* data, uint32_t size, float version, const void* defaultValue = nullptr);
// A marker text: written without terminator, or read back and compared (warning on mismatch).
// True when the text was transferred and, on a load, matched.
bool SerialIdent(const char* text, float version);
void Skip(uint32_t size, float version);
// A check sum of the data before it; belongs at the end of the data.
void SerialCheckSum(float version);

// Finishes a save or opens a load; 1 or -1 (the archive is destroyed on failure).
int Process();

void* Block();
uint32_t FileSize();
uint32_t ArchiveSize();
// Load: the bytes of data after the cursor; otherwise 0.
uint32_t RemainingData();
void Destroy(bool full);
bool IsActive();
bool IsLoading();
bool IsSaving();

// Reads a whole file into the block of a prepared load. A file shorter than the header or
// longer than the block is refused (nothing read), as is a file that cannot be read.
bool LoadBlockFromFile(FILE* file);
// For callers that fill Block() themselves: how many bytes of it hold the file, so that
// Process can check the header's data size against it.
void SetLoadedSize(uint32_t bytes);

float CodeVersion();
// Sets the code version and stores it as the registry value "GFS-Version".
void SetVersion(float version);
// Sets the code version only (start-up reading the stored value back, tests).
void SetCodeVersion(float version);

uint32_t DataCheckSum();
uint32_t CheckSum(const uint8_t* bytes, int count);
void ResetHeader();
void ResetState();

bool Encrypt();
bool Decrypt();
void SetKey(const char* passPhrase);

bool Compress();
bool Decompress();
void FreeChunks();

// The header of an archive, as the first bytes of its block hold it.
struct Header {
    int32_t dataSize;
    float version;
    uint32_t checkSum;
    uint8_t scrambled;
    uint8_t compressed;
    uint8_t reserved0;
    uint8_t reserved1;
    uint32_t seedWord;
};

}  // namespace GFS

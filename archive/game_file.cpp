/*
 * Frames GFS load and save with the game file's marker texts. A load changes to the data path,
 * clears leftovers of an interrupted save, reads the whole file into the block, checks the header
 * size and runs Process, then reads the header ident. The caller's fields follow, and
 * EndLoadGameFile checks "END" and that nothing follows it. A save starts the archive with the
 * ident, and EndSaveGameFile appends "END", runs Process and writes FileSize() bytes of the block
 * through SaveFileReplacing. Both End calls destroy the archive and return to "Working".
 */
#include "archive/game_file.h"

#include <cstdint>
#include <cstdio>

#include "archive/archive_environment.h"
#include "archive/gfs.h"
#include "archive/safe_file.h"
#include "foundation/message_manager.h"
#include "platform/types/little_endian.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/files.h"

const char kGameFileIdent[] = "Quorvex Game File : GFS archive, format 1.00 :::";
// The size counts the terminator, so 49 bytes hold the 48 characters that are written.
static_assert(sizeof kGameFileIdent == 49, "the game file ident is 48 characters");

namespace {

constexpr const char kEndIdent[] = "END";
// Three bytes: the marker is written without its terminator.
constexpr uint32_t kEndIdentBytes = sizeof kEndIdent - 1;

// The data size the header of a loaded block gives (little-endian, its first four bytes).
int32_t HeaderDataSize()
{
    // Read straight from the raw block before Process, so a size below 4 can be refused here with
    // a warning instead of the error Process would log.
    return static_cast<int32_t>(ReadLittleEndian32(static_cast<const uint8_t*>(GFS::Block())));
}

}  // namespace

bool BeginLoadGameFile(const char* pathName, const char* fileName)
{
    if (pathName == nullptr || fileName == nullptr) {
        return false;
    }
    // The result is not checked: an unknown path leaves the working directory as it was.
    ArchiveChangeDir(pathName);
    // What a save killed midway left beside the file goes before the file is read.
    RemoveStaleTemporaries(fileName);
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) {
        return false;
    }
    if (GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        std::fclose(file);
        return false;
    }
    LogPriorityLine(kLogLevelFiles, "Game Filename : %s", fileName);
    const bool read = GFS::LoadBlockFromFile(file);
    std::fclose(file);
    if (!read) {
        GFS::Destroy(true);
        return false;
    }
    // The archive treats such a header as an error, which would end the run over a damaged
    // user file.
    const int32_t dataSize = HeaderDataSize();
    if (dataSize < 4) {
        LogWarningLine("GFS : Archive is to small : %d byte(s), game file is damaged : %s", static_cast<int>(dataSize),
                       fileName);
        GFS::Destroy(true);
        return false;
    }
    // Process destroys the archive itself when it fails, so nothing is left to close.
    if (GFS::Process() != 1) {
        return false;
    }
    // The result is not checked here; a misread ident shows up later as a failed end check in
    // EndLoadGameFile.
    GFS::SerialIdent(kGameFileIdent, 0.0f);
    return true;
}

bool EndLoadGameFile()
{
    // Taken before the marker is read: the fields were read whole only when exactly the three
    // marker bytes remain.
    const bool atEnd = GFS::RemainingData() == kEndIdentBytes;
    const bool matched = GFS::SerialIdent(kEndIdent, 0.0f);
    GFS::Destroy(true);
    ArchiveChangeDir("Working");
    return atEnd && matched;
}

bool BeginSaveGameFile(bool scramble, bool compress)
{
    if (GFS::Prepare(GFS::kModeSave, scramble, compress, false) != 1) {
        return false;
    }
    GFS::SerialIdent(kGameFileIdent, 0.0f);
    return true;
}

bool EndSaveGameFile(const char* pathName, const char* fileName, int* error)
{
    if (error != nullptr) {
        *error = 0;
    }
    LogPriorityLine(kLogLevelFiles, "Game Filename : %s", fileName != nullptr ? fileName : "");
    if (pathName == nullptr || fileName == nullptr) {
        GFS::Destroy(true);
        return false;
    }
    ArchiveChangeDir(pathName);
    GFS::SerialIdent(kEndIdent, 0.0f);
    bool saved = false;
    // A failed Process has already destroyed the archive; the Destroy below then finds no block
    // and logs nothing.
    if (GFS::Process() == 1) {
        saved = SaveFileReplacing(fileName, GFS::Block(), GFS::FileSize(), "wb", error);
    }
    GFS::Destroy(true);
    ArchiveChangeDir("Working");
    return saved;
}

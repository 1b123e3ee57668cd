#include "archive/game_file.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_environment.h"
#include "archive/gfs.h"
#include "foundation/message_manager.h"
#include "platform/win32/files.h"

const char kGameFileIdent[] = "Quorvex Game File : GFS archive, format 1.00 :::";
static_assert(sizeof kGameFileIdent == 49, "the game file ident is 48 characters");

bool BeginLoadGameFile(const char* pathName, const char* fileName)
{
    if (pathName == nullptr || fileName == nullptr)
        return false;
    ArchiveChangeDir(pathName);
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr)
        return false;
    if (GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        std::fclose(file);
        return false;
    }
    LogPriorityLine(2, "Game Filename : %s", fileName);
    const bool read = GFS::LoadBlockFromFile(file);
    std::fclose(file);
    if (!read) {
        GFS::Destroy(true);
        return false;
    }
    if (GFS::Process() != 1)
        return false;
    GFS::SerialIdent(kGameFileIdent, 0.0f);
    return true;
}

void EndLoadGameFile()
{
    GFS::SerialIdent("END", 0.0f);
    GFS::Destroy(true);
    ArchiveChangeDir("Working");
}

bool BeginSaveGameFile(bool scramble, bool compress)
{
    if (GFS::Prepare(GFS::kModeSave, scramble, compress, false) != 1)
        return false;
    GFS::SerialIdent(kGameFileIdent, 0.0f);
    return true;
}

namespace {

// Writes the whole image to a file beside the target and renames it over the target, so
// a failed write (a full disk) never leaves a partial file or loses the old one.
bool WriteImageSafely(const char* fileName, const void* image, size_t size)
{
    char temporary[MAX_PATH + 8];
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", fileName) >= static_cast<int>(sizeof temporary)) {
        LogWarningLine("Game file name is too long : %s", fileName);
        return false;
    }
    FILE* file = PlatformOpenFile(temporary, "wb");
    if (file == nullptr) {
        LogWarningLine("Game file cannot be created : %s", fileName);
        return false;
    }
    const bool written = std::fwrite(image, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        LogWarningLine("Game file write failed, old file kept : %s", fileName);
        PlatformRemoveFile(temporary);
        return false;
    }
    if (PlatformRenameFile(temporary, fileName) != 0) {
        LogWarningLine("Game file cannot replace the old file : %s", fileName);
        PlatformRemoveFile(temporary);
        return false;
    }
    return true;
}

}  // namespace

bool EndSaveGameFile(const char* pathName, const char* fileName)
{
    LogPriorityLine(2, "Game Filename : %s", fileName != nullptr ? fileName : "");
    if (pathName == nullptr || fileName == nullptr) {
        GFS::Destroy(true);
        return false;
    }
    ArchiveChangeDir(pathName);
    GFS::SerialIdent("END", 0.0f);
    bool saved = false;
    if (GFS::Process() == 1)
        saved = WriteImageSafely(fileName, GFS::Block(), GFS::FileSize());
    GFS::Destroy(true);
    ArchiveChangeDir("Working");
    return saved;
}

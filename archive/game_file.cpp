#include "archive/game_file.h"

#include <cstdio>

#include "archive/archive_environment.h"
#include "archive/gfs.h"
#include "archive/safe_file.h"
#include "foundation/message_manager.h"
#include "platform/win32/files.h"

const char kGameFileIdent[] = "Quorvex Game File : GFS archive, format 1.00 :::";
static_assert(sizeof kGameFileIdent == 49, "the game file ident is 48 characters");

bool BeginLoadGameFile(const char* pathName, const char* fileName)
{
    if (pathName == nullptr || fileName == nullptr) return false;
    ArchiveChangeDir(pathName);
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) return false;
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
    if (GFS::Process() != 1) return false;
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
    if (GFS::Prepare(GFS::kModeSave, scramble, compress, false) != 1) return false;
    GFS::SerialIdent(kGameFileIdent, 0.0f);
    return true;
}

bool EndSaveGameFile(const char* pathName, const char* fileName)
{
    LogPriorityLine(kLogLevelFiles, "Game Filename : %s", fileName != nullptr ? fileName : "");
    if (pathName == nullptr || fileName == nullptr) {
        GFS::Destroy(true);
        return false;
    }
    ArchiveChangeDir(pathName);
    GFS::SerialIdent("END", 0.0f);
    bool saved = false;
    if (GFS::Process() == 1) saved = SaveFileReplacing(fileName, GFS::Block(), GFS::FileSize(), "wb");
    GFS::Destroy(true);
    ArchiveChangeDir("Working");
    return saved;
}

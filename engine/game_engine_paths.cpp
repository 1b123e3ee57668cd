// Data paths: named directories resolved once against the base directory. Loaders change the
// working directory to one (by id or by name) before they open files, and back afterwards.
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/win32/files.h"

PathRecord* GameEngine::NewPathRecord(const char* directory, const char* name, uint32_t id)
{
    // The nothrow form returns null on failure; the path is then logged and simply not recorded.
    PathRecord* record = new (std::nothrow) PathRecord{};
    if (record == nullptr) {
        LogWarningLine("Path record cannot be made : %s", directory);
        return nullptr;
    }
    StrCopyN(record->directory, directory, static_cast<int32_t>(sizeof record->directory));
    if (name != nullptr) {
        StrCopyN(record->name, name, static_cast<int32_t>(sizeof record->name));
    }
    record->id = id;
    // Records are pushed at the head, so for a duplicate id or name the lookups find the most
    // recently added record.
    record->next = paths;
    paths = record;
    return record;
}

void GameEngine::FreePaths()
{
    while (paths != nullptr) {
        PathRecord* next = paths->next;
        delete paths;
        paths = next;
    }
    // defaultPath and appPath point into the list, so they are cleared with it.
    defaultPath = nullptr;
    appPath = nullptr;
}

bool GameEngine::ChangeDirectory(const char* directory)
{
    if (directory == nullptr) {
        LogWarningLine("ChDir Invalid Paramenters");
        return false;
    }
    // errno is reset so the check below reads only this call's failure.
    errno = 0;
    if (_chdir(directory) == 0) {
        LogPriorityLine(kLogLevelDetail, "Changed Path to : %s", directory);
        return true;
    }
    // A missing path or a non-directory gets its own message; every other failure gets the generic
    // one.
    if (errno == ENOENT || errno == ENOTDIR) {
        LogWarningLine("Failed to find path %s", directory);
    } else {
        LogWarningLine("ChDir Failed - Unknown Error");
    }
    return false;
}

void GameEngine::AddPath(const char* path, uint32_t id, const char* name)
{
    char remembered[MAX_PATH] = {};
    char current[MAX_PATH] = {};
    // The working directory on entry is restored at the end; if it cannot be read, nothing is
    // restored.
    if (_getcwd(remembered, static_cast<int>(sizeof remembered)) == nullptr) {
        remembered[0] = '\0';
    }

    if (path == nullptr) {
        // A null path records the entry directory, with no name, under the given id.
        NewPathRecord(remembered, nullptr, id);
        return;  // the working directory never moved
    }

    char base[MAX_PATH];
    // A stored "Path" string, when present, is the base directory that relative paths are resolved
    // against; without it they resolve against the current directory.
    if (GetRegistryString("Path", base, sizeof base)) {
        ChangeDirectory(base);
    }

    // An empty path records the base directory itself.
    if (path[0] == '\0') {
        if (_getcwd(current, static_cast<int>(sizeof current)) != nullptr) {
            NewPathRecord(current, name, id);
        }
    } else {
        char relative[MAX_PATH];
        StrCopyN(relative, path, static_cast<int32_t>(sizeof relative));
        // A missing data directory is made, one level only: below a base directory that is
        // not the game's (no "Data" there) nothing is made, and the fault stays visible.
        bool found = ChangeDirectory(relative);
        // For example, a missing "Data" below the base is created and then entered.
        if (!found && _mkdir(relative) == 0) {
            LogLine("Created data directory %s", relative);
            found = ChangeDirectory(relative);
        }
        // As a last try, the path is resolved from the application path's directory.
        if (!found && appPath != nullptr && ChangeDirectory(appPath->directory)) {
            found = ChangeDirectory(relative);
        }
        // The record keeps the absolute directory read back after the change, not the relative
        // text.
        if (found && _getcwd(current, static_cast<int>(sizeof current)) != nullptr) {
            NewPathRecord(current, name, id);
        }
    }

    if (remembered[0] != '\0') {
        ChangeDirectory(remembered);
    }
}

const PathRecord* GameEngine::FindPathById(uint32_t id) const
{
    // kPathWorking and any unknown id both give defaultPath, which may be null.
    if (id == kPathWorking) {
        return defaultPath;
    }
    for (const PathRecord* record = paths; record != nullptr; record = record->next) {
        if (record->id == id) {
            return record;
        }
    }
    return defaultPath;
}

const PathRecord* GameEngine::FindPathByName(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (const PathRecord* record = paths; record != nullptr; record = record->next) {
        // Unnamed records never match, and the comparison ignores case.
        if (record->name[0] != '\0' && NameEqualNoCase(record->name, name)) {
            return record;
        }
    }
    return nullptr;
}

const char* GameEngine::GetPathById(uint32_t id) const
{
    const PathRecord* record = FindPathById(id);
    return record != nullptr ? record->directory : nullptr;
}

const char* GameEngine::GetPathByName(const char* name) const
{
    const PathRecord* record = FindPathByName(name);
    // Unlike FindPathByName, this falls back to defaultPath.
    if (record == nullptr) {
        record = defaultPath;
    }
    return record != nullptr ? record->directory : nullptr;
}

void GameEngine::ChangeDirById(uint32_t id)
{
    const char* directory = GetPathById(id);
    // With no record and no default, the working directory stays where it is.
    if (directory != nullptr) {
        ChangeDirectory(directory);
    }
}

void GameEngine::ChangeDirByName(const char* name)
{
    const char* directory = GetPathByName(name);
    if (directory != nullptr) {
        ChangeDirectory(directory);
    }
}

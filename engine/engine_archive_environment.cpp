#include "engine/engine_archive_environment.h"

#include <cctype>

#include "engine/game_engine.h"

namespace {

bool IsWorkingName(const char* name)
{
    const char* working = "working";
    for (; *name != '\0' && *working != '\0'; ++name, ++working) {
        if (std::tolower(static_cast<unsigned char>(*name)) != *working) {
            return false;
        }
    }
    return *name == '\0' && *working == '\0';
}

}  // namespace

bool EngineArchiveEnvironment::ChangeDirByName(const char* pathName)
{
    // "Working" is the start-up directory: no record carries the name, the fallback does.
    const bool known = pathName != nullptr && (engine_->FindPathByName(pathName) != nullptr || IsWorkingName(pathName));
    engine_->ChangeDirByName(pathName);
    return known;
}

void EngineArchiveEnvironment::StoreRegistryText(const char* valueName, const char* text)
{
    engine_->SetRegistryString(valueName, text);
}

#include "engine/engine_archive_environment.h"

#include "engine/game_engine.h"
#include "foundation/strings.h"

bool EngineArchiveEnvironment::ChangeDirByName(const char* pathName)
{
    // "Working" is the start-up directory: no record carries the name, the fallback does.
    const bool known =
        pathName != nullptr && (engine_->FindPathByName(pathName) != nullptr || NameEqualNoCase(pathName, "Working"));
    engine_->ChangeDirByName(pathName);
    return known;
}

void EngineArchiveEnvironment::StoreRegistryText(const char* valueName, const char* text)
{
    engine_->SetRegistryString(valueName, text);
}

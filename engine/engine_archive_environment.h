#pragma once
// The engine's side of what the archive layer needs: data paths by name and the registry.
#include "archive/archive_environment.h"

class GameEngine;

class EngineArchiveEnvironment : public ArchiveEnvironment {
public:
    explicit EngineArchiveEnvironment(GameEngine* engine) : engine_(engine) {}

    bool ChangeDirByName(const char* pathName) override;
    void StoreRegistryText(const char* valueName, const char* text) override;

private:
    GameEngine* engine_;
};

#pragma once
// One registered data directory: an id, a name and the absolute directory it resolved to.
#include <cstdint>

#include "platform/types/win32_types.h"

struct PathRecord {
    PathRecord* next;  // the next older record
    char directory[MAX_PATH];
    char name[32];
    uint32_t id;
};

// Path ids in use.
enum PathId : uint32_t {
    kPathWorking = 0,  // the start-up working directory
    kPathTextures = 1,
    kPathModels = 2,  // no record: models are read from the start-up directory
    kPathParticles = 3,
    kPathApp = 4,  // the base directory ("AppPath")
    kPathSound = 5,
    kPathMusic = 6,
    kPathScripts = 109092004,
};

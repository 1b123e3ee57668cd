#pragma once
// Arbitrary bytes as a text file the Material Manager reads by name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "materials/material_manager.h"

template <typename Read>
int FuzzMaterialText(const uint8_t* data, size_t size, Read read)
{
    if (size > (1u << 20)) {
        return 0;
    }
    static char path[64];
    if (path[0] == '\0') {
        std::snprintf(path, sizeof path, "/tmp/quorvex-fuzz-%d.txt", static_cast<int>(getpid()));
    }
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    MaterialManager* manager = new MaterialManager();
    g_materialManager = manager;
    manager->DelayLoad = 1;  // register the textures a list names, read none
    read(manager, path);
    delete manager;
    return 0;
}

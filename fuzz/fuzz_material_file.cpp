// Reads arbitrary bytes as a material file.
#include "fuzz_material_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzMaterialText(data, size, [](MaterialManager* m, const char* path) { m->LoadMaterialFile(path); });
}

// Loads arbitrary bytes as a texture pack, then applies what it made.
#include <cstdint>
#include <cstdio>

#include "materials/material_class.h"
#include "materials/material_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty inputs and those over 16 MiB are skipped.
    if (size == 0 || size > (1u << 24)) {
        return 0;
    }
    // fmemopen hands ReadPak a FILE over the input bytes in read mode; the const_cast only meets
    // its non-const parameter.
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    MaterialManager* manager = new MaterialManager();
    g_materialManager = manager;
    manager->ReadPak(file, "Fuzz.Pak");
    std::fclose(file);
    // Each call passes the previous node so the search goes on after it, ending at null.
    for (NodeClass* node = manager->FindChildByType(kTypeIdMaterial); node != nullptr;
         node = manager->FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        float l, t, r, b;
        // Every material the pack made has its 'A' glyph and glyph widths worked out.
        m->GetGlyphUV('A', &l, &t, &r, &b);
        m->BuildGlyphWidths();
    }
    delete manager;
    return 0;
}

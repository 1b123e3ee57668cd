// The Material Manager's textures from BMP files: read whole by the BitmapReader, then made
// into a texture's pixels with the same colour key as TGA files.
#include "engine/path_record.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "materials/bitmap_reader.h"
#include "materials/material_environment.h"
#include "materials/material_manager.h"
#include "materials/texture_class.h"

// Returns a loaded texture of the same name without reading the file again. Otherwise it loads the
// file inside a texture section with the directory set to textures, and every exit restores the
// app directory and ends the section. Returns null on failure and kills the new texture.
TextureClass* MaterialManager::LoadBMPTexture(const char* name, uint8_t colourKey)
{
    if (name == nullptr) {
        return nullptr;
    }
    if (TextureClass* existing = FindTexture(name)) {
        return existing;
    }
    if (!IsDataTreeName(name, "Texture file")) {
        return nullptr;
    }
    BeginTextureSection();
    MaterialsChangeDir(kPathTextures);
    TextureClass* t = NewTexture();
    BitmapReader reader;
    // At a few bits a pixel a file can hold an image whose texture would pass 4 GB.
    const uint64_t textureBytes =
        reader.Read(name) == 0 ? static_cast<uint64_t>(reader.width) * static_cast<uint64_t>(reader.height) * 4u : 0u;
    if (textureBytes > 0xFFFFFFFFu) {
        LogWarningLine("BMP image too large for a texture : %s", name);
    }
    const uint32_t byteSize = textureBytes <= 0xFFFFFFFFu ? static_cast<uint32_t>(textureBytes) : 0u;
    uint8_t* block = byteSize > 0 ? static_cast<uint8_t*>(MemAlloc(byteSize, "Tex Image", kTrackLineBuffer)) : nullptr;
    // A failed read gives 0 bytes, and so no block, and ends here too.
    if (t == nullptr || block == nullptr) {
        MemFree(block);
        KillTexture(t);
        MaterialsChangeDir(kPathApp);
        EndTextureSection();
        return nullptr;
    }
    StrCopyN(t->fileName, name, static_cast<int32_t>(sizeof t->fileName));
    t->SetName(t->fileName);
    t->group = currentGroup;
    t->width = static_cast<int16_t>(reader.width);
    t->height = static_cast<int16_t>(reader.height);
    t->sourceDepth = 32;
    t->hasSource = 1;
    t->AdoptPixels(block, byteSize);
    t->hasAlpha = 0;
    // Every pixel goes through GetPixel, so an image of another depth becomes opaque black.
    for (int32_t y = 0; y < reader.height; ++y) {
        for (int32_t x = 0; x < reader.width; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 255;
            reader.GetPixel(x, y, &r, &g, &b, &a);
            // With a colour key, pure magenta (255, 0, 255) becomes fully transparent zero and
            // marks the texture as having alpha.
            if (colourKey != 0 && r == 255 && g == 0 && b == 255) {
                r = g = b = a = 0;
                t->hasAlpha = 1;
            }
            t->SetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), r, g, b, a);
        }
    }
    LogLine("Loaded Texture - %s", name);
    MaterialsChangeDir(kPathApp);
    // Created after the pixels are filled and the directory is restored.
    t->CreateDeviceTexture();
    EndTextureSection();
    return t;
}

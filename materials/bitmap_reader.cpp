#include "materials/bitmap_reader.h"

#include "materials/material_manager.h"

BitmapReader::BitmapReader()
    : width(0), height(0), bitsPerPixel(0), pixelData(nullptr), palette(nullptr), rowStride(0), headerCopy(nullptr)
{
}
BitmapReader::~BitmapReader()
{
    Free();
}
void BitmapReader::Free() {}
int32_t BitmapReader::Read(const char*)
{
    return 1;
}
int32_t BitmapReader::ReadMemory(const uint8_t*, uint32_t)
{
    return 2;
}
void BitmapReader::GetPixel(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) const {}
TextureClass* MaterialManager::LoadBMPTexture(const char*, uint8_t)
{
    return nullptr;
}

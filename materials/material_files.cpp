#include "materials/material_manager.h"
#include "materials/texture_list.h"

HRESULT MaterialManager::LoadTextureList(const char*)
{
    return E_FAIL;
}
HRESULT MaterialManager::LoadMaterialFile(const char*)
{
    return E_FAIL;
}
HRESULT MaterialManager::ReadMaterialBlock(FILE*, uint8_t)
{
    return E_FAIL;
}
bool ParseTextureListLine(const char*, char*, uint16_t*)
{
    return false;
}

#include "materials/material_manager.h"

const char kPakNodeHeader[53] = "Quorvex texture pack entry: one material, its layers";

bool MaterialManager::SavePak(const char*, uint32_t)
{
    return false;
}
bool MaterialManager::LoadPak(const char*)
{
    return false;
}
uint32_t MaterialManager::BeginLoadPak(const char*)
{
    return 0;
}
bool MaterialManager::LoadPakStep()
{
    return true;
}
void MaterialManager::ReadPak(FILE*) {}
void MaterialManager::ReadPakHeader(FILE*) {}
void MaterialManager::MakeRoomForPak() {}
void MaterialManager::ReadPakEntry(FILE*) {}
void MaterialManager::EndPakLoad() {}

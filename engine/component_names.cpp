/*
 * Keeps a fixed table of up to 25 type-id and name pairs, filled front to back, where a row with
 * type id 0 is free. FillBuiltIn registers twenty names under ComponentTypeId(1) to
 * ComponentTypeId(20). Lookups scan the rows in order, so with a duplicate id the earlier row
 * wins.
 */
#include "engine/component_names.h"

#include <cstdio>

namespace {

const char* const kBuiltInNames[ComponentNameTable::kBuiltInRows] = {
    "Graphics Enumerator",
    "Timer",
    "Camera Manager",
    "Materials Manager",
    "Scene Manager",
    "Particle Manager",
    "Input Manager",
    "SkyBox",
    "Message Manager",
    "Script Manager",
    "Sound System",
    "Game Engine",
    "Keyboard",
    "Mouse",
    "Hotspot Control",
    "Action Definition",
    "Camera",
    "Texture",
    "Material",
    "Particle Definition",
};

}  // namespace

ComponentNameTable::ComponentNameTable() : rows_{} {}

void ComponentNameTable::FillBuiltIn()
{
    // n runs from 1 to 20, pairing kBuiltInNames[n - 1] with ComponentTypeId(n): "Timer", n = 2,
    // gets 2300604.
    for (uint32_t n = 1; n <= static_cast<uint32_t>(kBuiltInRows); ++n) {
        RegisterClassName(ComponentTypeId(n), kBuiltInNames[n - 1]);
    }
}

const char* ComponentNameTable::GetClassName(uint32_t typeId) const
{
    for (const Row& row : rows_) {
        if (row.typeId == typeId) {
            return row.name;
        }
    }
    return nullptr;
}

void ComponentNameTable::RegisterClassName(uint32_t typeId, const char* name)
{
    if (name == nullptr) {
        return;
    }
    for (Row& row : rows_) {
        if (row.typeId == 0) {
            row.typeId = typeId;
            // snprintf cuts the name to 31 characters and always terminates it.
            std::snprintf(row.name, sizeof row.name, "%s", name);
            return;
        }
    }
}

#pragma once
// Display names of the engine's component classes, looked up by type id.
#include <cstdint>

// Type id of the n-th engine component (n from 1): n x 1000000 + 300604.
constexpr uint32_t ComponentTypeId(uint32_t n)
{
    return n * 1000000u + 300604u;
}

class ComponentNameTable {
public:
    static constexpr int kRows = 25;
    static constexpr int kNameSize = 32;
    static constexpr int kBuiltInRows = 20;

    ComponentNameTable();

    // Writes the twenty built-in rows into the first free rows.
    void FillBuiltIn();

    // The name of the first row with that type id, or null. Type id 0 finds the first free
    // row and yields its empty name (null when the table is full).
    const char* GetClassName(uint32_t typeId) const;

    // Fills the first free row (name cut to 31 characters); a null name or a full table
    // changes nothing.
    void RegisterClassName(uint32_t typeId, const char* name);

private:
    struct Row {
        uint32_t typeId;
        char name[kNameSize];
    };
    Row rows_[kRows];
};

#include "materials/material_blocks.h"

QuibClass* MaterialsScriptBlock(void*, QuibClass* token)
{
    return token;
}
QuibClass* MatScriptBlockBegin(void*, QuibClass* token)
{
    return token;
}
QuibClass* MatScriptBlock(void*, QuibClass* token)
{
    return token;
}

/*
 * Both read through g_gameEngine and give null when no engine is registered.
 */
#include "engine/engine_context.h"

#include "engine/game_engine.h"

IDirect3DDevice8* EngineDevice()
{
    return g_gameEngine != nullptr ? g_gameEngine->device : nullptr;
}

const D3DCAPS8* EngineDeviceCaps()
{
    return g_gameEngine != nullptr ? &g_gameEngine->deviceCaps : nullptr;
}

/*
 * Thin forwards to the global game engine and message manager: with either global null they do
 * nothing, and the format query gives D3DFMT_UNKNOWN.
 */
#include "materials/material_environment.h"

#include "engine/game_engine.h"
#include "foundation/message_manager.h"

D3DFORMAT MaterialsBackBufferFormat()
{
    return g_gameEngine != nullptr ? g_gameEngine->backBufferFormat : D3DFMT_UNKNOWN;
}

void MaterialsChangeDir(uint32_t pathId)
{
    if (g_gameEngine != nullptr) {
        g_gameEngine->ChangeDirById(pathId);
    }
}

void BeginTextureSection()
{
    if (g_messageManager != nullptr) {
        g_messageManager->BeginSection("Texture Loader");
    }
}

void EndTextureSection()
{
    if (g_messageManager != nullptr) {
        g_messageManager->EndSection();
    }
}

/*
 * Gives the game's objects one place to reach the global managers and the engine. Each function
 * checks its global first and returns null or zero, or does nothing, when it is missing, so
 * callers need not test the managers themselves; the look-ups also refuse a null file name.
 */
#include "game/manager_lookups.h"

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "input/input_manager.h"
#include "materials/material_manager.h"
#include "scene/scene_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_sample.h"

SceneManager* GameScene()
{
    return g_sceneManager;
}

MaterialManager* GameMaterials()
{
    return g_materialManager;
}

InputManager* GameInput()
{
    return g_inputManager;
}

MessageManager* GameLog()
{
    return g_messageManager;
}

MaterialClass* FindGameMaterial(const char* fileName)
{
    MaterialManager* materials = GameMaterials();
    return materials != nullptr && fileName != nullptr ? materials->FindMaterial(fileName) : nullptr;
}

SoundSample* FindGameSample(const char* fileName)
{
    return g_soundManager != nullptr && fileName != nullptr ? g_soundManager->FindSample(fileName) : nullptr;
}

void PlayGameSample(SoundSample* sample)
{
    if (sample != nullptr) {
        sample->Play(-1);
    }
}

float CurrentMusicVolume()
{
    // Reads the volume only when a sound manager, its sound device and running music all exist.
    if (g_soundManager == nullptr || g_soundManager->directSound == nullptr ||
        g_soundManager->musicState != kMusicRunning) {
        return 0.0f;
    }
    return g_soundManager->musicVolumeNow;
}

void FadeMusicTo(float volume)
{
    if (g_soundManager != nullptr) {
        g_soundManager->SetMusicVolume(volume, false);
    }
}

void ReplaceMusic(const char* track, bool play)
{
    if (g_soundManager == nullptr) {
        return;
    }
    g_soundManager->StopMusic();
    g_soundManager->AddPlaylistEntry(track, true);
    if (play) {
        g_soundManager->PlayMusic();
    }
}

void StartMusic()
{
    if (g_soundManager != nullptr) {
        g_soundManager->PlayMusic();
    }
}

void RequestGameQuit()
{
    if (g_gameEngine != nullptr) {
        g_gameEngine->RequestQuit();
    }
}

void RunGameScript(uint32_t pathId, const char* fileName)
{
    if (g_gameEngine != nullptr) {
        // The working directory is changed first and stays at that path after the script runs.
        g_gameEngine->ChangeDirById(pathId);
        g_gameEngine->RunScriptFile(fileName);
    }
}

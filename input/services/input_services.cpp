/*
 * Points the input classes' drawing and sound services at two file-scope instances that live for
 * the whole program.
 */
#include "input/services/input_services.h"

#include "input/services/scene_input_drawing.h"
#include "input/services/sound_input_sounds.h"

namespace {

SceneInputDrawing g_sceneInputDrawing;
SoundManagerInputSounds g_soundInputSounds;

}  // namespace

void InstallInputServices()
{
    SetInputDrawing(&g_sceneInputDrawing);
    SetInputSounds(&g_soundInputSounds);
}

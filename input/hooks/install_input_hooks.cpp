/*
 * Points the input code's drawing and sound hooks at two file-scope objects, which last for the
 * whole run of the program.
 */
#include "input/hooks/install_input_hooks.h"

#include "input/hooks/scene_input_drawing.h"
#include "input/hooks/sound_input_sounds.h"

namespace {

SceneInputDrawing g_sceneInputDrawing;
SoundManagerInputSounds g_soundInputSounds;

}  // namespace

void InstallInputHooks()
{
    SetInputDrawing(&g_sceneInputDrawing);
    SetInputSounds(&g_soundInputSounds);
}

/*
 * Holds the installed drawing and sound implementations. Each setter replaces the pointer, null
 * uninstalls, and nothing here owns or deletes them.
 */
#include "input/input_drawing.h"
#include "input/input_sounds.h"

namespace {

InputDrawing* g_inputDrawing = nullptr;
InputSounds* g_inputSounds = nullptr;

}  // namespace

void SetInputDrawing(InputDrawing* drawing)
{
    g_inputDrawing = drawing;
}

InputDrawing* GetInputDrawing()
{
    return g_inputDrawing;
}

void SetInputSounds(InputSounds* sounds)
{
    g_inputSounds = sounds;
}

InputSounds* GetInputSounds()
{
    return g_inputSounds;
}

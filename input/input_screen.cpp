/*
 * Copies the engine's back buffer size, view scale, window mode and window into one value. With no
 * engine it falls back to defaults and a null window.
 */
#include "input/input_screen.h"

#include "engine/game_engine.h"

InputScreen CurrentInputScreen()
{
    InputScreen screen = {640, 480, 1.0f, 1.0f, false, nullptr};
    const GameEngine* engine = g_gameEngine;
    if (engine != nullptr) {
        screen.width = engine->backBufferWidth;
        screen.height = engine->backBufferHeight;
        screen.viewScaleX = engine->viewScaleX;
        screen.viewScaleY = engine->viewScaleY;
        screen.windowed = engine->windowedInEffect;
        screen.window = engine->window;
    }
    return screen;
}

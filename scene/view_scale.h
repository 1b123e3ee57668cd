#pragma once
// The engine's scale from the 800 x 600 virtual screen to back-buffer pixels (1 x 1 without an
// engine).
#include "engine/game_engine.h"

inline void ViewScale(float* sx, float* sy)
{
    *sx = g_gameEngine != nullptr ? g_gameEngine->viewScaleX : 1.0f;
    *sy = g_gameEngine != nullptr ? g_gameEngine->viewScaleY : 1.0f;
}

// Overlay depth d becomes z = d / 65536; rhw = 1 - z.
constexpr float kOverlayDepthScale = 1.52587890625e-05f;

/*
 * Supplies the game's frame time by reading the state clock's source through its pointer; with no
 * source set it reads 0, so timers stand.
 */
#include "game/game_services.h"

#include "states/state_clock.h"

float GameFrameTime()
{
    const float* source = GetStateFrameTimeSource();
    return source != nullptr ? *source : 0.0f;
}

MaterialClass* FindGameMaterial(const char* fileName)
{
    (void)fileName;
    return nullptr;
}

SoundSample* FindGameSample(const char* fileName)
{
    (void)fileName;
    return nullptr;
}

void PlayGameSample(SoundSample* sample)
{
    (void)sample;
}

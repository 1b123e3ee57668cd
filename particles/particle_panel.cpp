// The Particle Manager's row in the debug tree view: when selected, a panel of its counts.
#include "particles/particle_manager.h"
#include "scene/scene_manager.h"

// Draws the base row first. Only when the node is selected and a scene manager exists does it add
// a 250 by 43 box below it, showing the child count, the live particle count and the pool
// capacity. It then returns a y 45 past the base row's result, so the next row clears the box.
float ParticleManager::DrawTreeRow(float x, float y)
{
    const float next = NodeListClass::DrawTreeRow(x, y);
    SceneManager* scene = g_sceneManager;
    if (!HasFlag(kNodeSelected) || scene == nullptr) {
        return next;
    }
    scene->DrawRect(x + 21.0f, next + 1.0f, 250.0f, 43.0f, 0, 0, 48, 255, false);
    scene->DrawTextLiteral(x + 22.0f, next + 3.0f, 13.0f, "Num Definitions");
    scene->DrawTextLiteral(x + 22.0f, next + 18.0f, 13.0f, "Num Particles");
    scene->DrawTextLiteral(x + 22.0f, next + 33.0f, 13.0f, "Max Particles");
    scene->SetTextColour(255, 255, 0, 255);
    scene->DrawText(x + 130.0f, next + 3.0f, 13.0f, "%d", static_cast<int>(childCount));
    scene->DrawText(x + 130.0f, next + 18.0f, 13.0f, "%d", static_cast<int>(liveParticleCount));
    scene->DrawText(x + 130.0f, next + 33.0f, 13.0f, "%d", static_cast<int>(particleCapacity));
    scene->SetTextColour(255, 255, 255, 255);
    return next + 45.0f;
}

// Drawing of the background layers through the Scene Manager's 2D overlay.
#include <cmath>

#include "game/background_layer.h"
#include "game/manager_lookups.h"
#include "scene/scene_manager.h"

void SpriteLayer::OnDraw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    // The picture turns with its age, using sine and cosine as its facing, drawn at size 1024
    // about the screen centre.
    scene->DrawRotatedSprite(400.0f, 300.0f, depth, material, std::sin(age), std::cos(age), 255, 255, 255, Alpha(),
                             1024.0f);
}

void RingLayer::OnDraw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    uint8_t colour[4];
    CurrentColour(colour);
    const float size = CurrentSize();
    // Colour and size are computed once per ring, while each sprite gets its own position and
    // facing.
    for (int32_t i = 0; i < count; ++i) {
        const RingPlacement at = Place(i);
        scene->DrawRotatedSprite(at.x, at.y, depth, material, at.dirX, at.dirY, colour[0], colour[1], colour[2],
                                 colour[3], size);
    }
}

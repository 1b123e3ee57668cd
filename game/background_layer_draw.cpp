// Drawing of the background layers through the Scene Manager's 2D overlay.
#include "game/background_layer.h"

void SpriteLayer::OnDraw() {}

void RingLayer::OnDraw() {}

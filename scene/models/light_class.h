#pragma once
// LightClass: a point light of a model, in model space, with the glow sprite drawn on it.
#include <cstdint>

#include "foundation/node_class.h"
#include "foundation/vector3.h"
#include "platform/d3d8/d3d8.h"

class MaterialClass;
class ModelClass;

class LightClass : public NodeClass {
public:
    explicit LightClass(ModelClass* model);

    ModelClass* owner;
    MaterialClass* glowMaterial;
    Vector3 position;
    float range;
    float glowSize;
    uint32_t colour;  // 0xFFRRGGBB
    uint8_t enabled;  // placed on the device by the Scene Manager only when set
    D3DLIGHT8 light;  // its world position is written before it is set
};

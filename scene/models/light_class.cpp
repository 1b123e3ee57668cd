#include "scene/models/light_class.h"

LightClass::LightClass(ModelClass* model)
    : owner(model), glowMaterial(nullptr), position{0.0f, 0.0f, 0.0f}, range(0.0f), glowSize(0.0f), colour(0),
      enabled(0), light{}
{
    typeId = kTypeIdLight;
}

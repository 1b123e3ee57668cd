#pragma once
// The model loader: one 3DS file read (scene/models/reader_3ds.h) and built into a ModelClass.
#include "scene/scene_manager.h"

// Reads fileName from the working directory with the given scale and builds its stores into a
// new Model child of scene, the newest (none when the file cannot be read or holds no
// object). A vertex keeps its own normal where it lies within smoothAngleDeg of its face's.
void Load3DSModel(SceneManager& scene, const char* fileName, float scale, float smoothAngleDeg);

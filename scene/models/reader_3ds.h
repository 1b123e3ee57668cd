#pragma once
// The 3DS reader: one binary 3DS model file into the working stores (stores_3ds.h), then the
// caller's build callback, then the stores are freed again. It knows a fixed subset of the
// chunk tree and passes over the rest. There is one set of stores, so reads never overlap and
// the callback must not start another read. Progress goes to the log at priorities 5 to 8;
// every problem in a file is an error, after which nothing more is read and the callback
// still runs on what was read.
#include <cstdint>

#include "scene/models/stores_3ds.h"

typedef void (*Build3dsCallback)();

// Reads the file (opened through the platform's file lookup) with the given scale. A file that
// cannot be opened gives a warning and no callback.
void Read3DSFile(const char* fileName, float scale, Build3dsCallback build);
// The same for a file already in memory; name is only logged.
void Read3DSMemory(const uint8_t* data, uint32_t size, const char* name, float scale, Build3dsCallback build);

// What the callback reads.
Object3ds* First3DSObject();
Light3ds* First3DSLight();
float Current3DSScale();
Material3ds* Find3DSMaterialById(uint16_t id);
Material3ds* Find3DSMaterialByName(const char* name);

// Frees every store and the materials (the per-file material number starts again at 1).
void Reset3DSReader();

// The display name the reader logs for a chunk id ("INVALID OPCODE" for any it does not know).
const char* ChunkDisplayName(uint16_t id);

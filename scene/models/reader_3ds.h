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

// Facilities outside the load road.
// Opens a file alone (closing one opened before): its reads start at the first byte, with no
// limit set. A file that cannot be opened gives the warning and false.
bool Open3DSFile(const char* fileName);
void Close3DSFile();
// Reads a name at the open file's cursor by the name rule, keeping at most size - 1 of its
// characters; the number of bytes read, 0 after an error or with no file open.
uint32_t Read3DSLongName(char* dest, int32_t size);
// Clears one object's vertex array or face array (logged with the count it held).
void Clear3DSVertices(Object3ds* object);
void Clear3DSFaces(Object3ds* object);
// Frees the object list alone (each array logged as it is cleared) or the light list alone.
void Free3DSObjects();
void Free3DSLights();

// The display name the reader logs for a chunk id ("INVALID OPCODE" for any it does not know).
const char* ChunkDisplayName(uint16_t id);

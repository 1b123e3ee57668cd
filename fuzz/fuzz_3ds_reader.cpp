// Reads arbitrary bytes as a 3DS file and walks the stores the build callback is given, as
// the model builder does.
#include <cstddef>
#include <cstdint>

#include "scene/models/reader_3ds.h"

namespace {

// Writing the sum into a volatile forces every value read in WalkStores to be computed, so the
// reads cannot be dropped.
volatile float g_sink;

// Called back by Read3DSMemory with the stores it built; it walks the object and light lists
// through their next links.
void WalkStores()
{
    float sum = Current3DSScale();
    for (const Object3ds* o = First3DSObject(); o != nullptr; o = o->next) {
        for (uint16_t e = 0; e < o->filledIdCount; ++e) {
            // A material id with no match gives null and is skipped.
            if (const Material3ds* m = Find3DSMaterialById(o->materialIds[e])) {
                sum += static_cast<float>(m->mapName[0]) + static_cast<float>(m->diffuse[0]);
            }
        }
        for (uint32_t f = 0; f < o->faceCount; ++f) {
            for (uint32_t index : o->faces[f].index) {
                // Face indices come from the input, so a vertex is read only when the array exists
                // and the index is below vertexCount.
                if (o->vertices != nullptr && index < o->vertexCount) {
                    sum += o->vertices[index].x + o->vertices[index].u;
                }
            }
        }
    }
    for (const Light3ds* l = First3DSLight(); l != nullptr; l = l->next) {
        sum += l->range + static_cast<float>(l->r);
    }
    g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 16 MiB (1 << 24 bytes) are skipped, which also keeps the size within the
    // uint32_t cast.
    if (size > (1u << 24)) {
        return 0;
    }
    Read3DSMemory(data, static_cast<uint32_t>(size), "fuzz.3ds", 1.0f, WalkStores);
    return 0;
}

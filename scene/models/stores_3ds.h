#pragma once
// The working stores of the 3DS reader: the mesh objects, point lights and materials of one
// file, filled by Read3DSFile and read by its build callback. Positions of vertices are in
// engine axes already; light positions are still in the file's axes.
#include <cstdint>

struct Vertex3ds {
    float x, y, z;
    float nx, ny, nz;  // the reader computes no normals: always zero
    float u, v;
};

struct Poly3ds {
    // The file's face (a, b, c) stored as (c, b, a): the winding is reversed.
    uint32_t index[3];
    float nx, ny, nz;     // always zero
    uint16_t materialId;  // 0 = none
};

struct Object3ds {
    Object3ds* next;
    uint32_t vertexCount;
    uint32_t faceCount;
    uint16_t groupCount;    // face-material group chunks read for this object
    uint16_t* materialIds;  // groupCount entries, the distinct material ids of the faces
    Vertex3ds* vertices;
    Poly3ds* faces;
    float localMatrix[16];
    uint32_t localExtra[3];
    // Entries of materialIds that the face walk filled; the rest are unused zeros.
    uint16_t filledIdCount;
};

struct Light3ds {
    Light3ds* next;
    float x, y, z;  // file axes, times the scale
    float range;    // the outer range, times the scale
    uint8_t r, g, b;
};

constexpr int32_t kMaterial3dsNameSize = 30;

struct Material3ds {
    Material3ds* next;
    uint16_t id;
    uint8_t specularFlag;
    uint8_t diffuse[4];
    uint8_t ambient[4];
    uint8_t specular[4];
    char name[kMaterial3dsNameSize];
    char mapName[kMaterial3dsNameSize];
};

// The chunk walk of the 3DS reader. Every level is walked the same way (levels_3ds below gives
// each its fixed fields and the children it handles); leaves read their own records. Chunk
// lengths are checked against their parent before they are used, each child is read from its
// own start and the walk goes on at the child's declared end, so a damaged length ends the
// read with an error instead of looping or reading another chunk's bytes.
#include "scene/models/reader_3ds.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "materials/material_environment.h"
#include "platform/win32/files.h"
#include "scene/models/input_3ds.h"

namespace {

// A file larger than this is refused before it is read.
constexpr long kMax3dsFileSize = 1L << 30;
// The name rule keeps this many characters.
constexpr int32_t kNameKeep = 12;
constexpr int32_t kNameBufferSize = kNameKeep + 1;
constexpr const char* kSizeMismatch = "Read size mismatch";

struct Reader3ds {
    Input3ds input;
    uint8_t* fileBytes = nullptr;  // the contents of the file opened, or null
    float scale = 1.0f;
    Object3ds* objects = nullptr;
    Object3ds* current = nullptr;
    Light3ds* lights = nullptr;
    Material3ds* materials = nullptr;
    uint16_t materialNumber = 1;  // per file
    // Scratch of the level being read.
    uint8_t colour[3] = {};
    float lightPosition[3] = {};
    Material3ds* material = nullptr;
    char nameBuffer[kMaterial3dsNameSize] = {};
    char mapBuffer[kMaterial3dsNameSize] = {};
};

Reader3ds g_reader;
// Program-wide: ids of materials from different files never meet.
uint16_t g_materialIdCounter = 1;

Input3ds& In()
{
    return g_reader.input;
}

// The per-record lines are many: they are formatted only when the log would keep them.
bool Logs(int32_t priority)
{
    return g_messageManager != nullptr && priority <= g_messageManager->Priority();
}

// ---- Stores ----

void FreeStores()
{
    Free3DSObjects();
    Free3DSLights();
    while (Material3ds* m = g_reader.materials) {
        g_reader.materials = m->next;
        MemFree(m);
    }
    g_reader.material = nullptr;
    g_reader.materialNumber = 1;
}

template <typename T>
T* AllocRecords(uint32_t count, const char* tag)
{
    T* records =
        static_cast<T*>(MemAlloc(static_cast<uint32_t>(sizeof(T)) * (count > 0 ? count : 1), tag, kTrackLineBuffer));
    if (records == nullptr) {
        In().Fail("Out of memory reading 3DS file");
    }
    return records;
}

// ---- Shared pieces of the chunk walk ----

// The number of bytes the rest of a chunk holds from the cursor, 0 when the cursor is past it.
uint32_t Remaining(uint32_t chunkEnd)
{
    return In().Position() < chunkEnd ? chunkEnd - In().Position() : 0;
}

// The records a leaf announces must lie inside it.
bool Fits(uint32_t chunkEnd, uint64_t bytes)
{
    if (bytes > Remaining(chunkEnd)) {
        In().Fail(kSizeMismatch);
        return false;
    }
    return true;
}

// Reads a chunk header at the cursor and logs it; false after an error.
bool ReadHeader(uint16_t* id, uint32_t* length, bool logBytes)
{
    *id = In().U16();
    *length = In().U32();
    if (In().Failed()) {
        return false;
    }
    if (logBytes) {
        LogPriorityLine(6, "Loading %s block : %ld bytes", ChunkDisplayName(*id), static_cast<long>(*length));
    } else {
        LogPriorityLine(6, "Loading %s block", ChunkDisplayName(*id));
    }
    return true;
}

// The name rule: at most keep characters are kept, but the whole name is read to its
// terminator (inside its chunk), so what follows a long name is read from the right place. The
// number of bytes read, or 0 after an error; logLine shows the name kept.
uint32_t ReadNameKeeping(char* dest, int32_t destSize, int32_t keep, uint32_t chunkEnd, const char* logLine)
{
    StrCopyN(dest, "Default Name", destSize);
    if (!Fits(chunkEnd, 1)) {
        return 0;
    }
    const uint8_t first = In().U8();
    if (In().Failed()) {
        return 0;
    }
    if (first == 0) {
        In().Fail("Null name string found");
        return 0;
    }
    int32_t kept = 0;
    dest[kept++] = static_cast<char>(first);
    uint32_t read = 1;
    for (;;) {
        if (Remaining(chunkEnd) == 0) {
            In().Fail("Unterminated name string");
            return 0;
        }
        const uint8_t c = In().U8();
        ++read;
        if (c == 0) {
            break;
        }
        if (kept < keep && kept < destSize - 1) {
            dest[kept++] = static_cast<char>(c);
        }
    }
    dest[kept] = '\0';
    LogPriorityLine(7, logLine, dest);
    return read;
}

uint32_t ReadName(char* dest, int32_t destSize, uint32_t chunkEnd)
{
    return ReadNameKeeping(dest, destSize, kNameKeep, chunkEnd, "Read name      : %s");
}

// A colour component: f x 255 truncated toward zero, low 8 bits kept. No number gives 0 and
// values past the integer range are held at its ends, so every input has one result.
uint8_t ColourByte(float f)
{
    double v = static_cast<double>(f) * 255.0;
    if (std::isnan(v)) {
        return 0;
    }
    if (v > 2147483647.0) {
        v = 2147483647.0;
    } else if (v < -2147483648.0) {
        v = -2147483648.0;
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu);
}

// ---- The level walk ----

typedef void (*ReadChild)(uint32_t start, uint32_t length);

struct ChildRule {
    uint16_t id;
    ReadChild read;       // null: skipped by its length
    const char* message;  // logged at priority 8; null for none
};

struct Level {
    bool logBytes;
    // Reads the fixed fields; their size is added to the offset. False after an error.
    bool (*fixed)(uint32_t start, uint32_t length, uint32_t* size);
    const ChildRule* rules;
    size_t ruleCount;
    void (*finish)();  // once the children are read
};

const ChildRule* FindRule(const Level& level, uint16_t id)
{
    for (size_t i = 0; i < level.ruleCount; ++i) {
        if (level.rules[i].id == id) {
            return &level.rules[i];
        }
    }
    return nullptr;
}

void WalkLevel(const Level& level)
{
    const uint32_t start = In().Position();
    uint16_t id;
    uint32_t length;
    if (!ReadHeader(&id, &length, level.logBytes)) {
        return;
    }
    // The walk stops where the file does; a child that the declared length allows but the
    // file cannot hold ends the read.
    const uint32_t declared = length;
    if (length > In().Limit() - start) {
        length = In().Limit() - start;
    }
    uint32_t fixedSize = 0;
    if (level.fixed != nullptr && !level.fixed(start, length, &fixedSize)) {
        return;
    }
    uint32_t offset = 6 + fixedSize;
    bool known = false;
    while (!In().Failed() && offset < length) {
        if (!In().SeekTo(start + offset)) {
            return;
        }
        const uint16_t childId = In().U16();
        const ChildRule* rule = FindRule(level, childId);
        if (rule == nullptr && !known) {
            // Nothing recognised yet at this level: step over two bytes.
            offset += 2;
            continue;
        }
        if (declared - offset < 6) {
            In().Fail(kSizeMismatch);
            return;
        }
        const uint32_t childLength = In().U32();
        if (In().Failed()) {
            return;
        }
        if (childLength < 6 || childLength > declared - offset) {
            In().Fail(kSizeMismatch);
            return;
        }
        if (childLength > length - offset) {
            In().Fail("Unexpected end of 3DS file");
            return;
        }
        if (rule == nullptr) {
            LogPriorityLine(8, "Skipping Unknown/Uncoded data");
        } else {
            known = true;
            if (rule->message != nullptr) {
                LogPriorityLine(8, "%s", rule->message);
            }
            if (rule->read != nullptr) {
                if (!In().SeekTo(start + offset)) {
                    return;
                }
                rule->read(start + offset, childLength);
            }
        }
        offset += childLength;
    }
    if (In().Failed()) {
        return;
    }
    if (level.finish != nullptr) {
        level.finish();
    }
    In().SeekTo(start + length);
}

// ---- Leaves ----

// A leaf's header; the leaf's length was checked by its parent.
bool LeafHeader()
{
    uint16_t id;
    uint32_t length;
    return ReadHeader(&id, &length, false);
}

// The vertex array of the current object for count vertices: made when missing, and refused
// when it holds another count.
bool PrepareVertices(Object3ds* o, uint16_t count)
{
    if (o->vertices == nullptr) {
        if (count == 0) {
            return true;
        }
        o->vertices = AllocRecords<Vertex3ds>(count, "3ds Verts");
        if (o->vertices == nullptr) {
            return false;
        }
        o->vertexCount = count;
        LogPriorityLine(7, "Created 3DS verts : %ld", static_cast<long>(count));
        return true;
    }
    if (o->vertexCount != count) {
        In().Fail("Inconsistent vertex count");
        return false;
    }
    return true;
}

void ReadVertexList(uint32_t start, uint32_t length)
{
    Object3ds* o = g_reader.current;
    if (!LeafHeader() || o == nullptr) {
        return;
    }
    const uint16_t count = In().U16();
    LogPriorityLine(7, "Vertex count : %d", static_cast<int>(count));
    if (!Fits(start + length, static_cast<uint64_t>(count) * 12) || !PrepareVertices(o, count)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const float x = In().F32();
        const float y = In().F32();
        const float z = In().F32();
        if (Logs(7)) {
            LogPriorityLine(7, "Read vertex %5d : %10.3f,%10.3f,%10.3f", static_cast<int>(i), static_cast<double>(x),
                            static_cast<double>(y), static_cast<double>(z));
        }
        Vertex3ds& v = o->vertices[i];
        v.x = -x;
        v.y = z;
        v.z = y;
    }
}

void ReadMapCoords(uint32_t start, uint32_t length)
{
    Object3ds* o = g_reader.current;
    if (!LeafHeader() || o == nullptr) {
        return;
    }
    const uint16_t count = In().U16();
    LogPriorityLine(7, "Map coord count : %d", static_cast<int>(count));
    if (!Fits(start + length, static_cast<uint64_t>(count) * 8) || !PrepareVertices(o, count)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const float u = In().F32();
        const float v = In().F32();
        if (Logs(8)) {
            LogPriorityLine(8, "Read vertex %5d : %10.3f,%10.3f", static_cast<int>(i), static_cast<double>(u),
                            static_cast<double>(v));
        }
        o->vertices[i].u = u;
        o->vertices[i].v = v;
    }
}

void ReadLocalMatrix(uint32_t start, uint32_t length)
{
    Object3ds* o = g_reader.current;
    In().Skip(6);
    if (o == nullptr || !Fits(start + length, 48)) {
        return;
    }
    float* m = o->localMatrix;
    for (int32_t i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            m[row * 4 + column] = In().F32();
        }
    }
    o->localExtra[0] = o->localExtra[1] = o->localExtra[2] = 0;
}

void ReadFloatColour(uint32_t start, uint32_t length)
{
    if (!LeafHeader() || !Fits(start + length, 12)) {
        return;
    }
    for (uint8_t& component : g_reader.colour) {
        component = ColourByte(In().F32());
    }
}

void ReadByteColour(uint32_t start, uint32_t length)
{
    if (!LeafHeader() || !Fits(start + length, 3)) {
        return;
    }
    for (uint8_t& component : g_reader.colour) {
        component = In().U8();
    }
}

// ---- Face list ----

void ReadFaceGroup(Object3ds* o, uint32_t end)
{
    char name[kNameBufferSize];
    if (ReadName(name, kNameBufferSize, end) == 0) {
        return;
    }
    const Material3ds* material = Find3DSMaterialByName(name);
    if (o->groupCount < 0xFFFF) {
        ++o->groupCount;
    }
    if (!Fits(end, 2)) {
        return;
    }
    const uint16_t count = In().U16();
    if (!Fits(end, static_cast<uint64_t>(count) * 2)) {
        return;
    }
    const uint16_t id = material != nullptr ? material->id : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t face = In().U16();
        if (face < o->faceCount) {
            o->faces[face].materialId = id;
        }
    }
}

// The distinct material ids of the faces, in the order they first appear; the walk ends when
// the list is full. Only the entries filled are walked by the builder.
void BuildMaterialIdList(Object3ds* o)
{
    MemFree(o->materialIds);
    o->materialIds = nullptr;
    o->filledIdCount = 0;
    if (o->groupCount == 0 || o->faceCount == 0) {
        return;
    }
    o->materialIds = AllocRecords<uint16_t>(o->groupCount, "3ds Material Id list");
    if (o->materialIds == nullptr) {
        return;
    }
    o->materialIds[0] = o->faces[0].materialId;
    o->filledIdCount = 1;
    for (uint32_t f = 1; f < o->faceCount && o->filledIdCount < o->groupCount; ++f) {
        const uint16_t id = o->faces[f].materialId;
        bool listed = false;
        for (uint32_t e = 0; e < o->groupCount && !listed; ++e) {
            listed = o->materialIds[e] == id;
        }
        if (!listed) {
            o->materialIds[o->filledIdCount++] = id;
        }
    }
}

void ReadFaceList(uint32_t start, uint32_t length)
{
    Object3ds* o = g_reader.current;
    if (!LeafHeader() || o == nullptr) {
        return;
    }
    const uint16_t count = In().U16();
    LogPriorityLine(7, "Face count : %d", static_cast<int>(count));
    const uint32_t end = start + length;
    if (!Fits(end, static_cast<uint64_t>(count) * 8)) {
        return;
    }
    if (o->faces != nullptr) {
        LogPriorityLine(7, "Cleared 3DS polys : %ld", static_cast<long>(o->faceCount));
        MemFree(o->faces);
        o->faces = nullptr;
        o->faceCount = 0;
    }
    o->faces = AllocRecords<Poly3ds>(count, "3ds Polys");
    if (o->faces == nullptr) {
        return;
    }
    o->faceCount = count;
    LogPriorityLine(7, "Created 3DS polys : %ld", static_cast<long>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t a = In().U16();
        const uint16_t b = In().U16();
        const uint16_t c = In().U16();
        const uint16_t flags = In().U16();
        if (Logs(7)) {
            LogPriorityLine(7, "Read face %5d : %5d,%5d,%5d,%5d,%5d,%5d", static_cast<int>(i), static_cast<int>(a),
                            static_cast<int>(b), static_cast<int>(c), (flags >> 2) & 1, (flags >> 1) & 1, flags & 1);
        }
        Poly3ds& p = o->faces[i];
        p.index[0] = c;
        p.index[1] = b;
        p.index[2] = a;
    }
    uint32_t offset = 8 + 8u * count;
    while (!In().Failed() && offset < length) {
        if (!In().SeekTo(start + offset)) {
            return;
        }
        if (length - offset < 6) {
            In().Fail(kSizeMismatch);
            return;
        }
        const uint16_t id = In().U16();
        const uint32_t subLength = In().U32();
        if (In().Failed()) {
            return;
        }
        if (subLength < 6 || subLength > length - offset) {
            In().Fail(kSizeMismatch);
            return;
        }
        if (id == 0x4130) {
            ReadFaceGroup(o, start + offset + subLength);
        }
        offset += subLength;
    }
    if (!In().Failed()) {
        BuildMaterialIdList(o);
        In().SeekTo(end);
    }
}

// ---- Levels with fixed fields or results ----

bool ObjectFixed(uint32_t start, uint32_t length, uint32_t* size)
{
    char name[kNameBufferSize];
    *size = ReadName(name, kNameBufferSize, start + length);
    if (*size == 0) {
        return false;
    }
    Object3ds* o = AllocRecords<Object3ds>(1, "3ds Object");
    if (o == nullptr) {
        return false;
    }
    o->next = g_reader.objects;
    g_reader.objects = o;
    g_reader.current = o;
    return true;
}

bool LightFixed(uint32_t start, uint32_t length, uint32_t* size)
{
    if (!Fits(start + length, 12)) {
        return false;
    }
    for (float& p : g_reader.lightPosition) {
        p = In().F32() * g_reader.scale;
    }
    LogPriorityLine(7, "Light pos : %10.3f,%10.3f,%10.3f", static_cast<double>(g_reader.lightPosition[0]),
                    static_cast<double>(g_reader.lightPosition[1]), static_cast<double>(g_reader.lightPosition[2]));
    // A light's colour before any colour chunk is black.
    std::memset(g_reader.colour, 0, sizeof g_reader.colour);
    *size = 12;
    return true;
}

void LogLightColour()
{
    LogPriorityLine(7, "Light col : %3hd,%3hd,%3hd", static_cast<short>(g_reader.colour[0]),
                    static_cast<short>(g_reader.colour[1]), static_cast<short>(g_reader.colour[2]));
}

void ReadLightFloatColour(uint32_t start, uint32_t length)
{
    ReadFloatColour(start, length);
    LogLightColour();
}

void ReadLightByteColour(uint32_t start, uint32_t length)
{
    ReadByteColour(start, length);
    LogLightColour();
}

void ReadInnerRange(uint32_t start, uint32_t length)
{
    In().Skip(6);
    if (Fits(start + length, 4)) {
        In().F32();  // not used
    }
}

void ReadOuterRange(uint32_t start, uint32_t length)
{
    In().Skip(6);
    if (!Fits(start + length, 4)) {
        return;
    }
    const float range = In().F32() * g_reader.scale;
    Light3ds* light = AllocRecords<Light3ds>(1, "3ds Light");
    if (light == nullptr) {
        return;
    }
    light->x = g_reader.lightPosition[0];
    light->y = g_reader.lightPosition[1];
    light->z = g_reader.lightPosition[2];
    light->range = range;
    light->r = g_reader.colour[0];
    light->g = g_reader.colour[1];
    light->b = g_reader.colour[2];
    light->next = g_reader.lights;
    g_reader.lights = light;
    LogLightColour();
}

bool MaterialFixed(uint32_t, uint32_t, uint32_t* size)
{
    *size = 0;
    Material3ds* m = AllocRecords<Material3ds>(1, "3ds Material");
    if (m == nullptr) {
        return false;
    }
    m->id = g_reader.materialNumber;
    LogPriorityLine(7, "Create Material : %d", static_cast<int>(m->id));
    ++g_reader.materialNumber;
    m->next = g_reader.materials;
    g_reader.materials = m;
    m->id = g_materialIdCounter++;
    m->specularFlag = 0;
    g_reader.material = m;
    std::memset(g_reader.nameBuffer, 0, sizeof g_reader.nameBuffer);
    std::memset(g_reader.mapBuffer, 0, sizeof g_reader.mapBuffer);
    return true;
}

void ReadMaterialName(uint32_t start, uint32_t length)
{
    In().Skip(6);
    ReadName(g_reader.nameBuffer, kMaterial3dsNameSize, start + length);
}

void ReadMapName(uint32_t start, uint32_t length)
{
    // The map's percentage chunk and the header of its name chunk come first.
    In().Skip(6);
    if (Fits(start + length, 14)) {
        In().Skip(14);
        ReadName(g_reader.mapBuffer, kMaterial3dsNameSize, start + length);
    }
}

void MaterialFinish()
{
    // Only a material with both a name and a map keeps them.
    Material3ds* m = g_reader.material;
    if (m != nullptr && g_reader.nameBuffer[0] != '\0' && g_reader.mapBuffer[0] != '\0') {
        StrCopyN(m->name, g_reader.nameBuffer, kMaterial3dsNameSize);
        StrCopyN(m->mapName, g_reader.mapBuffer, kMaterial3dsNameSize);
    }
}

void WalkColourLevel();

void LogMaterialColour(const char* format, const uint8_t* c)
{
    LogPriorityLine(7, format, static_cast<short>(c[0]), static_cast<short>(c[1]), static_cast<short>(c[2]));
}

void SetColour(uint8_t* out, const uint8_t* c)
{
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 255;
}

void ReadAmbient(uint32_t, uint32_t)
{
    WalkColourLevel();
    Material3ds* m = g_reader.material;
    if (In().Failed() || m == nullptr) {
        return;
    }
    SetColour(m->ambient, g_reader.colour);
    LogMaterialColour("Mat ambient col : %3hd,%3hd,%3hd", m->ambient);
}

void ReadDiffuse(uint32_t, uint32_t)
{
    WalkColourLevel();
    Material3ds* m = g_reader.material;
    if (In().Failed() || m == nullptr) {
        return;
    }
    uint8_t* c = g_reader.colour;
    if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
        c[0] = c[1] = c[2] = 255;
    }
    SetColour(m->diffuse, c);
    LogMaterialColour("Mat diffuse col : %3hd,%3hd,%3hd", m->diffuse);
}

void ReadSpecular(uint32_t, uint32_t)
{
    WalkColourLevel();
    Material3ds* m = g_reader.material;
    if (In().Failed() || m == nullptr) {
        return;
    }
    const uint8_t* c = g_reader.colour;
    SetColour(m->specular, c);
    if (c[0] >= 10 && c[1] >= 10 && c[2] >= 10) {
        m->specularFlag = 1;
    }
    LogMaterialColour("Mat specular col : %3hd,%3hd,%3hd", m->specular);
}

// ---- The level tables ----

void WalkEditor(uint32_t, uint32_t);
void WalkObject(uint32_t, uint32_t);
void WalkTrimesh(uint32_t, uint32_t);
void WalkLight(uint32_t, uint32_t);
void WalkMaterial(uint32_t, uint32_t);

const ChildRule kPrimaryRules[] = {
    {0x3D3D, WalkEditor, "Found Editor data"},
    {0xB000, nullptr, "Skipping Keyframe data"},
};

const ChildRule kEditorRules[] = {
    {0x4000, WalkObject, "Found Object data"},  {0xAFFF, WalkMaterial, "Found Material data"},
    {0x2100, nullptr, "Skipping Ambient data"}, {0x1200, nullptr, "Skipping Background data"},
    {0x7001, nullptr, "Skipping View data"},    {0x1100, nullptr, "Skipping Unknown data"},
    {0x1201, nullptr, "Skipping Unknown data"}, {0x1300, nullptr, "Skipping Unknown data"},
    {0x1400, nullptr, "Skipping Unknown data"}, {0x1420, nullptr, "Skipping Unknown data"},
    {0x1450, nullptr, "Skipping Unknown data"}, {0x1500, nullptr, "Skipping Unknown data"},
    {0x2200, nullptr, "Skipping Unknown data"}, {0x2201, nullptr, "Skipping Unknown data"},
    {0x2210, nullptr, "Skipping Unknown data"}, {0x2300, nullptr, "Skipping Unknown data"},
    {0x2302, nullptr, "Skipping Unknown data"}, {0x3000, nullptr, "Skipping Unknown data"},
};

const ChildRule kObjectRules[] = {
    {0x4100, WalkTrimesh, "Found TriMesh data"}, {0x4600, WalkLight, "Found Light data"},
    {0x4700, nullptr, "Skipping Camera data"},   {0x4010, nullptr, "Skipping Unknown data"},
    {0x4012, nullptr, "Skipping Unknown data"},
};

const ChildRule kTrimeshRules[] = {
    {0x4110, ReadVertexList, "Found Vertex list data"},
    {0x4120, ReadFaceList, "Found Face list data"},
    {0x4140, ReadMapCoords, "Found Mapping coord list data"},
    {0x4160, ReadLocalMatrix, "Found Local coordinate data"},
    {0x4111, nullptr, "Skipping Face list (2) data"},
    {0x4130, nullptr, "Skipping Face material data"},
    {0x4165, nullptr, "Skipping Visibility data"},
};

const ChildRule kLightRules[] = {
    {0x0010, ReadLightFloatColour, "Found RGB colour data"},
    {0x0011, ReadLightByteColour, "Found True colour data"},
    {0x4659, ReadInnerRange, "Found inner radius data"},
    {0x465A, ReadOuterRange, "Found outer radius data"},
    {0x4610, nullptr, "Skipping Spotlight data"},
    {0x4620, nullptr, "Skipping Light off data"},
    {0x465B, nullptr, "Skipping multiply data"},
};

#define SKIP_UNKNOWN(id)                                                                                               \
    {                                                                                                                  \
        id, nullptr, "Skipping Unknown data"                                                                           \
    }
const ChildRule kMaterialRules[] = {
    {0xA000, ReadMaterialName, "Reading material name data"},
    {0xA200, ReadMapName, "Reading Texmap name data"},
    {0xA010, ReadAmbient, nullptr},
    {0xA020, ReadDiffuse, nullptr},
    {0xA030, ReadSpecular, nullptr},
    SKIP_UNKNOWN(0xA040),
    SKIP_UNKNOWN(0xA041),
    SKIP_UNKNOWN(0xA042),
    SKIP_UNKNOWN(0xA050),
    SKIP_UNKNOWN(0xA052),
    SKIP_UNKNOWN(0xA053),
    SKIP_UNKNOWN(0xA080),
    SKIP_UNKNOWN(0xA081),
    SKIP_UNKNOWN(0xA082),
    SKIP_UNKNOWN(0xA083),
    SKIP_UNKNOWN(0xA084),
    SKIP_UNKNOWN(0xA085),
    SKIP_UNKNOWN(0xA086),
    SKIP_UNKNOWN(0xA087),
    SKIP_UNKNOWN(0xA088),
    SKIP_UNKNOWN(0xA08A),
    SKIP_UNKNOWN(0xA08C),
    SKIP_UNKNOWN(0xA08E),
    SKIP_UNKNOWN(0xA100),
    SKIP_UNKNOWN(0xA204),
    SKIP_UNKNOWN(0xA210),
    SKIP_UNKNOWN(0xA220),
    SKIP_UNKNOWN(0xA230),
    SKIP_UNKNOWN(0xA240),
    SKIP_UNKNOWN(0xA250),
    SKIP_UNKNOWN(0xA252),
    SKIP_UNKNOWN(0xA300),
    SKIP_UNKNOWN(0xA310),
    SKIP_UNKNOWN(0xA320),
    SKIP_UNKNOWN(0xA321),
    SKIP_UNKNOWN(0xA322),
    SKIP_UNKNOWN(0xA324),
    SKIP_UNKNOWN(0xA325),
    SKIP_UNKNOWN(0xA326),
    SKIP_UNKNOWN(0xA328),
    SKIP_UNKNOWN(0xA32A),
    SKIP_UNKNOWN(0xA32C),
    SKIP_UNKNOWN(0xA32E),
    SKIP_UNKNOWN(0xA330),
    SKIP_UNKNOWN(0xA332),
    SKIP_UNKNOWN(0xA334),
    SKIP_UNKNOWN(0xA336),
    SKIP_UNKNOWN(0xA338),
    SKIP_UNKNOWN(0xA33A),
    SKIP_UNKNOWN(0xA33C),
    SKIP_UNKNOWN(0xA33D),
    SKIP_UNKNOWN(0xA33E),
    SKIP_UNKNOWN(0xA340),
    SKIP_UNKNOWN(0xA342),
    SKIP_UNKNOWN(0xA344),
    SKIP_UNKNOWN(0xA346),
    SKIP_UNKNOWN(0xA348),
    SKIP_UNKNOWN(0xA34A),
    SKIP_UNKNOWN(0xA34C),
    SKIP_UNKNOWN(0xA350),
    SKIP_UNKNOWN(0xA351),
    SKIP_UNKNOWN(0xA352),
    SKIP_UNKNOWN(0xA353),
    SKIP_UNKNOWN(0xA354),
    SKIP_UNKNOWN(0xA356),
    SKIP_UNKNOWN(0xA358),
    SKIP_UNKNOWN(0xA35A),
    SKIP_UNKNOWN(0xA35C),
    SKIP_UNKNOWN(0xA360),
    SKIP_UNKNOWN(0xA362),
    SKIP_UNKNOWN(0xA364),
    SKIP_UNKNOWN(0xA366),
    SKIP_UNKNOWN(0xA368),
};
#undef SKIP_UNKNOWN

const ChildRule kColourRules[] = {
    {0x0010, ReadFloatColour, nullptr},
    {0x0011, ReadByteColour, nullptr},
};

template <size_t N>
constexpr Level MakeLevel(const ChildRule (&rules)[N], bool logBytes = false,
                          bool (*fixed)(uint32_t, uint32_t, uint32_t*) = nullptr, void (*finish)() = nullptr)
{
    return Level{logBytes, fixed, rules, N, finish};
}

const Level kPrimaryLevel = MakeLevel(kPrimaryRules);
const Level kEditorLevel = MakeLevel(kEditorRules);
const Level kObjectLevel = MakeLevel(kObjectRules, false, ObjectFixed);
const Level kTrimeshLevel = MakeLevel(kTrimeshRules);
const Level kLightLevel = MakeLevel(kLightRules, false, LightFixed);
const Level kMaterialLevel = MakeLevel(kMaterialRules, true, MaterialFixed, MaterialFinish);
const Level kColourLevel = MakeLevel(kColourRules, true);

void WalkEditor(uint32_t, uint32_t)
{
    WalkLevel(kEditorLevel);
}

void WalkObject(uint32_t, uint32_t)
{
    WalkLevel(kObjectLevel);
}

void WalkTrimesh(uint32_t, uint32_t)
{
    WalkLevel(kTrimeshLevel);
}

void WalkLight(uint32_t, uint32_t)
{
    WalkLevel(kLightLevel);
}

void WalkMaterial(uint32_t, uint32_t)
{
    WalkLevel(kMaterialLevel);
    g_reader.material = nullptr;
}

void WalkColourLevel()
{
    // A colour chunk without a colour inside gives black.
    std::memset(g_reader.colour, 0, sizeof g_reader.colour);
    WalkLevel(kColourLevel);
}

// ---- The main chunk ----

void ReadMainChunk()
{
    const uint16_t id = In().U16();
    const uint32_t length = In().U32();
    if (In().Failed()) {
        return;
    }
    if (id != 0x4D4D) {
        In().Fail("no main block found");
        return;
    }
    LogPriorityLine(6, "Loading %s block", ChunkDisplayName(id));
    In().SetLimit(length);
    In().Skip(6);
    const uint8_t version = In().U8();
    if (In().Failed()) {
        return;
    }
    if (version < 3) {
        char message[64];
        std::snprintf(message, sizeof message, "Un-supported file version : %hd", static_cast<short>(version));
        In().Fail(message);
        return;
    }
    LogPriorityLine(5, "3DS File version : %hd", static_cast<short>(version));
    if (In().SeekTo(0)) {
        WalkLevel(kPrimaryLevel);
    }
}

struct ChunkName {
    uint16_t id;
    const char* name;
};

const ChunkName kChunkNames[] = {
    {0x0010, "RGB colour"},      {0x0011, "True colour"},   {0x1200, "Background"},
    {0x2100, "Ambient"},         {0x3D3D, "3D Editor"},     {0x4000, "Object"},
    {0x4100, "Trimesh"},         {0x4110, "Vertex list"},   {0x4111, "Face list type2"},
    {0x4120, "Face list type1"}, {0x4130, "face mat list"}, {0x4140, "Map coord list"},
    {0x4160, "Local Coord"},     {0x4165, "Visibility"},    {0x4600, "Light"},
    {0x4D4D, "Primary"},         {0x7001, "View"},          {0xA010, "Mat Ambient"},
    {0xA020, "Mat Diffuse"},     {0xA030, "Mat Specular"},  {0xAFFF, "Material"},
    {0xB000, "Keyframe"},
};

}  // namespace

const char* ChunkDisplayName(uint16_t id)
{
    for (const ChunkName& entry : kChunkNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return "INVALID OPCODE";
}

void Reset3DSReader()
{
    FreeStores();
}

void Clear3DSVertices(Object3ds* object)
{
    if (object == nullptr || object->vertices == nullptr) {
        return;
    }
    LogPriorityLine(7, "Cleared 3DS verts : %ld", static_cast<long>(object->vertexCount));
    MemFree(object->vertices);
    object->vertices = nullptr;
    object->vertexCount = 0;
}

void Clear3DSFaces(Object3ds* object)
{
    if (object == nullptr || object->faces == nullptr) {
        return;
    }
    LogPriorityLine(7, "Cleared 3DS polys : %ld", static_cast<long>(object->faceCount));
    MemFree(object->faces);
    object->faces = nullptr;
    object->faceCount = 0;
}

void Free3DSObjects()
{
    while (Object3ds* o = g_reader.objects) {
        g_reader.objects = o->next;
        Clear3DSVertices(o);
        Clear3DSFaces(o);
        MemFree(o->materialIds);
        MemFree(o);
    }
    g_reader.current = nullptr;
}

void Free3DSLights()
{
    while (Light3ds* l = g_reader.lights) {
        g_reader.lights = l->next;
        MemFree(l);
    }
}

Object3ds* First3DSObject()
{
    return g_reader.objects;
}

Light3ds* First3DSLight()
{
    return g_reader.lights;
}

float Current3DSScale()
{
    return g_reader.scale;
}

Material3ds* Find3DSMaterialById(uint16_t id)
{
    for (Material3ds* m = g_reader.materials; m != nullptr; m = m->next) {
        if (m->id == id) {
            return m;
        }
    }
    return nullptr;
}

Material3ds* Find3DSMaterialByName(const char* name)
{
    for (Material3ds* m = g_reader.materials; m != nullptr; m = m->next) {
        if (NameEqualNoCase(m->name, name)) {
            return m;
        }
    }
    return nullptr;
}

namespace {

// The read of the file at the cursor: the stores freed, the main chunk walked into them.
void ReadOpenFile(const char* name, float scale)
{
    g_reader.scale = scale;
    FreeStores();
    LogLine("Reading 3DS file : %s", name != nullptr ? name : "");
    ReadMainChunk();
}

void BuildAndFree(Build3dsCallback build)
{
    if (build != nullptr) {
        build();
    }
    FreeStores();
}

}  // namespace

bool Open3DSFile(const char* fileName)
{
    Close3DSFile();
    FILE* file = fileName != nullptr ? PlatformOpenFile(fileName, "rb") : nullptr;
    if (file == nullptr) {
        LogWarningLine("Failed to open %s", fileName != nullptr ? fileName : "");
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        std::rewind(file);
    }
    if (size < 0 || size > kMax3dsFileSize) {
        std::fclose(file);
        LogErrorLine("Cannot read 3DS file %s", fileName);
        return false;
    }
    const uint32_t bytes = static_cast<uint32_t>(size);
    uint8_t* data = static_cast<uint8_t*>(MemAllocRaw(bytes > 0 ? bytes : 1u, "3ds File", kTrackLineBuffer));
    const bool read = data != nullptr && std::fread(data, 1, bytes, file) == bytes;
    std::fclose(file);
    if (!read) {
        MemFree(data);
        LogErrorLine("Cannot read 3DS file %s", fileName);
        return false;
    }
    g_reader.fileBytes = data;
    In().Begin(data, bytes);
    return true;
}

void Close3DSFile()
{
    if (g_reader.fileBytes == nullptr) {
        return;
    }
    In().Begin(nullptr, 0);
    MemFree(g_reader.fileBytes);
    g_reader.fileBytes = nullptr;
}

uint32_t Read3DSLongName(char* dest, int32_t size)
{
    if (dest == nullptr || size < 1) {
        return 0;
    }
    if (g_reader.fileBytes == nullptr) {
        StrCopyN(dest, "Default Name", size);
        return 0;
    }
    return ReadNameKeeping(dest, size, size - 1, In().Size(), "Read long name : %s");
}

void Read3DSMemory(const uint8_t* data, uint32_t size, const char* name, float scale, Build3dsCallback build)
{
    Close3DSFile();
    In().Begin(data, size);
    ReadOpenFile(name, scale);
    In().Begin(nullptr, 0);
    BuildAndFree(build);
}

void Read3DSFile(const char* fileName, float scale, Build3dsCallback build)
{
    if (!Open3DSFile(fileName)) {
        return;
    }
    ReadOpenFile(fileName, scale);
    Close3DSFile();
    BuildAndFree(build);
}

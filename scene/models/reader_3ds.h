#pragma once
// The 3DS reader: one binary 3DS model file into the working stores (stores_3ds.h), then the
// caller's build, then the stores are freed again. It knows a fixed subset of the chunk tree
// and passes over the rest. Each reader has one set of stores, so its reads never overlap and
// a build must not start another read on the reader that called it. Progress goes to the log
// at priorities 5 to 8; every problem in a file is an error, after which nothing more is read
// and the build still runs on what was read.
#include <cstddef>
#include <cstdint>

#include "scene/models/input_3ds.h"
#include "scene/models/stores_3ds.h"

class Reader3ds;

// What a read hands its stores to, with the caller's own state: the stores are the reader's
// until Build returns.
class Build3ds {
public:
    virtual void Build(Reader3ds& reader) = 0;

protected:
    ~Build3ds() = default;
};

// One reader: one file and one set of stores at a time, and the chunk walk over them. A load
// may own one for itself; the free functions below are the entry points of one program-wide
// reader.
class Reader3ds {
public:
    Reader3ds() = default;
    ~Reader3ds();
    Reader3ds(const Reader3ds&) = delete;
    Reader3ds& operator=(const Reader3ds&) = delete;

    // The whole read of a file (opened through the platform's file lookup) or of an image in
    // memory (name is only logged): the stores filled, handed to build, freed again. A file
    // that cannot be opened gives a warning and no build.
    void ReadFile(const char* fileName, float scale, Build3ds& build);
    void ReadMemory(const uint8_t* data, uint32_t size, const char* name, float scale, Build3ds& build);

    bool Open(const char* fileName);
    void Close();
    // Reads an image in memory without taking it (closing a file opened before).
    void BeginMemory(const uint8_t* data, uint32_t size);
    void EndMemory();
    // The read of the file at the cursor: the stores freed, the main chunk walked into them.
    void ReadOpenFile(const char* name, float scale);
    void BuildAndFree(Build3ds& build);
    uint32_t ReadLongName(char* dest, int32_t size);

    // Every store and the materials (the per-file material number starts again at 1).
    void FreeStores();
    void FreeObjects();
    void FreeLights();

    Object3ds* Objects() const { return objects_; }
    Light3ds* Lights() const { return lights_; }
    float Scale() const { return scale_; }
    Material3ds* FindMaterialById(uint16_t id) const;
    Material3ds* FindMaterialByName(const char* name) const;

private:
    using ReadChild = void (Reader3ds::*)(uint32_t start, uint32_t length);

    struct ChildRule {
        uint16_t id;
        ReadChild read;       // null: skipped by its length
        const char* message;  // logged at kLogLevel3dsWalk; null for none
    };

    struct Level {
        bool logBytes;
        // Reads the fixed fields; their size is added to the offset. False after an error.
        bool (Reader3ds::*fixed)(uint32_t start, uint32_t length, uint32_t* size);
        const ChildRule* rules;
        size_t ruleCount;
        void (Reader3ds::*finish)();  // once the children are read
    };

    template <size_t N>
    static constexpr Level MakeLevel(const ChildRule (&rules)[N], bool logBytes = false,
                                     bool (Reader3ds::*fixed)(uint32_t, uint32_t, uint32_t*) = nullptr,
                                     void (Reader3ds::*finish)() = nullptr)
    {
        return Level{logBytes, fixed, rules, N, finish};
    }
    static const ChildRule* FindRule(const Level& level, uint16_t id);
    // A child passed over by its length as data the reader does not know.
    static constexpr ChildRule SkipUnknown(uint16_t id) { return ChildRule{id, nullptr, "Skipping Unknown data"}; }

    // The shared pieces of the chunk walk.
    template <typename T>
    T* AllocRecords(uint32_t count, const char* tag);
    uint32_t Remaining(uint32_t chunkEnd);
    bool Fits(uint32_t chunkEnd, uint64_t bytes);
    bool ReadHeader(uint16_t* id, uint32_t* length, bool logBytes);
    uint32_t ReadNameKeeping(char* dest, int32_t destSize, int32_t keep, uint32_t chunkEnd, const char* logLine);
    uint32_t ReadName(char* dest, int32_t destSize, uint32_t chunkEnd);
    void WalkLevel(const Level& level);
    // Leaves.
    bool LeafHeader();
    bool PrepareVertices(Object3ds* o, uint16_t count);
    // The start of a leaf of per-vertex records (recordBytes each): its header, the count
    // (logged with countLine) and the current object's vertex array for that many. The count,
    // or -1 when nothing is to be read.
    int32_t BeginVertexRecords(uint32_t start, uint32_t length, const char* countLine, uint32_t recordBytes);
    void ReadVertexList(uint32_t start, uint32_t length);
    void ReadMapCoords(uint32_t start, uint32_t length);
    void ReadLocalMatrix(uint32_t start, uint32_t length);
    void ReadFloatColour(uint32_t start, uint32_t length);
    void ReadByteColour(uint32_t start, uint32_t length);
    // The face list.
    void ReadFaceGroup(Object3ds* o, uint32_t end);
    void BuildMaterialIdList(Object3ds* o);
    void ReadFaceList(uint32_t start, uint32_t length);
    // Levels with fixed fields or results.
    bool ObjectFixed(uint32_t start, uint32_t length, uint32_t* size);
    bool LightFixed(uint32_t start, uint32_t length, uint32_t* size);
    void LogLightColour();
    void ReadLightFloatColour(uint32_t start, uint32_t length);
    void ReadLightByteColour(uint32_t start, uint32_t length);
    void ReadInnerRange(uint32_t start, uint32_t length);
    void ReadOuterRange(uint32_t start, uint32_t length);
    bool MaterialFixed(uint32_t, uint32_t, uint32_t* size);
    void ReadMaterialName(uint32_t start, uint32_t length);
    void ReadMapName(uint32_t start, uint32_t length);
    void MaterialFinish();
    void ReadAmbient(uint32_t, uint32_t);
    void ReadDiffuse(uint32_t, uint32_t);
    void ReadSpecular(uint32_t, uint32_t);
    // The levels and the main chunk.
    void WalkEditor(uint32_t, uint32_t);
    void WalkObject(uint32_t, uint32_t);
    void WalkTrimesh(uint32_t, uint32_t);
    void WalkLight(uint32_t, uint32_t);
    void WalkMaterial(uint32_t, uint32_t);
    void WalkColourLevel();
    void ReadMainChunk();

    // What each level reads and what it passes over.
    static const ChildRule kPrimaryRules[];
    static const ChildRule kEditorRules[];
    static const ChildRule kObjectRules[];
    static const ChildRule kTrimeshRules[];
    static const ChildRule kLightRules[];
    static const ChildRule kMaterialRules[];
    static const ChildRule kColourRules[];
    static const Level kPrimaryLevel;
    static const Level kEditorLevel;
    static const Level kObjectLevel;
    static const Level kTrimeshLevel;
    static const Level kLightLevel;
    static const Level kMaterialLevel;
    static const Level kColourLevel;

    Input3ds input_;
    uint8_t* fileBytes_ = nullptr;  // the contents of the file opened, or null
    float scale_ = 1.0f;
    Object3ds* objects_ = nullptr;
    Object3ds* current_ = nullptr;
    Light3ds* lights_ = nullptr;
    Material3ds* materials_ = nullptr;
    uint16_t materialNumber_ = 1;  // per file
    // Program-wide, shared by every reader: ids of materials from different files never meet.
    static inline uint16_t materialIdCounter_ = 1;
    // Scratch of the level being read.
    uint8_t colour_[3] = {};
    float lightPosition_[3] = {};
    Material3ds* material_ = nullptr;
    char nameBuffer_[kMaterial3dsNameSize] = {};
    char mapBuffer_[kMaterial3dsNameSize] = {};
};

// The program-wide reader's entry points. Its build callback takes nothing and reads the
// stores through the functions below.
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

// The chunk walk of the 3DS reader, one object with the reader's state. Every level is walked
// the same way (the level tables below give each its fixed fields and the children it
// handles); leaves read their own records. Chunk lengths are checked against their parent
// before they are used, each child is read from its own start and the walk goes on at the
// child's declared end, so a damaged length ends the read with an error instead of looping or
// reading another chunk's bytes.
#include "scene/models/reader_3ds.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/win32/files.h"
#include "scene/models/input_3ds.h"

namespace {

// A file larger than this is refused before it is read.
constexpr long kMax3dsFileSize = 1L << 30;
// The name rule keeps this many characters.
constexpr int32_t kNameKeep = 12;
// Twelve kept characters plus the terminator. The object and face-group name buffers use this
// size, so ReadName's keep bound and the buffer bound agree.
constexpr int32_t kNameBufferSize = kNameKeep + 1;
// The one message for every check that finds a length or a record count reaching past its
// enclosing chunk.
constexpr const char* kSizeMismatch = "Read size mismatch";

// The reader behind the free entry points.
Reader3ds& TheReader()
{
    // A function-local static, built on the first call. Every free entry point shares it, so its
    // stores stay between calls until the next read or Reset3DSReader frees them.
    static Reader3ds reader;
    return reader;
}

// A build callback that takes nothing, for the free entry points.
class CallbackBuild : public Build3ds {
public:
    // Build gets no reader here. The callback can reach the stores only through the free functions
    // such as First3DSObject, and they all use this same TheReader.
    explicit CallbackBuild(Build3dsCallback callback) : callback_(callback) {}
    void Build(Reader3ds&) override
    {
        // A null callback still lets the read run. BuildAndFree then frees the stores as usual.
        if (callback_ != nullptr) {
            callback_();
        }
    }

private:
    Build3dsCallback callback_;
};

// The per-record lines are many: they are formatted only when the log would keep them.
bool Logs(int32_t priority)
{
    // With no message manager nothing is formatted. A line counts as kept when its priority number
    // is at or below the manager's current priority.
    return g_messageManager != nullptr && priority <= g_messageManager->Priority();
}

// A colour component: f x 255 truncated toward zero, low 8 bits kept. No number gives 0 and
// values past the integer range are held at its ends, so every input has one result.
uint8_t ColourByte(float f)
{
    // The multiply is done in double, so a large float is compared exactly with the int32 bounds
    // below. Example: 0.5 gives 127.5, then 127. 1.2 gives 306, which keeps its low byte 50. -0.1
    // gives -25.5, then -25, whose low byte is 231.
    double v = static_cast<double>(f) * 255.0;
    if (std::isnan(v)) {
        return 0;
    }
    // Clamping keeps the int32 conversion defined. Plus infinity becomes 0x7FFFFFFF, low byte 255;
    // minus infinity becomes 0x80000000, low byte 0.
    if (v > 2147483647.0) {
        v = 2147483647.0;
    } else if (v < -2147483648.0) {
        v = -2147483648.0;
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu);
}

// Copies the three read components and forces alpha to 255, so every material colour set through
// it is opaque.
void SetColour(uint8_t* out, const uint8_t* c)
{
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 255;
}

// The components are widened to short to match the %hd fields of the format strings passed in.
void LogMaterialColour(const char* format, const uint8_t* c)
{
    LogPriorityLine(kLogLevel3dsRecord, format, static_cast<short>(c[0]), static_cast<short>(c[1]),
                    static_cast<short>(c[2]));
}

// An id and display name pair, used only by ChunkDisplayName for log lines.
struct ChunkName {
    uint16_t id;
    const char* name;
};

// Ids missing from this table still load when a level rule handles them. Only their log name
// becomes "INVALID OPCODE".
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

// What a name holds until one is read: the default, cut to the destination. The copy writes
// nothing into a destination of one byte, so its terminator is set first.
void SetDefaultName(char* dest, int32_t destSize)
{
    dest[0] = '\0';
    StrCopyN(dest, "Default Name", destSize);
}

}  // namespace

// Called at the start of every read and after every build, so the stores live only from one read
// through its build. materialNumber_ restarts at 1 here.
void Reader3ds::FreeStores()
{
    FreeObjects();
    FreeLights();
    // The loop takes the list head until it is null, so materials_ ends empty.
    while (Material3ds* m = materials_) {
        materials_ = m->next;
        MemFree(m);
    }
    material_ = nullptr;
    materialNumber_ = 1;
}

template <typename T>
T* Reader3ds::AllocRecords(uint32_t count, const char* tag)
{
    // A count of zero still allocates one record, so a non-null result always means success.
    T* records =
        static_cast<T*>(MemAlloc(static_cast<uint32_t>(sizeof(T)) * (count > 0 ? count : 1), tag, kTrackLineBuffer));
    if (records == nullptr) {
        // Failing the input fails the whole read. Every walk loop checks input_.Failed() and
        // stops.
        input_.Fail("Out of memory reading 3DS file");
    }
    return records;
}

// ---- Shared pieces of the chunk walk ----

// The number of bytes the rest of a chunk holds from the cursor, 0 when the cursor is past it.
uint32_t Reader3ds::Remaining(uint32_t chunkEnd)
{
    // Gives 0 instead of an unsigned wrap when the cursor already lies past chunkEnd.
    return input_.Position() < chunkEnd ? chunkEnd - input_.Position() : 0;
}

// The records a leaf announces must lie inside it.
bool Reader3ds::Fits(uint32_t chunkEnd, uint64_t bytes)
{
    // bytes is 64-bit, so callers can pass count times record size without wrapping. Example: 100
    // vertices of 12 bytes need 1200 bytes left before chunkEnd.
    if (bytes > Remaining(chunkEnd)) {
        input_.Fail(kSizeMismatch);
        return false;
    }
    return true;
}

// Reads a chunk header at the cursor and logs it; false after an error.
bool Reader3ds::ReadHeader(uint16_t* id, uint32_t* length, bool logBytes)
{
    *id = input_.U16();
    *length = input_.U32();
    // Checked once after both reads. A header cut short stops here before its values are logged or
    // used.
    if (input_.Failed()) {
        return false;
    }
    // logBytes comes from the level being walked. The material and colour levels log the chunk
    // length too.
    if (logBytes) {
        LogPriorityLine(kLogLevel3dsChunk, "Loading %s block : %ld bytes", ChunkDisplayName(*id),
                        static_cast<long>(*length));
    } else {
        LogPriorityLine(kLogLevel3dsChunk, "Loading %s block", ChunkDisplayName(*id));
    }
    return true;
}

// The name rule: at most keep characters are kept, but the whole name is read to its
// terminator (inside its chunk), so what follows a long name is read from the right place. The
// number of bytes read, or 0 after an error; logLine shows the name kept.
uint32_t Reader3ds::ReadNameKeeping(char* dest, int32_t destSize, int32_t keep, uint32_t chunkEnd, const char* logLine)
{
    SetDefaultName(dest, destSize);
    if (!Fits(chunkEnd, 1)) {
        return 0;
    }
    // The first byte is read on its own, so a name starting with its terminator is an error and
    // not an empty name.
    const uint8_t first = input_.U8();
    if (input_.Failed()) {
        return 0;
    }
    if (first == 0) {
        input_.Fail("Null name string found");
        return 0;
    }
    // Every character goes through the same bound, the first too: a destination of one byte
    // keeps only the terminator.
    int32_t kept = 0;
    uint8_t c = first;
    uint32_t read = 1;
    for (;;) {
        // Characters past the smaller of keep and destSize-1 are read but dropped. Example:
        // "LongMaterialName1" (17 characters), keep 12, 13-byte buffer keeps "LongMaterial" and
        // returns 18 bytes read, terminator included.
        if (kept < keep && kept < destSize - 1) {
            dest[kept++] = static_cast<char>(c);
        }
        // Checked before each further byte, so the scan never reads past chunkEnd.
        if (Remaining(chunkEnd) == 0) {
            // What was kept so far is no name: the default stands, not a mix of the two.
            SetDefaultName(dest, destSize);
            input_.Fail("Unterminated name string");
            return 0;
        }
        c = input_.U8();
        ++read;
        if (c == 0) {
            break;
        }
    }
    // kept is at most destSize-1, so the terminator stays inside dest.
    dest[kept] = '\0';
    LogPriorityLine(kLogLevel3dsRecord, logLine, dest);
    // The count includes the terminator. ObjectFixed uses it as the object's fixed-field size, so
    // that object's children are looked for right after the name.
    return read;
}

uint32_t Reader3ds::ReadName(char* dest, int32_t destSize, uint32_t chunkEnd)
{
    // The twelve-character rule, bounded by the caller's chunk end.
    return ReadNameKeeping(dest, destSize, kNameKeep, chunkEnd, "Read name      : %s");
}

// ---- The level walk ----

const Reader3ds::ChildRule* Reader3ds::FindRule(const Level& level, uint16_t id)
{
    // A linear search: the first rule with the id wins, so one id should appear once per table.
    for (size_t i = 0; i < level.ruleCount; ++i) {
        if (level.rules[i].id == id) {
            return &level.rules[i];
        }
    }
    return nullptr;
}

// Walks one chunk from its header at the cursor. start is the chunk's offset, and child offsets
// count from it: 6 header bytes, then the fixed fields, then the children.
void Reader3ds::WalkLevel(const Level& level)
{
    const uint32_t start = input_.Position();
    uint16_t id;
    uint32_t length;
    if (!ReadHeader(&id, &length, level.logBytes)) {
        return;
    }
    // The walk stops where the file does; a child that the declared length allows but the
    // file cannot hold ends the read.
    const uint32_t declared = length;
    // length is clipped to the input limit set from the main chunk. declared keeps the stated
    // length for the check that each child fits its parent as declared.
    if (length > input_.Limit() - start) {
        length = input_.Limit() - start;
    }
    uint32_t fixedSize = 0;
    // The fixed callback reads the fields after the header and reports their size. A false result
    // ends the level with no finish and no seek to its end.
    if (level.fixed != nullptr && !(this->*level.fixed)(start, length, &fixedSize)) {
        return;
    }
    uint32_t offset = 6 + fixedSize;
    bool known = false;
    while (!input_.Failed() && offset < length) {
        if (!input_.SeekTo(start + offset)) {
            return;
        }
        const uint16_t childId = input_.U16();
        const ChildRule* rule = FindRule(level, childId);
        // Until the first recognised child, unknown ids are stepped over two bytes at a time.
        // After one is known, unknown children are skipped whole by their length.
        if (rule == nullptr && !known) {
            // Nothing recognised yet at this level: step over two bytes.
            offset += 2;
            continue;
        }
        // Six bytes are needed for a child header inside the declared length. offset < length <=
        // declared, so the subtraction cannot wrap.
        if (declared - offset < 6) {
            input_.Fail(kSizeMismatch);
            return;
        }
        const uint32_t childLength = input_.U32();
        if (input_.Failed()) {
            return;
        }
        // A child length under 6 would not move the walk past its own header; a length of 0 would
        // repeat the same child forever.
        if (childLength < 6 || childLength > declared - offset) {
            input_.Fail(kSizeMismatch);
            return;
        }
        // The child fits the declared length but runs past the end of the input, so it gets its
        // own message.
        if (childLength > length - offset) {
            input_.Fail("Unexpected end of 3DS file");
            return;
        }
        if (rule == nullptr) {
            LogPriorityLine(kLogLevel3dsWalk, "Skipping Unknown/Uncoded data");
        } else {
            known = true;
            if (rule->message != nullptr) {
                LogPriorityLine(kLogLevel3dsWalk, "%s", rule->message);
            }
            if (rule->read != nullptr) {
                // Readers get the child's start and length and begin at its header, which each one
                // reads or skips itself.
                if (!input_.SeekTo(start + offset)) {
                    return;
                }
                (this->*rule->read)(start + offset, childLength);
            }
        }
        // The walk goes on at the child's declared end, whatever the reader consumed.
        offset += childLength;
    }
    if (input_.Failed()) {
        return;
    }
    // finish runs only when the whole level was walked without failure.
    if (level.finish != nullptr) {
        (this->*level.finish)();
    }
    // Leaves the cursor at this chunk's (clipped) end for callers that read on from it.
    input_.SeekTo(start + length);
}

// ---- Leaves ----

// A leaf's header; the leaf's length was checked by its parent.
bool Reader3ds::LeafHeader()
{
    uint16_t id;
    uint32_t length;
    // The header is read only to move past it and log it. Its id and length are dropped, because
    // the parent already checked them.
    return ReadHeader(&id, &length, false);
}

// The vertex array of the current object for count vertices: made when missing, and refused
// when it holds another count.
bool Reader3ds::PrepareVertices(Object3ds* o, uint16_t count)
{
    // The vertex and map-coordinate lists both call this, and whichever comes first makes the
    // array. A count of 0 with no array succeeds without allocating, and the callers' loops then
    // do nothing.
    if (o->vertices == nullptr) {
        if (count == 0) {
            return true;
        }
        o->vertices = AllocRecords<Vertex3ds>(count, "3ds Verts");
        if (o->vertices == nullptr) {
            return false;
        }
        o->vertexCount = count;
        LogPriorityLine(kLogLevel3dsRecord, "Created 3DS verts : %ld", static_cast<long>(count));
        return true;
    }
    if (o->vertexCount != count) {
        input_.Fail("Inconsistent vertex count");
        return false;
    }
    return true;
}

// Returns the record count, or -1 when there is no current object or a check fails. -1 makes the
// callers' loops run zero times. current_ is set only by ObjectFixed.
int32_t Reader3ds::BeginVertexRecords(uint32_t start, uint32_t length, const char* countLine, uint32_t recordBytes)
{
    Object3ds* o = current_;
    if (!LeafHeader() || o == nullptr) {
        return -1;
    }
    const uint16_t count = input_.U16();
    LogPriorityLine(kLogLevel3dsRecord, countLine, static_cast<int>(count));
    if (!Fits(start + length, uint64_t{count} * recordBytes) || !PrepareVertices(o, count)) {
        return -1;
    }
    return count;
}

void Reader3ds::ReadVertexList(uint32_t start, uint32_t length)
{
    const int32_t count = BeginVertexRecords(start, length, "Vertex count : %d", 12);
    Object3ds* o = current_;
    for (int32_t i = 0; i < count; ++i) {
        const float x = input_.F32();
        const float y = input_.F32();
        const float z = input_.F32();
        if (Logs(kLogLevel3dsRecord)) {
            LogPriorityLine(kLogLevel3dsRecord, "Read vertex %5d : %10.3f,%10.3f,%10.3f", i, static_cast<double>(x),
                            static_cast<double>(y), static_cast<double>(z));
        }
        Vertex3ds& v = o->vertices[i];
        // Axes are remapped as they are stored: the file's (x, y, z) becomes (-x, z, y). Example:
        // (1, 2, 3) is stored as (-1, 3, 2).
        v.x = -x;
        v.y = z;
        v.z = y;
    }
}

void Reader3ds::ReadMapCoords(uint32_t start, uint32_t length)
{
    const int32_t count = BeginVertexRecords(start, length, "Map coord count : %d", 8);
    Object3ds* o = current_;
    for (int32_t i = 0; i < count; ++i) {
        const float u = input_.F32();
        const float v = input_.F32();
        if (Logs(kLogLevel3dsWalk)) {
            LogPriorityLine(kLogLevel3dsWalk, "Read vertex %5d : %10.3f,%10.3f", i, static_cast<double>(u),
                            static_cast<double>(v));
        }
        // Texture coordinates go into the same records as positions, since both lists share the
        // count that PrepareVertices checked.
        o->vertices[i].u = u;
        o->vertices[i].v = v;
    }
}

void Reader3ds::ReadLocalMatrix(uint32_t start, uint32_t length)
{
    Object3ds* o = current_;
    // The 6-byte header is skipped without logging. 48 bytes are the twelve floats read below.
    input_.Skip(6);
    if (o == nullptr || !Fits(start + length, 48)) {
        return;
    }
    float* m = o->localMatrix;
    for (int32_t i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of a row-major 4x4, so this is the identity.
        // The four rows of three columns then overwrite the rest, and the fourth column stays 0,
        // 0, 0, 1.
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            m[row * 4 + column] = input_.F32();
        }
    }
    o->localExtra[0] = o->localExtra[1] = o->localExtra[2] = 0;
}

void Reader3ds::ReadFloatColour(uint32_t start, uint32_t length)
{
    if (!LeafHeader() || !Fits(start + length, 12)) {
        return;
    }
    // Each component of colour_ comes from one float through ColourByte; the Fits check above is
    // for three floats.
    for (uint8_t& component : colour_) {
        component = ColourByte(input_.F32());
    }
}

void Reader3ds::ReadByteColour(uint32_t start, uint32_t length)
{
    if (!LeafHeader() || !Fits(start + length, 3)) {
        return;
    }
    for (uint8_t& component : colour_) {
        component = input_.U8();
    }
}

// ---- Face list ----

void Reader3ds::ReadFaceGroup(Object3ds* o, uint32_t end)
{
    char name[kNameBufferSize];
    if (ReadName(name, kNameBufferSize, end) == 0) {
        return;
    }
    const Material3ds* material = FindMaterialByName(name);
    // groupCount counts face-material chunks, capped at 0xFFFF, even when the name matches no
    // material. It later sizes the material id list.
    if (o->groupCount < 0xFFFF) {
        ++o->groupCount;
    }
    if (!Fits(end, 2)) {
        return;
    }
    const uint16_t count = input_.U16();
    if (!Fits(end, static_cast<uint64_t>(count) * 2)) {
        return;
    }
    // A name matching no material gives id 0. Listed face numbers at or past faceCount are read
    // and ignored.
    const uint16_t id = material != nullptr ? material->id : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t face = input_.U16();
        if (face < o->faceCount) {
            o->faces[face].materialId = id;
        }
    }
}

// The distinct material ids of the faces, in the order they first appear; the walk ends when
// the list is full. Only the entries filled are walked by the builder.
void Reader3ds::BuildMaterialIdList(Object3ds* o)
{
    // The list is rebuilt from scratch each time a face list is read.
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
    // Example: face ids 2, 2, 5, 2, 7 with groupCount 3 give the list 2, 5, 7 and filledIdCount 3.
    // The outer loop stops once groupCount entries are filled.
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

void Reader3ds::ReadFaceList(uint32_t start, uint32_t length)
{
    Object3ds* o = current_;
    if (!LeafHeader() || o == nullptr) {
        return;
    }
    const uint16_t count = input_.U16();
    LogPriorityLine(kLogLevel3dsRecord, "Face count : %d", static_cast<int>(count));
    const uint32_t end = start + length;
    if (!Fits(end, static_cast<uint64_t>(count) * 8)) {
        return;
    }
    if (o->faces != nullptr) {
        LogPriorityLine(kLogLevel3dsRecord, "Cleared 3DS polys : %ld", static_cast<long>(o->faceCount));
        MemFree(o->faces);
        o->faces = nullptr;
        o->faceCount = 0;
    }
    o->faces = AllocRecords<Poly3ds>(count, "3ds Polys");
    if (o->faces == nullptr) {
        return;
    }
    o->faceCount = count;
    LogPriorityLine(kLogLevel3dsRecord, "Created 3DS polys : %ld", static_cast<long>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t a = input_.U16();
        const uint16_t b = input_.U16();
        const uint16_t c = input_.U16();
        const uint16_t flags = input_.U16();
        if (Logs(kLogLevel3dsRecord)) {
            LogPriorityLine(kLogLevel3dsRecord, "Read face %5d : %5d,%5d,%5d,%5d,%5d,%5d", static_cast<int>(i),
                            static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), (flags >> 2) & 1,
                            (flags >> 1) & 1, flags & 1);
        }
        Poly3ds& p = o->faces[i];
        // The three indices are stored in reverse order: c, b, a. The flags word is only logged.
        p.index[0] = c;
        p.index[1] = b;
        p.index[2] = a;
    }
    // Sub-chunks follow the face records: 6 header bytes, 2 count bytes, then 8 bytes per face.
    // Example: 10 faces put the first sub-chunk at offset 88.
    uint32_t offset = 8 + 8u * count;
    while (!input_.Failed() && offset < length) {
        if (!input_.SeekTo(start + offset)) {
            return;
        }
        // offset < length here, so length - offset cannot wrap.
        if (length - offset < 6) {
            input_.Fail(kSizeMismatch);
            return;
        }
        const uint16_t id = input_.U16();
        const uint32_t subLength = input_.U32();
        if (input_.Failed()) {
            return;
        }
        if (subLength < 6 || subLength > length - offset) {
            input_.Fail(kSizeMismatch);
            return;
        }
        // Only face-material chunks are read, each bounded by its own end. Other sub-chunks are
        // skipped by their length.
        if (id == 0x4130) {
            ReadFaceGroup(o, start + offset + subLength);
        }
        offset += subLength;
    }
    if (!input_.Failed()) {
        // The id list is built only once every face-material chunk has set the face ids. Then the
        // cursor moves to the list's end.
        BuildMaterialIdList(o);
        input_.SeekTo(end);
    }
}

// ---- Levels with fixed fields or results ----

bool Reader3ds::ObjectFixed(uint32_t start, uint32_t length, uint32_t* size)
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
    // New objects go to the front, so objects_ is newest first. current_ directs the following
    // trimesh leaves to this object.
    o->next = objects_;
    objects_ = o;
    current_ = o;
    return true;
}

bool Reader3ds::LightFixed(uint32_t start, uint32_t length, uint32_t* size)
{
    // Three floats of position, scaled by scale_. No axis remap is done here.
    if (!Fits(start + length, 12)) {
        return false;
    }
    for (float& p : lightPosition_) {
        p = input_.F32() * scale_;
    }
    LogPriorityLine(kLogLevel3dsRecord, "Light pos : %10.3f,%10.3f,%10.3f", static_cast<double>(lightPosition_[0]),
                    static_cast<double>(lightPosition_[1]), static_cast<double>(lightPosition_[2]));
    // A light's colour before any colour chunk is black.
    std::memset(colour_, 0, sizeof colour_);
    *size = 12;
    return true;
}

void Reader3ds::LogLightColour()
{
    LogPriorityLine(kLogLevel3dsRecord, "Light col : %3hd,%3hd,%3hd", static_cast<short>(colour_[0]),
                    static_cast<short>(colour_[1]), static_cast<short>(colour_[2]));
}

void Reader3ds::ReadLightFloatColour(uint32_t start, uint32_t length)
{
    ReadFloatColour(start, length);
    LogLightColour();
}

void Reader3ds::ReadLightByteColour(uint32_t start, uint32_t length)
{
    ReadByteColour(start, length);
    LogLightColour();
}

void Reader3ds::ReadInnerRange(uint32_t start, uint32_t length)
{
    input_.Skip(6);
    if (Fits(start + length, 4)) {
        input_.F32();  // not used
    }
}

void Reader3ds::ReadOuterRange(uint32_t start, uint32_t length)
{
    input_.Skip(6);
    if (!Fits(start + length, 4)) {
        return;
    }
    // A light record is made only here, from the position and colour_ as they stand now. Colour
    // chunks after the range chunk do not reach it.
    const float range = input_.F32() * scale_;
    Light3ds* light = AllocRecords<Light3ds>(1, "3ds Light");
    if (light == nullptr) {
        return;
    }
    light->x = lightPosition_[0];
    light->y = lightPosition_[1];
    light->z = lightPosition_[2];
    light->range = range;
    light->r = colour_[0];
    light->g = colour_[1];
    light->b = colour_[2];
    // Pushed to the front, so lights_ is newest first.
    light->next = lights_;
    lights_ = light;
    LogLightColour();
}

bool Reader3ds::MaterialFixed(uint32_t, uint32_t, uint32_t* size)
{
    *size = 0;
    Material3ds* m = AllocRecords<Material3ds>(1, "3ds Material");
    if (m == nullptr) {
        return false;
    }
    // The id set here only numbers the log line. m->id ends as the value of materialIdCounter_,
    // which FreeStores leaves as it is.
    m->id = materialNumber_;
    LogPriorityLine(kLogLevel3dsRecord, "Create Material : %d", static_cast<int>(m->id));
    ++materialNumber_;
    m->next = materials_;
    materials_ = m;
    m->id = materialIdCounter_++;
    m->specularFlag = 0;
    material_ = m;
    // Both buffers are cleared for each material, so MaterialFinish sees only this material's name
    // and map chunks.
    std::memset(nameBuffer_, 0, sizeof nameBuffer_);
    std::memset(mapBuffer_, 0, sizeof mapBuffer_);
    return true;
}

void Reader3ds::ReadMaterialName(uint32_t start, uint32_t length)
{
    input_.Skip(6);
    // Header skipped, then the name with the twelve-character rule into the material-sized buffer.
    ReadName(nameBuffer_, kMaterial3dsNameSize, start + length);
}

void Reader3ds::ReadMapName(uint32_t start, uint32_t length)
{
    // The map's percentage chunk and the header of its name chunk come first.
    input_.Skip(6);
    if (Fits(start + length, 14)) {
        // Skipped only after Fits confirms those 14 bytes lie inside the chunk.
        input_.Skip(14);
        ReadName(mapBuffer_, kMaterial3dsNameSize, start + length);
    }
}

void Reader3ds::MaterialFinish()
{
    // Only a material with both a name and a map keeps them.
    Material3ds* m = material_;
    if (m != nullptr && nameBuffer_[0] != '\0' && mapBuffer_[0] != '\0') {
        StrCopyN(m->name, nameBuffer_, kMaterial3dsNameSize);
        StrCopyN(m->mapName, mapBuffer_, kMaterial3dsNameSize);
    }
}

void Reader3ds::ReadAmbient(uint32_t, uint32_t)
{
    // WalkLevel has placed the cursor on this child's header, so the colour level is walked from
    // there. start and length are not needed.
    WalkColourLevel();
    Material3ds* m = material_;
    if (input_.Failed() || m == nullptr) {
        return;
    }
    SetColour(m->ambient, colour_);
    LogMaterialColour("Mat ambient col : %3hd,%3hd,%3hd", m->ambient);
}

void Reader3ds::ReadDiffuse(uint32_t, uint32_t)
{
    WalkColourLevel();
    Material3ds* m = material_;
    if (input_.Failed() || m == nullptr) {
        return;
    }
    uint8_t* c = colour_;
    // A black diffuse colour is taken as white: (0, 0, 0) becomes (255, 255, 255). colour_ itself
    // is changed too.
    if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
        c[0] = c[1] = c[2] = 255;
    }
    SetColour(m->diffuse, c);
    LogMaterialColour("Mat diffuse col : %3hd,%3hd,%3hd", m->diffuse);
}

void Reader3ds::ReadSpecular(uint32_t, uint32_t)
{
    WalkColourLevel();
    Material3ds* m = material_;
    if (input_.Failed() || m == nullptr) {
        return;
    }
    const uint8_t* c = colour_;
    SetColour(m->specular, c);
    // Set only when all three components are at least 10. Example: (10, 40, 200) sets it and (9,
    // 255, 255) does not. The flag is never cleared here.
    if (c[0] >= 10 && c[1] >= 10 && c[2] >= 10) {
        m->specularFlag = 1;
    }
    LogMaterialColour("Mat specular col : %3hd,%3hd,%3hd", m->specular);
}

void Reader3ds::WalkEditor(uint32_t, uint32_t)
{
    // WalkLevel reads the header at the cursor, where the parent's walk has already sought, so
    // start and length go unused.
    WalkLevel(kEditorLevel);
}

void Reader3ds::WalkObject(uint32_t, uint32_t)
{
    WalkLevel(kObjectLevel);
}

void Reader3ds::WalkTrimesh(uint32_t, uint32_t)
{
    WalkLevel(kTrimeshLevel);
}

void Reader3ds::WalkLight(uint32_t, uint32_t)
{
    WalkLevel(kLightLevel);
}

void Reader3ds::WalkMaterial(uint32_t, uint32_t)
{
    WalkLevel(kMaterialLevel);
    // Cleared so colour chunks after this material do not write into it.
    material_ = nullptr;
}

void Reader3ds::WalkColourLevel()
{
    // A colour chunk without a colour inside gives black.
    std::memset(colour_, 0, sizeof colour_);
    WalkLevel(kColourLevel);
}

// ---- The main chunk ----

void Reader3ds::ReadMainChunk()
{
    const uint16_t id = input_.U16();
    const uint32_t length = input_.U32();
    if (input_.Failed()) {
        return;
    }
    // The first header is read directly to check the id and set the limit. The walk then restarts
    // at offset 0 and treats the main chunk as an ordinary level.
    if (id != 0x4D4D) {
        input_.Fail("no main block found");
        return;
    }
    LogPriorityLine(kLogLevel3dsChunk, "Loading %s block", ChunkDisplayName(id));
    // The main chunk's length bounds every later chunk: WalkLevel clips lengths to this limit.
    input_.SetLimit(length);
    // The 6 bytes after the main header are skipped, and the next byte is taken as the version.
    input_.Skip(6);
    const uint8_t version = input_.U8();
    if (input_.Failed()) {
        return;
    }
    // Versions below 3 end the read before any chunk is walked.
    if (version < 3) {
        char message[64];
        std::snprintf(message, sizeof message, "Un-supported file version : %hd", static_cast<short>(version));
        input_.Fail(message);
        return;
    }
    LogPriorityLine(kLogLevel3dsFile, "3DS File version : %hd", static_cast<short>(version));
    if (input_.SeekTo(0)) {
        WalkLevel(kPrimaryLevel);
    }
}

// ---- The level tables ----

const Reader3ds::ChildRule Reader3ds::kPrimaryRules[] = {
    {0x3D3D, &Reader3ds::WalkEditor, "Found Editor data"},
    {0xB000, nullptr, "Skipping Keyframe data"},
};

const Reader3ds::ChildRule Reader3ds::kEditorRules[] = {
    {0x4000, &Reader3ds::WalkObject, "Found Object data"},
    {0xAFFF, &Reader3ds::WalkMaterial, "Found Material data"},
    {0x2100, nullptr, "Skipping Ambient data"},
    {0x1200, nullptr, "Skipping Background data"},
    {0x7001, nullptr, "Skipping View data"},
    SkipUnknown(0x1100),
    SkipUnknown(0x1201),
    SkipUnknown(0x1300),
    SkipUnknown(0x1400),
    SkipUnknown(0x1420),
    SkipUnknown(0x1450),
    SkipUnknown(0x1500),
    SkipUnknown(0x2200),
    SkipUnknown(0x2201),
    SkipUnknown(0x2210),
    SkipUnknown(0x2300),
    SkipUnknown(0x2302),
    SkipUnknown(0x3000),
};

const Reader3ds::ChildRule Reader3ds::kObjectRules[] = {
    {0x4100, &Reader3ds::WalkTrimesh, "Found TriMesh data"},
    {0x4600, &Reader3ds::WalkLight, "Found Light data"},
    {0x4700, nullptr, "Skipping Camera data"},
    SkipUnknown(0x4010),
    SkipUnknown(0x4012),
};

const Reader3ds::ChildRule Reader3ds::kTrimeshRules[] = {
    {0x4110, &Reader3ds::ReadVertexList, "Found Vertex list data"},
    {0x4120, &Reader3ds::ReadFaceList, "Found Face list data"},
    {0x4140, &Reader3ds::ReadMapCoords, "Found Mapping coord list data"},
    {0x4160, &Reader3ds::ReadLocalMatrix, "Found Local coordinate data"},
    {0x4111, nullptr, "Skipping Face list (2) data"},
    {0x4130, nullptr, "Skipping Face material data"},
    {0x4165, nullptr, "Skipping Visibility data"},
};

const Reader3ds::ChildRule Reader3ds::kLightRules[] = {
    {0x0010, &Reader3ds::ReadLightFloatColour, "Found RGB colour data"},
    {0x0011, &Reader3ds::ReadLightByteColour, "Found True colour data"},
    {0x4659, &Reader3ds::ReadInnerRange, "Found inner radius data"},
    {0x465A, &Reader3ds::ReadOuterRange, "Found outer radius data"},
    {0x4610, nullptr, "Skipping Spotlight data"},
    {0x4620, nullptr, "Skipping Light off data"},
    {0x465B, nullptr, "Skipping multiply data"},
};

const Reader3ds::ChildRule Reader3ds::kMaterialRules[] = {
    {0xA000, &Reader3ds::ReadMaterialName, "Reading material name data"},
    {0xA200, &Reader3ds::ReadMapName, "Reading Texmap name data"},
    {0xA010, &Reader3ds::ReadAmbient, nullptr},
    {0xA020, &Reader3ds::ReadDiffuse, nullptr},
    {0xA030, &Reader3ds::ReadSpecular, nullptr},
    SkipUnknown(0xA040),
    SkipUnknown(0xA041),
    SkipUnknown(0xA042),
    SkipUnknown(0xA050),
    SkipUnknown(0xA052),
    SkipUnknown(0xA053),
    SkipUnknown(0xA080),
    SkipUnknown(0xA081),
    SkipUnknown(0xA082),
    SkipUnknown(0xA083),
    SkipUnknown(0xA084),
    SkipUnknown(0xA085),
    SkipUnknown(0xA086),
    SkipUnknown(0xA087),
    SkipUnknown(0xA088),
    SkipUnknown(0xA08A),
    SkipUnknown(0xA08C),
    SkipUnknown(0xA08E),
    SkipUnknown(0xA100),
    SkipUnknown(0xA204),
    SkipUnknown(0xA210),
    SkipUnknown(0xA220),
    SkipUnknown(0xA230),
    SkipUnknown(0xA240),
    SkipUnknown(0xA250),
    SkipUnknown(0xA252),
    SkipUnknown(0xA300),
    SkipUnknown(0xA310),
    SkipUnknown(0xA320),
    SkipUnknown(0xA321),
    SkipUnknown(0xA322),
    SkipUnknown(0xA324),
    SkipUnknown(0xA325),
    SkipUnknown(0xA326),
    SkipUnknown(0xA328),
    SkipUnknown(0xA32A),
    SkipUnknown(0xA32C),
    SkipUnknown(0xA32E),
    SkipUnknown(0xA330),
    SkipUnknown(0xA332),
    SkipUnknown(0xA334),
    SkipUnknown(0xA336),
    SkipUnknown(0xA338),
    SkipUnknown(0xA33A),
    SkipUnknown(0xA33C),
    SkipUnknown(0xA33D),
    SkipUnknown(0xA33E),
    SkipUnknown(0xA340),
    SkipUnknown(0xA342),
    SkipUnknown(0xA344),
    SkipUnknown(0xA346),
    SkipUnknown(0xA348),
    SkipUnknown(0xA34A),
    SkipUnknown(0xA34C),
    SkipUnknown(0xA350),
    SkipUnknown(0xA351),
    SkipUnknown(0xA352),
    SkipUnknown(0xA353),
    SkipUnknown(0xA354),
    SkipUnknown(0xA356),
    SkipUnknown(0xA358),
    SkipUnknown(0xA35A),
    SkipUnknown(0xA35C),
    SkipUnknown(0xA360),
    SkipUnknown(0xA362),
    SkipUnknown(0xA364),
    SkipUnknown(0xA366),
    SkipUnknown(0xA368),
};

const Reader3ds::ChildRule Reader3ds::kColourRules[] = {
    {0x0010, &Reader3ds::ReadFloatColour, nullptr},
    {0x0011, &Reader3ds::ReadByteColour, nullptr},
};

const Reader3ds::Level Reader3ds::kPrimaryLevel = MakeLevel(kPrimaryRules);
const Reader3ds::Level Reader3ds::kEditorLevel = MakeLevel(kEditorRules);
const Reader3ds::Level Reader3ds::kObjectLevel = MakeLevel(kObjectRules, false, &Reader3ds::ObjectFixed);
const Reader3ds::Level Reader3ds::kTrimeshLevel = MakeLevel(kTrimeshRules);
const Reader3ds::Level Reader3ds::kLightLevel = MakeLevel(kLightRules, false, &Reader3ds::LightFixed);
const Reader3ds::Level Reader3ds::kMaterialLevel =
    MakeLevel(kMaterialRules, true, &Reader3ds::MaterialFixed, &Reader3ds::MaterialFinish);
const Reader3ds::Level Reader3ds::kColourLevel = MakeLevel(kColourRules, true);

void Reader3ds::FreeObjects()
{
    while (Object3ds* o = objects_) {
        objects_ = o->next;
        // Each object's vertices, faces and material id list are freed before the object itself.
        Clear3DSVertices(o);
        Clear3DSFaces(o);
        MemFree(o->materialIds);
        MemFree(o);
    }
    // current_ would otherwise point into a freed object.
    current_ = nullptr;
}

void Reader3ds::FreeLights()
{
    while (Light3ds* l = lights_) {
        lights_ = l->next;
        MemFree(l);
    }
}

Material3ds* Reader3ds::FindMaterialById(uint16_t id) const
{
    for (Material3ds* m = materials_; m != nullptr; m = m->next) {
        if (m->id == id) {
            return m;
        }
    }
    return nullptr;
}

Material3ds* Reader3ds::FindMaterialByName(const char* name) const
{
    for (Material3ds* m = materials_; m != nullptr; m = m->next) {
        if (NameEqualNoCase(m->name, name)) {
            return m;
        }
    }
    return nullptr;
}

void Reader3ds::ReadOpenFile(const char* name, float scale)
{
    // Set before the walk, because LightFixed and ReadOuterRange multiply by it.
    scale_ = scale;
    // Each read starts from empty stores.
    FreeStores();
    LogLine("Reading 3DS file : %s", name != nullptr ? name : "");
    ReadMainChunk();
}

void Reader3ds::BuildAndFree(Build3ds& build)
{
    // The build runs after the input has been ended, so it works from the stores alone. The stores
    // are freed right after it.
    build.Build(*this);
    FreeStores();
}

void Reader3ds::ReadMemory(const uint8_t* data, uint32_t size, const char* name, float scale, Build3ds& build)
{
    // fileBytes_ stays null for memory input, so Close does nothing and the caller's bytes are
    // never freed here.
    BeginMemory(data, size);
    ReadOpenFile(name, scale);
    EndMemory();
    // The build runs even after a failed read, on whatever the stores hold.
    BuildAndFree(build);
}

void Reader3ds::ReadFile(const char* fileName, float scale, Build3ds& build)
{
    // A file that cannot be opened runs no build and leaves the stores as they were.
    if (!Open(fileName)) {
        return;
    }
    ReadOpenFile(fileName, scale);
    Close();
    BuildAndFree(build);
}

Reader3ds::~Reader3ds()
{
    Close();
    FreeStores();
}

bool Reader3ds::Open(const char* fileName)
{
    // Any earlier file's bytes are released first.
    Close();
    FILE* file = fileName != nullptr ? PlatformOpenFile(fileName, "rb") : nullptr;
    if (file == nullptr) {
        LogWarningLine("Failed to open %s", fileName != nullptr ? fileName : "");
        return false;
    }
    long size = -1;
    // The size comes from seeking to the end. If either call fails, size stays -1 and the file is
    // refused.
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
    // An empty file still gets a one-byte buffer, so a null result always means out of memory.
    uint8_t* data = static_cast<uint8_t*>(MemAllocRaw(bytes > 0 ? bytes : 1u, "3ds File", kTrackLineBuffer));
    const bool read = data != nullptr && std::fread(data, 1, bytes, file) == bytes;
    std::fclose(file);
    if (!read) {
        MemFree(data);
        LogErrorLine("Cannot read 3DS file %s", fileName);
        return false;
    }
    // The reader owns these bytes until Close frees them.
    fileBytes_ = data;
    input_.Begin(data, bytes);
    return true;
}

void Reader3ds::Close()
{
    if (fileBytes_ == nullptr) {
        return;
    }
    // input_ is cleared before the free, so it never points at freed bytes.
    input_.Begin(nullptr, 0);
    MemFree(fileBytes_);
    fileBytes_ = nullptr;
}

void Reader3ds::BeginMemory(const uint8_t* data, uint32_t size)
{
    Close();
    input_.Begin(data, size);
}

void Reader3ds::EndMemory()
{
    input_.Begin(nullptr, 0);
}

uint32_t Reader3ds::ReadLongName(char* dest, int32_t size)
{
    // Works only while a file opened by Open is held. It reads at the current cursor and keeps up
    // to size-1 characters, bounded by the end of the input.
    if (dest == nullptr || size < 1) {
        return 0;
    }
    if (fileBytes_ == nullptr) {
        SetDefaultName(dest, size);
        return 0;
    }
    return ReadNameKeeping(dest, size, size - 1, input_.Size(), "Read long name : %s");
}

const char* ChunkDisplayName(uint16_t id)
{
    for (const ChunkName& entry : kChunkNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    // The display name for every id not in kChunkNames.
    return "INVALID OPCODE";
}

void Reset3DSReader()
{
    // Frees the shared stores but leaves any open file.
    TheReader().FreeStores();
}

void Clear3DSVertices(Object3ds* object)
{
    if (object == nullptr || object->vertices == nullptr) {
        return;
    }
    LogPriorityLine(kLogLevel3dsRecord, "Cleared 3DS verts : %ld", static_cast<long>(object->vertexCount));
    MemFree(object->vertices);
    object->vertices = nullptr;
    object->vertexCount = 0;
}

void Clear3DSFaces(Object3ds* object)
{
    if (object == nullptr || object->faces == nullptr) {
        return;
    }
    LogPriorityLine(kLogLevel3dsRecord, "Cleared 3DS polys : %ld", static_cast<long>(object->faceCount));
    MemFree(object->faces);
    object->faces = nullptr;
    object->faceCount = 0;
}

void Free3DSObjects()
{
    // These free functions act on the same shared reader as the read entry points.
    TheReader().FreeObjects();
}

void Free3DSLights()
{
    TheReader().FreeLights();
}

Object3ds* First3DSObject()
{
    return TheReader().Objects();
}

Light3ds* First3DSLight()
{
    return TheReader().Lights();
}

float Current3DSScale()
{
    return TheReader().Scale();
}

Material3ds* Find3DSMaterialById(uint16_t id)
{
    return TheReader().FindMaterialById(id);
}

Material3ds* Find3DSMaterialByName(const char* name)
{
    return TheReader().FindMaterialByName(name);
}

bool Open3DSFile(const char* fileName)
{
    return TheReader().Open(fileName);
}

void Close3DSFile()
{
    TheReader().Close();
}

uint32_t Read3DSLongName(char* dest, int32_t size)
{
    return TheReader().ReadLongName(dest, size);
}

void Read3DSMemory(const uint8_t* data, uint32_t size, const char* name, float scale, Build3dsCallback build)
{
    // The adapter lives on the stack for the whole read and build, then goes away.
    CallbackBuild callback(build);
    TheReader().ReadMemory(data, size, name, scale, callback);
}

void Read3DSFile(const char* fileName, float scale, Build3dsCallback build)
{
    CallbackBuild callback(build);
    // Opening, reading, building and freeing the stores all happen within this one call.
    TheReader().ReadFile(fileName, scale, callback);
}

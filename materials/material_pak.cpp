/*
 * Saves and loads texture packs. A pack is an 8-byte little-endian header (entry count, then
 * group) followed by entries. Each entry is a 32-bit length and then a GFS archive of one
 * material, framed by kPakNodeHeader and "PAK NODE". SavePak builds the whole pack in a PackImage
 * and writes it in one call. Loading runs OpenPak, ReadPakHeader and MakeRoomForPak; LoadPak then
 * reads every entry at once, while BeginLoadPak keeps the file in packFile for LoadPakStep to read
 * one entry per call until EndPakLoad closes it. packAtEnd stops reading after a short or refused
 * entry.
 */
#include <cstdlib>
#include <cstring>

#include "archive/gfs.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/paths.h"
#include "materials/material_class.h"
#include "materials/material_environment.h"
#include "materials/material_manager.h"
#include "platform/types/little_endian.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/files.h"

const char kPakNodeHeader[53] = "Quorvex texture pack entry: one material, its layers";

namespace {

constexpr char kPakNodeTrailer[] = "PAK NODE";
// The entry count and the group.
constexpr long kPakHeaderBytes = 8;
// The smallest entry the reader takes: its length and an archive header with no data.
constexpr uint64_t kPakMinEntryBytes = 4 + GFS::kHeaderSize;

// The pack is built in memory and written in one go, so a failed save keeps the old pack.
class PackImage {
public:
    ~PackImage() { std::free(bytes_); }
    // Capacity starts at 65536 and doubles until the data fits: 60000 bytes used plus 10000 more
    // grows it to 131072. When realloc fails, the old bytes stay and false is returned.
    bool Append(const void* data, size_t size)
    {
        if (used_ + size > capacity_) {
            size_t capacity = capacity_ == 0 ? 65536 : capacity_;
            while (capacity < used_ + size) {
                capacity *= 2;
            }
            void* grown = std::realloc(bytes_, capacity);
            if (grown == nullptr) {
                return false;
            }
            bytes_ = static_cast<uint8_t*>(grown);
            capacity_ = capacity;
        }
        std::memcpy(bytes_ + used_, data, size);
        used_ += size;
        return true;
    }
    bool AppendLittleEndian32(uint32_t value)
    {
        uint8_t bytes[4];
        WriteLittleEndian32(bytes, value);
        return Append(bytes, sizeof bytes);
    }
    // There is no bounds check, so the offset must lie inside bytes already appended; SavePak
    // patches offset 0 after the 8-byte header is in.
    void PatchLittleEndian32(size_t at, uint32_t value) { WriteLittleEndian32(bytes_ + at, value); }
    const uint8_t* Bytes() const { return bytes_; }
    size_t Size() const { return used_; }

private:
    uint8_t* bytes_ = nullptr;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

// One material as a pack entry: its length, then its archive image.
bool AppendEntry(PackImage* image, MaterialClass* m)
{
    // The entry is built in GFS's own buffer, and Destroy follows every Prepare that succeeded,
    // whether or not Process worked.
    if (GFS::Prepare(GFS::kModeSave, true, true, false) != 1) {
        return false;
    }
    GFS::SerialIdent(kPakNodeHeader, 0.0f);
    m->Serialize();
    GFS::SerialIdent(kPakNodeTrailer, 0.0f);
    bool appended = false;
    if (GFS::Process() == 1) {
        // The length goes in front of the archive image, so the reader knows how many bytes to
        // read into the archive buffer.
        const uint32_t length = GFS::FileSize();
        appended = image->AppendLittleEndian32(length) && image->Append(GFS::Block(), length);
    }
    GFS::Destroy(true);
    return appended;
}

}  // namespace

// A group of 0 saves every material; any other group saves only the materials MarkGroup marks.
// ClearMarks runs first so marks from earlier calls are dropped. The result is false when the name
// is refused, an entry cannot be stored, or the write fails.
bool MaterialManager::SavePak(const char* file, uint32_t group)
{
    BeginTextureSection();
    if (file == nullptr || !IsDataTreeName(file, "Pack file")) {
        EndTextureSection();
        return false;
    }
    ClearMarks();
    if (group != 0) {
        MarkGroup(group);
    }
    MaterialsChangeDir(kPathTextures);
    PackImage image;
    int32_t count = 0;
    // The entry count is patched in once the entries are written.
    bool complete = image.AppendLittleEndian32(0) && image.AppendLittleEndian32(group);
    // The loop stops at the first entry that cannot be stored, and then nothing is written.
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr && complete;
         node = FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        if (group != 0 && m->markFlag == 0) {
            continue;
        }
        complete = AppendEntry(&image, m);
        count += complete ? 1 : 0;
    }
    bool saved = false;
    if (!complete) {
        LogWarningLine("Pack not written, a material could not be stored : %s", file);
    } else {
        // The count is patched in only after every entry has been stored, so it always matches the
        // entries in the image.
        image.PatchLittleEndian32(0, static_cast<uint32_t>(count));
        saved = AtomicWriteFile(file, image.Bytes(), image.Size());
        if (!saved) {
            LogWarningLine("Pack file cannot be written, the old one is kept : %s", file);
        }
    }
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
    return saved;
}

// Every check comes before any field is set, so a refused pack leaves the count, group and
// packAtEnd unchanged.
bool MaterialManager::ReadPakHeader(FILE* file, const char* name)
{
    // The size is measured first: a device that reads as endless zeros has none to give.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        LogWarningLine("PAK file cannot be measured, nothing loaded : %s", name);
        return false;
    }
    uint8_t header[kPakHeaderBytes];
    if (size < kPakHeaderBytes || std::fread(header, 1, sizeof header, file) != sizeof header) {
        LogWarningLine("PAK file is shorter than its header, nothing loaded : %s", name);
        return false;
    }
    // The count is read as signed: 0xFFFFFFFF gives -1, which is taken as no entries.
    const int32_t count = static_cast<int32_t>(ReadLittleEndian32(header));
    const uint32_t group = ReadLittleEndian32(header + 4);
    const uint64_t entryBytes = static_cast<uint64_t>(size) - kPakHeaderBytes;
    // Each entry needs at least its 4-byte length and an archive header, so a count larger than
    // the bytes after the header can hold is refused before anything is deleted.
    if (count > 0 && static_cast<uint64_t>(count) > entryBytes / kPakMinEntryBytes) {
        LogWarningLine("PAK file is damaged, %d entries cannot fit in its %llu bytes, nothing loaded : %s", count,
                       static_cast<unsigned long long>(entryBytes), name);
        return false;
    }
    if (count <= 0 && entryBytes > 0) {
        // Read as the format says (no entries), but what follows says the count is wrong.
        LogWarningLine("PAK file is damaged, entry count %d with %llu bytes of entries after it : %s", count,
                       static_cast<unsigned long long>(entryBytes), name);
    }
    // A count below zero is stored as 0.
    packEntryCount = count > 0 ? count : 0;
    currentGroup = group;
    packAtEnd = false;
    return true;
}

void MaterialManager::MakeRoomForPak()
{
    // A group-0 pack replaces everything: all materials and textures are deleted and purged, and
    // MakeBlank is called once the old children are gone. A pack with a group replaces only that
    // group.
    if (currentGroup == 0) {
        DeleteGroup(0);
        DeleteAllTextures();
        PurgeDead();
        MakeBlank();
    } else {
        DeleteGroup(currentGroup);
    }
}

void MaterialManager::ReadPakEntry(FILE* file)
{
    uint8_t lengthBytes[4];
    if (std::fread(lengthBytes, 1, sizeof lengthBytes, file) != sizeof lengthBytes) {
        LogWarningLine("PAK file ends before its last entry");
        packAtEnd = true;
        return;
    }
    const uint32_t length = ReadLittleEndian32(lengthBytes);
    // Entry data is read straight into GFS::Block(), so a length above kBlockSize would overrun
    // it. Any length outside the range ends reading, not just this entry.
    if (length < GFS::kHeaderSize || length > GFS::kBlockSize) {
        // Past a length that cannot be right nothing in the file can be trusted.
        LogWarningLine("PAK entry of %u bytes refused", length);
        packAtEnd = true;
        return;
    }
    // Prepare must come before the read, because it sets up the buffer that Block() returns.
    if (GFS::Prepare(GFS::kModeLoad, true, true, false) != 1) {
        packAtEnd = true;
        return;
    }
    if (std::fread(GFS::Block(), 1, length, file) != length) {
        LogWarningLine("PAK file ends inside an entry");
        GFS::Destroy(true);
        packAtEnd = true;
        return;
    }
    // The archive is told how many of the block's bytes are valid before Process parses them.
    GFS::SetLoadedSize(length);
    MaterialClass* m = NewMaterial();
    // Without a new material, only this entry is skipped: its bytes have been read, so the next
    // entry still starts in the right place.
    if (m == nullptr) {
        GFS::Destroy(true);
        return;
    }
    if (GFS::Process() == 1) {
        GFS::SerialIdent(kPakNodeHeader, 0.0f);
        // The trailer ident is read only when the material's data was read.
        if (m->Serialize()) {
            GFS::SerialIdent(kPakNodeTrailer, 0.0f);
        }
    }
    GFS::Destroy(true);
}

bool MaterialManager::ReadPak(FILE* file, const char* name)
{
    if (!ReadPakHeader(file, name)) {
        return false;
    }
    MakeRoomForPak();
    ReadPakEntries(file);
    return true;
}

FILE* MaterialManager::OpenPak(const char* file)
{
    // LoadPakStep returns true at once when no pack is open, so this loop ends only once any pack
    // that is still loading has been fully read and closed.
    while (!LoadPakStep()) {
        // Only one pack is open at a time: the one still loading is finished first.
    }
    BeginTextureSection();
    if (file == nullptr || !IsDataTreeName(file, "Pack file")) {
        EndTextureSection();
        return nullptr;
    }
    MaterialsChangeDir(kPathTextures);
    FILE* pack = PlatformOpenFile(file, "rb");
    // A name that opens to nothing but is a special file gets its own warning, apart from a
    // missing file.
    if (pack == nullptr && PlatformIsSpecialFile(file)) {
        LogWarningLine("PAK file is not a regular file, nothing loaded : %s", file);
    } else if (pack == nullptr) {
        LogLine("Failed to find PAK File : %s", file);
    } else {
        LogLine("Loading PAK File : %s", file);
        if (!ReadPakHeader(pack, file)) {
            std::fclose(pack);
            pack = nullptr;
        }
    }
    if (pack == nullptr) {
        MaterialsChangeDir(kPathApp);
        EndTextureSection();
        return nullptr;
    }
    // On success the texture section stays begun and the directory stays on "Textures"; the caller
    // must undo both, as LoadPak does directly and BeginLoadPak does through EndPakLoad.
    MakeRoomForPak();
    return pack;
}

void MaterialManager::ReadPakEntries(FILE* file)
{
    for (int32_t i = 0; i < packEntryCount && !packAtEnd; ++i) {
        ReadPakEntry(file);
    }
}

bool MaterialManager::LoadPak(const char* file)
{
    FILE* pack = OpenPak(file);
    if (pack == nullptr) {
        return false;
    }
    ReadPakEntries(pack);
    std::fclose(pack);
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
    return true;
}

uint32_t MaterialManager::BeginLoadPak(const char* file)
{
    FILE* pack = OpenPak(file);
    if (pack == nullptr) {
        return 0;
    }
    packEntryIndex = 0;
    packFile = pack;
    // An empty pack that did open also gives 0; its file stays open until the next LoadPakStep or
    // OpenPak closes it.
    return static_cast<uint32_t>(packEntryCount);
}

// Each call reads at most one entry and moves on one place. With a count of 3, the first two calls
// return false and the third reads the last entry, closes the pack and returns true. With a count
// of 0, the first call moves the index to 1 and closes the pack.
bool MaterialManager::LoadPakStep()
{
    if (packFile == nullptr) {
        return true;
    }
    if (packEntryIndex < packEntryCount && !packAtEnd) {
        ReadPakEntry(packFile);
    }
    ++packEntryIndex;
    if (packAtEnd) {
        packEntryIndex = packEntryCount;  // a short file ends the progress where it ends
    }
    if (packEntryIndex < packEntryCount) {
        return false;
    }
    EndPakLoad();
    return true;
}

// This undoes what OpenPak left in place once the whole pack has been read.
void MaterialManager::EndPakLoad()
{
    std::fclose(packFile);
    packFile = nullptr;
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
}

#include <cstdlib>
#include <cstring>

#include "archive/gfs.h"
#include "archive/safe_file.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "materials/material_class.h"
#include "materials/material_environment.h"
#include "materials/material_manager.h"
#include "platform/win32/files.h"

const char kPakNodeHeader[53] = "Quorvex texture pack entry: one material, its layers";

namespace {

constexpr char kPakNodeTrailer[] = "PAK NODE";

void BeginTextureSection()
{
    if (g_messageManager != nullptr) g_messageManager->BeginSection("Texture Loader");
}

void EndTextureSection()
{
    if (g_messageManager != nullptr) g_messageManager->EndSection();
}

// The pack is built in memory and written in one go, so a failed save keeps the old pack.
class PackImage {
public:
    ~PackImage() { std::free(bytes_); }
    bool Append(const void* data, size_t size)
    {
        if (used_ + size > capacity_) {
            size_t capacity = capacity_ == 0 ? 65536 : capacity_;
            while (capacity < used_ + size)
                capacity *= 2;
            void* grown = std::realloc(bytes_, capacity);
            if (grown == nullptr) return false;
            bytes_ = static_cast<uint8_t*>(grown);
            capacity_ = capacity;
        }
        std::memcpy(bytes_ + used_, data, size);
        used_ += size;
        return true;
    }
    void Patch(size_t at, const void* data, size_t size) { std::memcpy(bytes_ + at, data, size); }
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
    if (GFS::Prepare(GFS::kModeSave, true, true, false) != 1) {
        return false;
    }
    GFS::SerialIdent(kPakNodeHeader, 0.0f);
    m->Serialize();
    GFS::SerialIdent(kPakNodeTrailer, 0.0f);
    bool appended = false;
    if (GFS::Process() == 1) {
        const uint32_t length = GFS::FileSize();
        appended = image->Append(&length, 4) && image->Append(GFS::Block(), length);
    }
    GFS::Destroy(true);
    return appended;
}

}  // namespace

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
    bool complete = image.Append(&count, 4) && image.Append(&group, 4);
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
        image.Patch(0, &count, 4);
        saved = SaveFileReplacing(file, image.Bytes(), image.Size(), "wb");
    }
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
    return saved;
}

void MaterialManager::ReadPakHeader(FILE* file)
{
    int32_t count = 0;
    uint32_t group = 0;
    if (std::fread(&count, 4, 1, file) != 1 || std::fread(&group, 4, 1, file) != 1) {
        LogWarningLine("PAK file is shorter than its header");
        count = 0;
        group = currentGroup;
    }
    packEntryCount = count > 0 ? count : 0;
    currentGroup = group;
    packAtEnd = false;
}

void MaterialManager::MakeRoomForPak()
{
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
    uint32_t length = 0;
    if (std::fread(&length, 4, 1, file) != 1) {
        LogWarningLine("PAK file ends before its last entry");
        packAtEnd = true;
        return;
    }
    if (length < GFS::kHeaderSize || length > GFS::kBlockSize) {
        // Past a length that cannot be right nothing in the file can be trusted.
        LogWarningLine("PAK entry of %u bytes refused", length);
        packAtEnd = true;
        return;
    }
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
    GFS::SetLoadedSize(length);
    MaterialClass* m = NewMaterial();
    if (m == nullptr) {
        GFS::Destroy(true);
        return;
    }
    if (GFS::Process() == 1) {
        GFS::SerialIdent(kPakNodeHeader, 0.0f);
        if (m->Serialize()) {
            GFS::SerialIdent(kPakNodeTrailer, 0.0f);
        }
    }
    GFS::Destroy(true);
}

void MaterialManager::ReadPak(FILE* file)
{
    ReadPakHeader(file);
    MakeRoomForPak();
    for (int32_t i = 0; i < packEntryCount && !packAtEnd; ++i) {
        ReadPakEntry(file);
    }
}

bool MaterialManager::LoadPak(const char* file)
{
    while (!LoadPakStep()) {
        // A pack still loading step by step is finished first.
    }
    BeginTextureSection();
    if (file == nullptr || !IsDataTreeName(file, "Pack file")) {
        EndTextureSection();
        return false;
    }
    MaterialsChangeDir(kPathTextures);
    FILE* pack = PlatformOpenFile(file, "rb");
    if (pack == nullptr) {
        LogLine("Failed to find PAK File : %s", file);
        MaterialsChangeDir(kPathApp);
        EndTextureSection();
        return false;
    }
    LogLine("Loading PAK File : %s", file);
    ReadPak(pack);
    std::fclose(pack);
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
    return true;
}

uint32_t MaterialManager::BeginLoadPak(const char* file)
{
    while (!LoadPakStep()) {
        // Only one pack is open at a time: the one still loading is finished first.
    }
    BeginTextureSection();
    if (file == nullptr || !IsDataTreeName(file, "Pack file")) {
        EndTextureSection();
        return 0;
    }
    MaterialsChangeDir(kPathTextures);
    FILE* pack = PlatformOpenFile(file, "rb");
    if (pack == nullptr) {
        LogLine("Failed to find PAK File : %s", file);
        MaterialsChangeDir(kPathApp);
        EndTextureSection();
        return 0;
    }
    packEntryIndex = 0;
    LogLine("Loading PAK File : %s", file);
    ReadPakHeader(pack);
    MakeRoomForPak();
    packFile = pack;
    return static_cast<uint32_t>(packEntryCount);
}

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

void MaterialManager::EndPakLoad()
{
    std::fclose(packFile);
    packFile = nullptr;
    MaterialsChangeDir(kPathApp);
    EndTextureSection();
}

#include "script/source_stamp.h"

#include <cstdio>

#include "archive/gfs.h"
#include "platform/win32/files.h"

namespace {

constexpr const char kStampIdent[] = "Source";
constexpr uint32_t kStampBytes = (sizeof kStampIdent - 1) + 4 + 8;
constexpr uint32_t kEndIdentBytes = 3;  // the game file's "END" after the stamp
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

}  // namespace

bool StampOfText(const char* fileName, SourceStamp* stamp)
{
    if (fileName == nullptr || stamp == nullptr) return false;
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) return false;
    uint64_t hash = kFnvOffset;
    uint64_t size = 0;
    unsigned char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            hash = (hash ^ buffer[i]) * kFnvPrime;
        }
        size += got;
    }
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    if (!read) return false;
    stamp->size = static_cast<uint32_t>(size);
    stamp->hash = hash;
    return true;
}

bool SerializeSourceStamp(SourceStamp* stamp)
{
    if (stamp == nullptr || !GFS::IsActive()) return false;
    if (GFS::IsLoading() && GFS::RemainingData() != kStampBytes + kEndIdentBytes) return false;
    if (!GFS::SerialIdent(kStampIdent, 0.0f)) return false;
    GFS::Serialize(&stamp->size, sizeof stamp->size, 0.0f);
    GFS::Serialize(&stamp->hash, sizeof stamp->hash, 0.0f);
    return GFS::IsActive();
}

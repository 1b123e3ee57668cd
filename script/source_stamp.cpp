/*
 * Records and checks what a compiled script came from: each text's byte count and a 64-bit FNV-1a
 * hash. AddSource fills a SourceList, and SerializeSources writes it after the tokens or reads
 * back any of three layouts, told apart by how many bytes remain before the closing "END".
 * SourcesMatch re-stamps the texts now on disk and compares them entry by entry.
 */
#include "script/source_stamp.h"

#include <cstdio>
#include <cstring>

#include "archive/gfs.h"
#include "foundation/strings.h"
#include "platform/win32/files.h"

namespace {

// The single stamp of older builds: "Source", size, hash, and nothing after it but "END".
constexpr const char kStampIdent[] = "Source";
// Six identifier bytes, four for the size and eight for the hash: 18 bytes.
constexpr uint32_t kStampBytes = (sizeof kStampIdent - 1) + 4 + 8;
constexpr const char kTextsIdent[] = "Texts";
constexpr uint32_t kEndIdentBytes = 3;  // the game file's "END" after the record
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t HashBytes(uint64_t hash, const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        // FNV-1a: xor in each byte, then multiply; the running hash is passed in so StampOfText
        // can chain buffers.
        hash = (hash ^ bytes[i]) * kFnvPrime;
    }
    return hash;
}

void SerializeStamp(SourceStamp* stamp)
{
    GFS::Serialize(&stamp->size, sizeof stamp->size, 0.0f);
    GFS::Serialize(&stamp->hash, sizeof stamp->hash, 0.0f);
}

bool SerializeTexts(SourceList* list)
{
    if (!GFS::SerialIdent(kTextsIdent, 0.0f)) {
        return false;
    }
    uint32_t count = static_cast<uint32_t>(list->count);
    GFS::Serialize(&count, sizeof count, 0.0f);
    // On load the count comes from the archive, so it is bounded by kMaxTexts before it becomes
    // the list's count.
    if (!GFS::IsActive() || count > static_cast<uint32_t>(SourceList::kMaxTexts)) {
        return false;
    }
    list->count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count && GFS::IsActive(); ++i) {
        SourceText& text = list->texts[i];
        uint32_t length = static_cast<uint32_t>(std::strlen(text.name));
        GFS::Serialize(&length, sizeof length, 0.0f);
        // A stored length of kNameSize or more is refused, so the name and its terminator always
        // fit the buffer.
        if (length >= static_cast<uint32_t>(SourceText::kNameSize)) {
            return false;
        }
        GFS::Serialize(text.name, length, 0.0f);
        text.name[length] = '\0';
        SerializeStamp(&text.stamp);
    }
    return GFS::IsActive();
}

}  // namespace

SourceStamp StampOfBytes(const void* bytes, size_t size)
{
    SourceStamp stamp{};
    stamp.size = static_cast<uint32_t>(size);
    stamp.hash = HashBytes(kFnvOffset, static_cast<const unsigned char*>(bytes), size);
    return stamp;
}

bool StampOfText(const char* fileName, SourceStamp* stamp)
{
    if (fileName == nullptr || stamp == nullptr) {
        return false;
    }
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) {
        return false;
    }
    uint64_t hash = kFnvOffset;
    uint64_t size = 0;
    unsigned char buffer[8192];
    size_t got = 0;
    // Reads in 8192-byte chunks until fread returns zero; ferror afterwards tells a read error
    // from the end of the file.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        hash = HashBytes(hash, buffer, got);
        size += got;
    }
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    if (!read) {
        return false;
    }
    stamp->size = static_cast<uint32_t>(size);
    stamp->hash = hash;
    return true;
}

void AddSource(SourceList* list, const char* name, const SourceStamp& stamp)
{
    if (list == nullptr || name == nullptr) {
        return;
    }
    // A full list keeps its count and only sets the flag, which makes SourcesMatch reject it.
    if (list->count >= SourceList::kMaxTexts) {
        list->overflowed = true;
        return;
    }
    SourceText& text = list->texts[list->count++];
    StrCopyN(text.name, name, SourceText::kNameSize);
    text.stamp = stamp;
}

bool SerializeSources(SourceList* list, SourceRecordKind* kind)
{
    if (list == nullptr || kind == nullptr || !GFS::IsActive()) {
        return false;
    }
    if (GFS::IsSaving()) {
        *kind = SourceRecordKind::Texts;
        return SerializeTexts(list);
    }
    list->count = 0;
    list->overflowed = false;
    const uint32_t remaining = GFS::RemainingData();
    // Only "END" left (3 bytes) means no record; 21 bytes, the 18-byte stamp plus "END", means the
    // older single stamp; anything else is read as the full list.
    if (remaining == kEndIdentBytes) {
        *kind = SourceRecordKind::None;
        return true;
    }
    if (remaining == kStampBytes + kEndIdentBytes) {
        *kind = SourceRecordKind::TopLevelOnly;
        if (!GFS::SerialIdent(kStampIdent, 0.0f)) {
            return false;
        }
        list->count = 1;
        // The single stamp carries no name, so SourcesMatch compares entry 0 against the text
        // being loaded.
        list->texts[0].name[0] = '\0';
        SerializeStamp(&list->texts[0].stamp);
        return GFS::IsActive();
    }
    *kind = SourceRecordKind::Texts;
    return SerializeTexts(list);
}

bool SourcesMatch(const SourceList& list, const char* topLevelName)
{
    // An empty or overflowed list never counts as matching.
    if (list.count < 1 || list.overflowed) {
        return false;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const SourceText& text = list.texts[i];
        SourceStamp now{};
        if (!StampOfText(i == 0 ? topLevelName : text.name, &now)) {
            return false;
        }
        if (now.size != text.stamp.size || now.hash != text.stamp.hash) {
            return false;
        }
    }
    return true;
}

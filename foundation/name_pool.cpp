#include "foundation/name_pool.h"

#include <cstring>

#include "foundation/strings.h"

namespace {

// A record is two 32-bit links (the ids of its children, 0 for none) and the text. The
// links are ids rather than pointers so that record sizes, and so ids, match every build.
constexpr uint32_t kHeaderSize = 8;

struct RootRecord {
    uint32_t left;
    uint32_t right;
    char text[2];
};

alignas(4) unsigned char g_pool[NamePool::kPoolSize];
// One bit per 4-byte slot: set where a record's text starts, so TextOf can tell a real id
// from a numbering id or garbage without reading outside the pool.
uint32_t g_validIds[NamePool::kPoolSize / 4 / 32];
RootRecord g_root = {0, 0, {0, 0}};
uint32_t g_requested = 0;
uint32_t g_used = 0;

uint32_t* LinksOf(uint32_t id)
{
    return reinterpret_cast<uint32_t*>(g_pool + id - kHeaderSize);
}

bool IsRecordId(int32_t id)
{
    if (id < static_cast<int32_t>(kHeaderSize) || static_cast<uint32_t>(id) >= NamePool::kPoolSize || (id & 3) != 0) {
        return false;
    }
    const uint32_t slot = static_cast<uint32_t>(id) / 4;
    return (g_validIds[slot / 32] >> (slot % 32)) & 1u;
}

void MarkRecordId(uint32_t id)
{
    const uint32_t slot = id / 4;
    g_validIds[slot / 32] |= 1u << (slot % 32);
}

// Walks the tree for text. Returns the id when found (>0); otherwise 0 with *link pointing
// at the missing child slot where the text belongs.
int32_t Walk(const char* text, uint32_t** link)
{
    uint32_t* left = &g_root.left;
    uint32_t* right = &g_root.right;
    int c = StrCompare(text, g_root.text);
    if (c == 0) {
        return NamePool::kRootId;
    }
    for (;;) {
        uint32_t* next = c < 0 ? left : right;
        if (*next == 0) {
            *link = next;
            return 0;
        }
        const uint32_t id = *next;
        c = StrCompare(text, reinterpret_cast<const char*>(g_pool + id));
        if (c == 0) {
            return static_cast<int32_t>(id);
        }
        uint32_t* links = LinksOf(id);
        left = &links[0];
        right = &links[1];
    }
}

}  // namespace

const char* NamePool::Register(const char* text, int32_t* outId)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    g_requested += static_cast<uint32_t>(length + 1);
    uint32_t* link = nullptr;
    const int32_t found = Walk(text, &link);
    if (found != 0) {
        if (outId != nullptr) {
            *outId = found;
        }
        return TextOf(found);
    }
    if (length >= kPoolSize) {
        return nullptr;
    }
    const uint32_t size = static_cast<uint32_t>((kHeaderSize + length + 1 + 3) & ~size_t{3});
    if (g_used + size > kPoolSize) {
        return nullptr;
    }
    const uint32_t id = g_used + kHeaderSize;
    uint32_t* links = LinksOf(id);
    links[0] = 0;
    links[1] = 0;
    std::memcpy(g_pool + id, text, length + 1);
    MarkRecordId(id);
    *link = id;
    g_used += size;
    if (outId != nullptr) {
        *outId = static_cast<int32_t>(id);
    }
    return reinterpret_cast<const char*>(g_pool + id);
}

int32_t NamePool::RegisterId(const char* text)
{
    int32_t id = 0;
    if (Register(text, &id) == nullptr) {
        return 0;
    }
    return id;
}

int32_t NamePool::Find(const char* text)
{
    if (text == nullptr) {
        return -1;
    }
    uint32_t* link = nullptr;
    const int32_t found = Walk(text, &link);
    return found != 0 ? found : -1;
}

const char* NamePool::TextOf(int32_t id)
{
    if (id == kRootId) {
        return g_root.text;
    }
    if (!IsRecordId(id)) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(g_pool + id);
}

void NamePool::Reset()
{
    g_requested = 0;
    g_used = 0;
    g_root.left = 0;
    g_root.right = 0;
    g_root.text[0] = 'M';
    g_root.text[1] = '\0';
    std::memset(g_validIds, 0, sizeof(g_validIds));
}

void NamePool::ResetEmpty()
{
    Reset();
    g_root.text[0] = '\0';
}

uint32_t NamePool::RequestedBytes()
{
    return g_requested;
}

uint32_t NamePool::UsedBytes()
{
    return g_used;
}

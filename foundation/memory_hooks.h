#pragma once
// Tagged allocation and object tracking. Every engine object is reported with its class name
// as tag after it is created and before it is destroyed; every engine buffer is allocated with
// a tag naming its use. The engine installs a tracker while it exists; without one the
// tracking calls do nothing. The allocations always come straight from the C library.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Allocation-tracking line numbers used at every call site (they carry no meaning).
constexpr int32_t kTrackLineObject = 294;
constexpr int32_t kTrackLineBuffer = 290;

class MemoryTracker {
public:
    virtual ~MemoryTracker() = default;
    virtual void TrackNew(void* object, uint32_t size, const char* classTag, int32_t line);
    virtual void TrackDelete(void* object);
    virtual void TrackFree(void* block);
    virtual uint32_t QueryBlock(void* block);              // 0
    virtual bool CheckBlock(void* block, uint32_t value);  // true
    virtual void Cleanup();
};

// The engine installs its tracker while it exists (null removes it).
void SetMemoryTracker(MemoryTracker* tracker);
MemoryTracker* GetMemoryTracker();

void* MemAlloc(uint32_t size, const char* tag, int32_t line);     // zero-filled
void* MemAllocRaw(uint32_t size, const char* tag, int32_t line);  // not filled
void MemFree(void* block);                                        // from either; null ok

// Forward to the installed tracker; nothing without one.
void MemTrackNew(void* object, uint32_t size, const char* classTag, int32_t line);
void MemTrackDelete(void* object);
void MemTrackFree(void* block);

// A new engine object, allocated without throwing and reported under classTag; null (and
// nothing reported) when it cannot be allocated.
template <class T, class... Args>
T* NewTracked(const char* classTag, Args&&... args)
{
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object != nullptr) {
        MemTrackNew(object, static_cast<uint32_t>(sizeof(T)), classTag, kTrackLineObject);
    }
    return object;
}

// A tracker that counts live objects per tag (fixed table; tags compared by text), for the
// engine's leak report and for tests.
class CountingMemoryTracker : public MemoryTracker {
public:
    static constexpr int kMaxTags = 64;
    static constexpr int kMaxObjects = 4096;

    void TrackNew(void* object, uint32_t size, const char* classTag, int32_t line) override;
    void TrackDelete(void* object) override;

    int32_t LiveCount(const char* classTag) const;  // objects of that tag not yet deleted
    int32_t LiveTotal() const;
    int32_t UnknownDeletes() const { return unknownDeletes; }  // deletes of untracked objects

private:
    struct Live {
        void* object;
        int tag;
    };
    const char* tags[kMaxTags] = {};
    int tagCount = 0;
    Live live[kMaxObjects] = {};
    int liveCount = 0;
    int32_t untracked = 0;  // objects beyond the table, counted by total only
    int32_t unknownDeletes = 0;
};

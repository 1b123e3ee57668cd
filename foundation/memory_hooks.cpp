/*
 * Keeps one global tracker pointer, which SetMemoryTracker sets and the MemTrack functions forward
 * to; these do nothing while it is null. The MemoryTracker base methods are empty defaults.
 * MemAlloc and MemAllocRaw use calloc and malloc and ignore their tag and line.
 * CountingMemoryTracker keeps a fixed table of distinct tag texts and a table of live objects,
 * each naming its tag's index. Objects that overflow either table are counted only in a running
 * total.
 */
#include "foundation/memory_hooks.h"

#include <cstdlib>

#include "foundation/strings.h"

namespace {
MemoryTracker* g_tracker = nullptr;
}

void MemoryTracker::TrackNew(void*, uint32_t, const char*, int32_t) {}
void MemoryTracker::TrackDelete(void*) {}
void MemoryTracker::TrackFree(void*) {}
uint32_t MemoryTracker::QueryBlock(void*)
{
    return 0;
}
bool MemoryTracker::CheckBlock(void*, uint32_t)
{
    return true;
}
void MemoryTracker::Cleanup() {}

void SetMemoryTracker(MemoryTracker* tracker)
{
    g_tracker = tracker;
}

MemoryTracker* GetMemoryTracker()
{
    return g_tracker;
}

void* MemAlloc(uint32_t size, const char*, int32_t)
{
    return std::calloc(1, size);
}

void* MemAllocRaw(uint32_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void MemFree(void* block)
{
    std::free(block);
}

void MemTrackNew(void* object, uint32_t size, const char* classTag, int32_t line)
{
    if (g_tracker != nullptr) {
        g_tracker->TrackNew(object, size, classTag, line);
    }
}

void MemTrackDelete(void* object)
{
    if (g_tracker != nullptr) {
        g_tracker->TrackDelete(object);
    }
}

void MemTrackFree(void* block)
{
    if (g_tracker != nullptr) {
        g_tracker->TrackFree(block);
    }
}

void CountingMemoryTracker::TrackNew(void* object, uint32_t, const char* classTag, int32_t)
{
    if (object == nullptr) {
        return;
    }
    // A null tag shares the entry of the empty tag.
    const char* tag = classTag != nullptr ? classTag : "";
    int index = 0;
    // Tags are matched by text, so equal names behind different pointers share one slot. The first
    // pointer seen is the one stored and read later, so its text must outlive the tracker's use.
    while (index < tagCount && !StrEqual(tags[index], tag)) {
        ++index;
    }
    if (index == tagCount) {
        // A new tag with no free slot, or an object with no free live slot, is counted only in
        // untracked.
        if (tagCount == kMaxTags) {
            ++untracked;
            return;
        }
        tags[tagCount++] = tag;
    }
    if (liveCount == kMaxObjects) {
        ++untracked;
        return;
    }
    live[liveCount++] = Live{object, index};
}

void CountingMemoryTracker::TrackDelete(void* object)
{
    if (object == nullptr) {
        return;
    }
    // Newest first: objects are most often deleted soon after they were made.
    for (int i = liveCount - 1; i >= 0; --i) {
        if (live[i].object == object) {
            // The last entry fills the gap, so order is not kept and the removal itself takes one
            // step.
            live[i] = live[--liveCount];
            return;
        }
    }
    // An object missing from the table is taken to be one of the untracked ones until that count
    // runs out; only after that is it an unknown delete.
    if (untracked > 0) {
        --untracked;
        return;
    }
    ++unknownDeletes;
}

int32_t CountingMemoryTracker::LiveCount(const char* classTag) const
{
    int32_t n = 0;
    for (int i = 0; i < liveCount; ++i) {
        // Untracked objects have no tag, so per-tag counts miss them although LiveTotal includes
        // them.
        if (StrEqual(tags[live[i].tag], classTag)) {
            ++n;
        }
    }
    return n;
}

int32_t CountingMemoryTracker::LiveTotal() const
{
    return liveCount + untracked;
}

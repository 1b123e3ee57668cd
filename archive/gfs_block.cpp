/*
 * Hands out blocks from anonymous memory maps, whose pages come zero-filled and cost memory only
 * once touched. One extra page without access sits on each side of the usable area, so an access
 * just outside the block faults at once.
 */
#include "archive/gfs_block.h"

#include <sys/mman.h>
#include <unistd.h>

namespace GFS {

namespace {

size_t PageSize()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

size_t MappedSize(size_t size)
{
    const size_t page = PageSize();
    // Rounds up to whole pages and adds the two guard pages: with 4096-byte pages, 5242900 bytes
    // become 1281 pages, 5246976 bytes, plus 8192, mapping 5255168 in all.
    return (size + page - 1) / page * page + 2 * page;
}

}  // namespace

uint8_t* AllocateBlock(size_t size)
{
    const size_t page = PageSize();
    const size_t mapped = MappedSize(size);
    void* memory = ::mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return nullptr;
    }
    uint8_t* base = static_cast<uint8_t*>(memory);
    if (::mprotect(base + page, mapped - 2 * page, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(memory, mapped);
        return nullptr;
    }
    // The caller gets the first accessible page; FreeBlock steps back one page to unmap, so it
    // needs the same size that was allocated.
    return base + page;
}

void FreeBlock(uint8_t* block, size_t size)
{
    if (block == nullptr) {
        return;
    }
    ::munmap(block - PageSize(), MappedSize(size));
}

}  // namespace GFS

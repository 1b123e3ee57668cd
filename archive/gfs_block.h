#pragma once
// The archive's working block: zeroed memory of a fixed size, taken straight from the system
// so that only the pages an archive touches cost anything (a 5 MB block is made for every
// load and save). A page without access on each side turns a stray access into a fault.
#include <cstddef>
#include <cstdint>

namespace GFS {

// Null when the memory cannot be had.
uint8_t* AllocateBlock(size_t size);
// Gives back a block from AllocateBlock of the same size; null is ignored.
void FreeBlock(uint8_t* block, size_t size);

}  // namespace GFS

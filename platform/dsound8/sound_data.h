#pragma once
// The bytes of a sound buffer, shared by the buffer and its duplicates.
#include <atomic>
#include <cstdint>

namespace dsound8 {

class SoundData {
public:
    // Zero-filled; null when the memory cannot be had.
    static SoundData* Create(uint32_t size);
    void AddRef() { ++refs_; }
    void Release();

    uint8_t* Bytes() { return bytes_; }
    uint32_t Size() const { return size_; }

private:
    SoundData() = default;
    ~SoundData();

    std::atomic<uint32_t> refs_{1};
    uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

}  // namespace dsound8

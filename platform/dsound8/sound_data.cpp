/*
 * Allocates the zero-filled bytes of a buffer and counts references to them; the Release that
 * drops the count to zero frees both the object and its bytes.
 */
#include "platform/dsound8/sound_data.h"

#include <new>

namespace dsound8 {

SoundData* SoundData::Create(uint32_t size)
{
    SoundData* data = new (std::nothrow) SoundData();
    if (data == nullptr) {
        return nullptr;
    }
    // The trailing () value-initialises the array, which is why new data starts silent.
    data->bytes_ = new (std::nothrow) uint8_t[size]();
    if (data->bytes_ == nullptr) {
        delete data;
        return nullptr;
    }
    data->size_ = size;
    return data;
}

void SoundData::Release()
{
    if (--refs_ == 0) {
        delete this;
    }
}

SoundData::~SoundData()
{
    delete[] bytes_;
}

}  // namespace dsound8

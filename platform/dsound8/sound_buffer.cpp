/*
 * Defines what the primary and secondary buffers share: the format check, reference counting of
 * the device, and the caps, format and volume getters. Each member is defined here and
 * instantiated at the end for exactly the two buffer kinds, so no other template arguments can be
 * used. Volume is read under the mixer's lock, the same lock the mixer holds when it reads it.
 */
#include "platform/dsound8/sound_buffer.h"

#include <cstring>
#include <mutex>

#include "platform/dsound8/direct_sound_device.h"
#include "platform/dsound8/mixer.h"

namespace dsound8 {

bool PlayableFormat(const WAVEFORMATEX& format)
{
    // nBlockAlign must equal one frame's bytes. For example, 16-bit stereo must give 2 * 16 / 8 =
    // 4, and 8-bit mono must give 1.
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           format.nSamplesPerSec <= DSBFREQUENCY_MAX &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

template <class ThreeD, const GUID& threeDId>
SoundBuffer<ThreeD, threeDId>::SoundBuffer(DirectSoundDevice* device, DWORD caps, const WAVEFORMATEX& format)
    : device_(device), caps_(caps), format_(format)
{
    // Only the fixed-size WAVEFORMATEX is kept, so cbSize is zeroed to say that no extra bytes
    // follow.
    format_.cbSize = 0;
    // The device is kept alive as long as the buffer; the destructor gives this reference back.
    device_->AddRef();
}

template <class ThreeD, const GUID& threeDId>
SoundBuffer<ThreeD, threeDId>::~SoundBuffer()
{
    device_->Release();
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::QueryInterface(REFIID riid, void** object)
{
    void* found = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectSoundBuffer)) {
        found = static_cast<IDirectSoundBuffer*>(this);
    } else if (IsEqualGUID(riid, threeDId) && Is3D()) {
        found = static_cast<ThreeD*>(this);
    }
    return this->AnswerQuery(found, object);
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::GetCaps(DWORD* flags)
{
    if (flags == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *flags = caps_;
    return DS_OK;
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten)
{
    if (format == nullptr) {
        // With no format to fill, the call only reports the size it would need, and it fails when
        // there is nowhere to report it.
        if (sizeWritten == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    // A caller's buffer is accepted at any size of at least one WAVEFORMATEX; exactly that many
    // bytes are written.
    if (sizeAllocated < sizeof(WAVEFORMATEX)) {
        return DSERR_INVALIDPARAM;
    }
    std::memcpy(format, &format_, sizeof(WAVEFORMATEX));
    if (sizeWritten != nullptr) {
        *sizeWritten = sizeof(WAVEFORMATEX);
    }
    return DS_OK;
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::GetVolume(LONG* volume)
{
    if (volume == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if ((caps_ & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    std::lock_guard<std::mutex> lock(Mixer::Get().Lock());
    *volume = volume_;
    return DS_OK;
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::Restore()
{
    return DS_OK;  // software buffers are never lost
}

template <class ThreeD, const GUID& threeDId>
HRESULT SoundBuffer<ThreeD, threeDId>::CheckVolume(LONG volume) const
{
    // The caps check comes first, so a buffer without volume control reports CONTROLUNAVAIL even
    // for a value out of range.
    if ((caps_ & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

// The member definitions are only in this file, so these two instantiations are the only ones a
// program can link against.
template class SoundBuffer<IDirectSound3DListener, IID_IDirectSound3DListener>;
template class SoundBuffer<IDirectSound3DBuffer, IID_IDirectSound3DBuffer>;

}  // namespace dsound8

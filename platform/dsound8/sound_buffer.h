#pragma once
// What the primary and secondary buffers share: their counting, device, caps, format and
// volume, and the buffer members that only read them. ThreeD is the 3D interface a buffer made
// with DSBCAPS_CTRL3D answers as well, under the identifier threeDId.
#include "platform/dsound8/dsound8.h"
#include "platform/types/ref_counted.h"

namespace dsound8 {

class DirectSoundDevice;

// A PCM format the mixer can play: 8 or 16 bits, mono or stereo, a rate within the limits.
bool PlayableFormat(const WAVEFORMATEX& format);

template <class ThreeD, const GUID& threeDId>
class SoundBuffer : public RefCountedObject<IDirectSoundBuffer, ThreeD> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetCaps(DWORD* flags) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT Restore() override;

protected:
    // Takes a reference to the device.
    SoundBuffer(DirectSoundDevice* device, DWORD caps, const WAVEFORMATEX& format);
    ~SoundBuffer() override;

    bool Is3D() const { return (caps_ & DSBCAPS_CTRL3D) != 0; }
    // DS_OK when the volume may be set to volume, or why not.
    HRESULT CheckVolume(LONG volume) const;

    DirectSoundDevice* device_;
    DWORD caps_;
    WAVEFORMATEX format_;
    LONG volume_ = 0;  // the mixer reads a secondary buffer's under its lock
};

typedef SoundBuffer<IDirectSound3DListener, IID_IDirectSound3DListener> PrimaryBufferBase;
typedef SoundBuffer<IDirectSound3DBuffer, IID_IDirectSound3DBuffer> SecondaryBufferBase;

}  // namespace dsound8

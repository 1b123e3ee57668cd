#pragma once
// The sound device: makes the primary buffer and secondary buffers, duplicates buffers, and
// holds the 3D listener that every 3D buffer of the device is heard by.
#include "platform/dsound8/dsound8.h"
#include "platform/types/ref_counted.h"

namespace dsound8 {

class PrimaryBuffer;
class SecondaryBuffer;

struct ListenerState {
    D3DVECTOR position;
    D3DVECTOR velocity;
    D3DVECTOR front;
    D3DVECTOR top;
    float distanceFactor;
    float rolloffFactor;
    float dopplerFactor;
};
ListenerState DefaultListener();

class DirectSoundDevice : public RefCountedObject<IDirectSound8> {
public:
    DirectSoundDevice();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

    // With the mixer's lock held.
    const ListenerState& Listener() const { return listener_; }
    void SetListener(const ListenerState& state, DWORD apply);
    const ListenerState& PendingListener() const { return pendingListener_; }
    void CommitDeferred();
    void LinkBuffer(SecondaryBuffer* buffer);
    void UnlinkBuffer(SecondaryBuffer* buffer);
    void PrimaryGone(PrimaryBuffer* primary);

private:
    ~DirectSoundDevice() override;

    DWORD level_ = 0;
    PrimaryBuffer* primary_ = nullptr;  // not referenced: it references the device
    ListenerState listener_;
    ListenerState pendingListener_;
    bool listenerPending_ = false;
    SecondaryBuffer* buffers_ = nullptr;  // every live secondary buffer, for the commit
};

}  // namespace dsound8

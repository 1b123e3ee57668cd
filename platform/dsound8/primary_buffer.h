/*
 * Declares the primary buffer: one object that answers both the buffer calls on the device's
 * output and the 3D listener calls.
 */
#pragma once
// The primary buffer: the output's format and master volume, and the device's 3D listener.
#include "platform/dsound8/dsound8.h"
#include "platform/dsound8/sound_buffer.h"

namespace dsound8 {

// The listener setters check their arguments and then pass the new state to the owning device,
// which keeps it.
class PrimaryBuffer : public PrimaryBufferBase {
public:
    // caps go unchanged to the SoundBuffer base. device is the object that holds the listener
    // state.
    PrimaryBuffer(DirectSoundDevice* device, DWORD caps);

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;

    HRESULT GetAllParameters(DS3DLISTENER* parameters) override;
    HRESULT SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetOrientation(D3DVALUE frontX, D3DVALUE frontY, D3DVALUE frontZ, D3DVALUE topX, D3DVALUE topY,
                           D3DVALUE topZ, DWORD apply) override;
    HRESULT SetDistanceFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT SetRolloffFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT SetDopplerFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT CommitDeferredSettings() override;

private:
    // The destructor is private, so the buffer cannot be deleted through a PrimaryBuffer pointer.
    // On destruction it tells the device it is gone and restores the master gain.
    ~PrimaryBuffer() override;
};

}  // namespace dsound8

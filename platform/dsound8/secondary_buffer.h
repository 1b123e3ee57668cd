#pragma once
// A secondary buffer: PCM data (shared with its duplicates), its controls and play state,
// and, for 3D buffers, the 3D parameters it is heard with. It mixes itself into the output.
#include "platform/dsound8/direct_sound_device.h"
#include "platform/dsound8/dsound8.h"
#include "platform/dsound8/mixer.h"
#include "platform/dsound8/sound_buffer.h"

namespace dsound8 {

class SoundData;

class SecondaryBuffer : public SecondaryBufferBase, public MixerInput {
public:
    // Takes a reference to data and to the device.
    SecondaryBuffer(DirectSoundDevice* device, SoundData* data, const WAVEFORMATEX& format, DWORD caps);
    // A duplicate: the same data, format, caps, controls and 3D parameters, stopped at 0.
    explicit SecondaryBuffer(const SecondaryBuffer& original);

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

    HRESULT GetAllParameters(DS3DBUFFER* parameters) override;
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMode(DWORD mode, DWORD apply) override;

    void MixInto(float* out, int frames, int outputRate) override;

    // With the mixer's lock held: applies deferred 3D parameters.
    void CommitDeferred();
    // The left and right gains the buffer is heard with now (volume, pan or 3D placement).
    void CurrentGains(float* left, float* right) const;

    SecondaryBuffer* nextOfDevice = nullptr;
    SecondaryBuffer* previousOfDevice = nullptr;

private:
    ~SecondaryBuffer() override;
    void Fetch(uint32_t frame, float* left, float* right) const;
    HRESULT Change3D(const DS3DBUFFER& parameters, DWORD apply);

    SoundData* data_;
    uint32_t frameCount_;
    LONG pan_ = 0;
    DWORD frequency_;  // the rate it plays at, in Hz
    bool playing_ = false;
    bool looping_ = false;
    double position_ = 0.0;  // in frames
    DS3DBUFFER parameters_;
    DS3DBUFFER pending_;
    bool pendingSet_ = false;
};

// The 3D placement of a mono source as left and right gains, for a listener and buffer
// parameters; mute3DAtMax silences it beyond the maximum distance.
void PlacementGains(const ListenerState& listener, const DS3DBUFFER& parameters, bool muteAtMax, float* left,
                    float* right);

}  // namespace dsound8

#pragma once
// SoundBuffer: one playing copy of a sample, holding one secondary buffer (and, for 3D
// samples, its 3D interface). Its node name id is its play handle.
#include <cstdint>

#include "foundation/node_class.h"
#include "platform/dsound8/dsound8.h"

struct Vector3;
class SoundSample;

class SoundBuffer : public NodeClass {
public:
    SoundBuffer();
    ~SoundBuffer() override;

    void Shutdown() override;  // runs Reset
    void Reset() override;
    void Update(float frameTime, NodeClass* context) override;

    bool FillBuffer(bool closeFile);
    bool Play(bool loop);
    bool Stop();
    bool Rewind();
    bool IsPlaying();
    bool SetVolume(float volume);
    bool SetFrequencyScale(float scale);
    bool SetPan(float pan);
    bool SetPosition(float x, float y, float z);
    bool SetPositionV(const Vector3* position);
    bool SetVelocity(float x, float y, float z);
    bool SetVelocityV(const Vector3* velocity);
    bool SetMinDistance(float distance);
    bool SetMaxDistance(float distance);
    bool RestoreBuffer();

    int32_t Handle() const { return nameId; }
    SoundSample* Sample() const;

    // Fields, in order.
    uint32_t dataSize;
    IDirectSoundBuffer* buffer;
    IDirectSound3DBuffer* buffer3D;
    DS3DBUFFER parameters3D;
    uint8_t playPending;
    uint8_t lost;
    uint8_t temporary;
    uint8_t dirty3D;

private:
    void ReleaseBuffers();
    bool FillFromFile(bool closeFile);
};

#pragma once
// SoundSample: one WAV file loaded for playing, a child of the Sound Manager. Each playing
// copy is a SoundBuffer child addressed by its handle; a handle of -1 lets the play type
// choose the buffer.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "sound/wave_file.h"

struct Vector3;
class SoundBuffer;

typedef uint32_t PlayType;
enum : PlayType {
    kPlayNonInterrupt = 0,  // one sound; a play while it sounds is ignored
    kPlayMulti = 1,         // overlapping sounds, each on a buffer of its own
    kPlayRestart = 2,       // a play while it sounds starts it again from the beginning
};

// "NonInterrupt", "Multi", "Restart" (exact); any other word gives NonInterrupt.
PlayType ParsePlayType(const char* word);

// Sample buffer capabilities.
constexpr uint32_t kSampleCaps2D = 0xE0;     // frequency, pan, volume
constexpr uint32_t kSampleCaps3D = 0x200B0;  // 3D, frequency, volume, muted beyond the maximum distance

class SoundSample : public NodeListClass {
public:
    static constexpr int32_t kFileNameSize = 32;
    static constexpr int32_t kHandleWrap = 1000000000;

    SoundSample();
    ~SoundSample() override;

    void Reset() override;
    NodeClass* NewChild() override;  // a SoundBuffer

    bool Load(const char* file, PlayType playType, bool loop);
    bool Load3D(const char* file, PlayType playType, bool loop, bool highAccuracy);
    SoundBuffer* CreateBuffer(bool is3D, bool highAccuracy);
    SoundBuffer* FindOtherBuffer(SoundBuffer* except) const;
    SoundBuffer* FindBuffer(int32_t handle) const;  // the live buffer of that handle, or null
    void SetPlayType(PlayType type) { playType = type; }
    void SetLoop(bool on) { loop = on ? 1 : 0; }

    // Returns the handle of the buffer used, or -1 when nothing could sound.
    int32_t Play(int32_t handle);
    bool Stop(int32_t handle);
    bool SetVolume(int32_t handle, float volume);
    bool SetFrequencyScale(int32_t handle, float scale);
    bool SetPan(int32_t handle, float pan);
    int32_t NewHandle();
    bool KillHandle(int32_t handle);
    bool SetPosition(int32_t handle, float x, float y, float z);
    bool SetPositionV(int32_t handle, const Vector3* position);
    bool SetVelocity(int32_t handle, float x, float y, float z);
    bool SetVelocityV(int32_t handle, const Vector3* velocity);
    bool SetMinDistance(int32_t handle, float distance);
    bool SetMaxDistance(int32_t handle, float distance);

    // Opens the reader again for a refill: the file is looked up in the "Sound" directory
    // whatever the working directory is now. True when it is open.
    bool OpenReader();

    // The name matched against a lookup key as it would be stored (at most 31 characters).
    bool HasFileName(const char* file) const;
    const char* FileName() const { return fileName; }
    bool IsLoaded() const { return notLoaded == 0; }

    // Fields, in order.
    WaveFile reader;
    char fileName[kFileNameSize];
    uint8_t loop;
    PlayType playType;
    uint8_t notLoaded;
    int32_t handleCounter;
    uint32_t bufferCaps;
    uint32_t dataSize;

private:
    bool LoadAs(const char* file, PlayType type, bool loopFlag, uint32_t caps, bool is3D, bool highAccuracy);
    SoundBuffer* ChosenBuffer(int32_t handle) const;
    int32_t NextHandle();
    void StartBuffer(SoundBuffer* buffer, bool looping);
};

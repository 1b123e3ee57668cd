#pragma once
// The process's software mixer: every playing sound buffer and the music renderer add their
// sound into one float stereo mix at the host's rate, which is clipped to 16 bits. The host
// pulls it: the sdl host from its audio thread, the headless host once a frame. Everything that
// the mix reads is changed under the mixer's lock.
#include <cstdint>
#include <mutex>

#include "platform/host/host.h"

namespace dsound8 {

// Something that sounds: adds frames of interleaved float stereo into out (never replaces).
// Called with the mixer's lock held.
class MixerInput {
public:
    virtual ~MixerInput() = default;
    virtual void MixInto(float* out, int frames, int outputRate) = 0;
};

class Mixer : public host::AudioSource {
public:
    static constexpr int kMaxInputs = 4096;
    static constexpr int kChunkFrames = 256;

    static Mixer& Get();

    // Inputs are not owned; an input removes itself before it goes.
    bool Add(MixerInput* input);
    void Remove(MixerInput* input);

    // Hands the mix to the started host (again, when the host was replaced). Devices call it
    // when they are made; with no host the mix is only pulled by whoever calls Mix.
    void AttachToHost();
    // The last device went: the host stops pulling.
    void DetachFromHost();

    void Mix(int16_t* interleavedStereo, int frames) override;
    // The float mix before clipping, for tests (out: frames * 2 values).
    void MixFloat(float* out, int frames);
    // Master gain of the primary buffer, 0..1.
    void SetMasterGain(float gain);

    std::mutex& Lock() { return mutex_; }
    int Rate() const { return host::kAudioRate; }
    int InputCount();

private:
    Mixer() = default;
    void MixLocked(float* out, int frames);

    std::mutex mutex_;
    MixerInput* inputs_[kMaxInputs] = {};
    int inputCount_ = 0;
    float masterGain_ = 1.0f;
    int attached_ = 0;
};

// Gain of an attenuation in hundredths of a decibel (-10000 and below give silence).
float GainOfHundredthsDb(int32_t hundredths);

}  // namespace dsound8

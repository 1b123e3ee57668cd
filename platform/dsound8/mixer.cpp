/*
 * Holds one process-wide list of sound inputs under a mutex. When the mix is pulled, it zeroes a
 * float stereo block, lets each input add into it in list order, and scales the result by the
 * master gain. Mix then turns the floats into clipped 16-bit samples. A count of attach calls
 * decides when the started host is told to stop pulling.
 */
#include "platform/dsound8/mixer.h"

#include <cmath>
#include <cstring>

namespace dsound8 {

Mixer& Mixer::Get()
{
    // Never destroyed: the host's audio thread may pull until the process ends.
    static Mixer* mixer = new Mixer();
    return *mixer;
}

// Adding an input that is already listed succeeds without a second entry, so replaying a buffer
// never mixes it twice. A null input or a full list of 4096 fails.
bool Mixer::Add(MixerInput* input)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < inputCount_; ++i) {
        if (inputs_[i] == input) {
            return true;
        }
    }
    if (input == nullptr || inputCount_ >= kMaxInputs) {
        return false;
    }
    inputs_[inputCount_++] = input;
    return true;
}

void Mixer::Remove(MixerInput* input)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < inputCount_; ++i) {
        if (inputs_[i] == input) {
            // Order is kept so that the mix sums in a fixed order (reproducible runs).
            std::memmove(&inputs_[i], &inputs_[i + 1], sizeof(inputs_[0]) * static_cast<size_t>(inputCount_ - i - 1));
            --inputCount_;
            return;
        }
    }
}

int Mixer::InputCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inputCount_;
}

void Mixer::AttachToHost()
{
    ++attached_;
    if (host::Host* started = host::Started()) {
        started->SetAudioSource(this);
    }
}

void Mixer::DetachFromHost()
{
    // Only the call that takes the count from 1 to 0 clears the host's source. Extra detaches
    // leave the count at 0.
    if (attached_ > 0 && --attached_ == 0) {
        if (host::Host* started = host::Started()) {
            started->SetAudioSource(nullptr);
        }
    }
}

void Mixer::SetMasterGain(float gain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    masterGain_ = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
}

void Mixer::MixLocked(float* out, int frames)
{
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * 2);
    // An input may stop itself while mixing but never leaves the list here.
    for (int i = 0; i < inputCount_; ++i) {
        inputs_[i]->MixInto(out, frames, Rate());
    }
    if (masterGain_ != 1.0f) {
        for (int i = 0; i < frames * 2; ++i) {
            out[i] *= masterGain_;
        }
    }
}

void Mixer::MixFloat(float* out, int frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MixLocked(out, frames);
}

void Mixer::Mix(int16_t* interleavedStereo, int frames)
{
    // Mixing in 256-frame chunks keeps the float block on the stack, however many frames the host
    // asks for.
    float chunk[kChunkFrames * 2];
    std::lock_guard<std::mutex> lock(mutex_);
    while (frames > 0) {
        const int count = frames < kChunkFrames ? frames : kChunkFrames;
        MixLocked(chunk, count);
        for (int i = 0; i < count * 2; ++i) {
            float value = chunk[i] * 32767.0f;
            // Clipping happens after scaling: a float of 1.2 becomes 39320, which is held at
            // 32767.
            value = value > 32767.0f ? 32767.0f : (value < -32768.0f ? -32768.0f : value);
            interleavedStereo[i] = static_cast<int16_t>(std::lrint(value));
        }
        interleavedStereo += count * 2;
        frames -= count;
    }
}

float GainOfHundredthsDb(int32_t hundredths)
{
    if (hundredths <= -10000) {
        return 0.0f;
    }
    if (hundredths >= 0) {
        return 1.0f;
    }
    // -600 hundredths is -6 dB, which gives 10^(-600/2000), about 0.50.
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace dsound8

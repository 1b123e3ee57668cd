#pragma once
// Small building blocks for the sound effects and the music: oscillators, envelopes,
// filters, noise and a delay line, all per sample at kAudioRate.
#include <cmath>
#include <cstdint>
#include <memory>

#include "tools/wav_file.h"

constexpr float kTwoPi = 6.2831853f;

inline float NoteFrequency(float midiNote)
{
    return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f);
}

// A fixed-seed noise source, -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed = 0x1234567u) : state_(seed != 0 ? seed : 1u) {}
    float Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
    }
    // 0..1.
    float Unit() { return (Next() + 1.0f) * 0.5f; }

private:
    uint32_t state_;
};

// A phase accumulator with the classic waveforms; band-limited enough for our use by a
// polynomial correction at the saw and pulse edges.
class Oscillator {
public:
    void Reset(float phase = 0.0f) { phase_ = phase; }
    float Sine(float frequency)
    {
        const float v = std::sin(phase_ * kTwoPi);
        Advance(frequency);
        return v;
    }
    float Saw(float frequency)
    {
        const float dt = frequency / static_cast<float>(kAudioRate);
        float v = 2.0f * phase_ - 1.0f;
        v -= PolyBlep(phase_, dt);
        Advance(frequency);
        return v;
    }
    float Pulse(float frequency, float width)
    {
        const float dt = frequency / static_cast<float>(kAudioRate);
        float v = phase_ < width ? 1.0f : -1.0f;
        v += PolyBlep(phase_, dt);
        float shifted = phase_ - width;
        if (shifted < 0.0f) {
            shifted += 1.0f;
        }
        v -= PolyBlep(shifted, dt);
        Advance(frequency);
        return v;
    }
    float Triangle(float frequency)
    {
        const float v = 4.0f * std::fabs(phase_ - 0.5f) - 1.0f;
        Advance(frequency);
        return v;
    }

private:
    void Advance(float frequency)
    {
        phase_ += frequency / static_cast<float>(kAudioRate);
        phase_ -= std::floor(phase_);
    }
    static float PolyBlep(float t, float dt)
    {
        if (dt <= 0.0f) {
            return 0.0f;
        }
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0f;
        }
        if (t > 1.0f - dt) {
            t = (t - 1.0f) / dt;
            return t * t + t + t + 1.0f;
        }
        return 0.0f;
    }
    float phase_ = 0.0f;
};

// Attack, exponential decay to a sustain level, and release after the note's length.
inline float Envelope(float t, float length, float attack, float decay, float sustain, float release)
{
    if (t < 0.0f) {
        return 0.0f;
    }
    float level;
    if (t < attack) {
        level = t / attack;
    } else {
        level = sustain + (1.0f - sustain) * std::exp(-(t - attack) / decay);
    }
    if (t > length) {
        level *= std::exp(-(t - length) / release);
    }
    return level;
}

// A state-variable filter (low-pass and band-pass outputs), stable for cutoffs below a
// sixth of the sample rate.
class Filter {
public:
    void Set(float cutoff, float resonance)
    {
        f_ = 2.0f * std::sin(3.14159265f * std::min(cutoff, static_cast<float>(kAudioRate) / 6.0f) /
                             static_cast<float>(kAudioRate));
        q_ = 1.0f / std::max(0.5f, resonance);
    }
    float LowPass(float in)
    {
        Step(in);
        return low_;
    }
    float BandPass(float in)
    {
        Step(in);
        return band_;
    }
    float HighPass(float in)
    {
        Step(in);
        return in - low_ - q_ * band_;
    }

private:
    void Step(float in)
    {
        low_ += f_ * band_;
        const float high = in - low_ - q_ * band_;
        band_ += f_ * high;
    }
    float f_ = 0.1f;
    float q_ = 1.0f;
    float low_ = 0.0f;
    float band_ = 0.0f;
};

// A mono feedback delay.
class Delay {
public:
    bool Create(float seconds)
    {
        size_ = static_cast<size_t>(seconds * static_cast<float>(kAudioRate)) + 1;
        buffer_.reset(new (std::nothrow) float[size_]());
        return buffer_ != nullptr;
    }
    float Process(float in, float feedback)
    {
        if (buffer_ == nullptr) {
            return 0.0f;
        }
        const float out = buffer_[index_];
        buffer_[index_] = in + out * feedback;
        index_ = (index_ + 1) % size_;
        return out;
    }

private:
    std::unique_ptr<float[]> buffer_;
    size_t size_ = 0;
    size_t index_ = 0;
};

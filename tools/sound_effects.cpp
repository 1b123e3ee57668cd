/*
 * Synthesises each effect as mono float samples at kAudioRate, and writes each one as a WAV file.
 * A table pairs each file name with a length in seconds and a render function. WriteWav gets a
 * buffer sized from that length, already zeroed, which the renderer fills and a final fade
 * reshapes. The renderers keep one Oscillator per voice or partial, since each call advances its
 * phase. An oscillator therefore has to be called once per sample, in order, and never shared
 * between notes.
 */
#include "tools/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "tools/synth.h"

namespace {

float Seconds(size_t i)
{
    return static_cast<float>(i) / static_cast<float>(kAudioRate);
}

// A bell-like tone: a sine with two soft partials and an exponential decay.
float Chime(Oscillator (&osc)[3], float frequency, float t, float decay)
{
    // The attack rises over 1/400 s (2.5 ms), then the level falls with time constant decay. The
    // third partial is set slightly sharp at 3.01 times the frequency and dies faster, by
    // exp(-20t).
    const float env = std::min(1.0f, t * 400.0f) * std::exp(-t / decay);
    return env * (osc[0].Sine(frequency) * 0.6f + osc[1].Sine(frequency * 2.0f) * 0.25f +
                  osc[2].Sine(frequency * 3.01f) * 0.1f * std::exp(-t * 20.0f));
}

// Menu accept: two rising chime notes.
void RenderMenuAccept(float* out, size_t count)
{
    Oscillator a[3], b[3];
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        float v = Chime(a, NoteFrequency(76.0f), t, 0.08f);
        if (t > 0.06f) {
            // The second chime gets its own oscillators, called only once t passes 60 ms, so its
            // phase starts from zero with its note. NoteFrequency(83) is about 987.8 Hz, against
            // 659.3 Hz for note 76.
            v += Chime(b, NoteFrequency(83.0f), t - 0.06f, 0.12f);
        }
        out[i] = v * 0.5f;
    }
}

// Menu back: two falling, softer notes.
void RenderMenuBack(float* out, size_t count)
{
    Oscillator a[3], b[3];
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        float v = Chime(a, NoteFrequency(71.0f), t, 0.07f);
        if (t > 0.07f) {
            v += Chime(b, NoteFrequency(64.0f), t - 0.07f, 0.12f);
        }
        out[i] = v * 0.45f;
    }
}

// Selection boop: a short sine whose pitch drops.
void RenderBoop(float* out, size_t count)
{
    Oscillator osc;
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        // The pitch starts at 960 Hz and settles toward 660 Hz within a few tens of milliseconds.
        const float f = 660.0f + 300.0f * std::exp(-t * 60.0f);
        const float env = std::min(1.0f, t * 500.0f) * std::exp(-t * 30.0f);
        out[i] = osc.Sine(f) * env * 0.5f;
    }
}

// Spawn: a rising sweep with a shimmering vibrato.
void RenderSpawn(float* out, size_t count)
{
    Oscillator carrier, modulator, second;
    const float length = static_cast<float>(count) / static_cast<float>(kAudioRate);
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        const float p = t / length;
        // p runs from 0 to nearly 1 over the buffer, so the sweep goes from 300 Hz to almost 1800
        // Hz whatever the length. The (1 - p) squared envelope fades it out by the end.
        const float f = 300.0f * std::pow(6.0f, p);
        const float shimmer = 1.0f + 0.03f * modulator.Sine(28.0f);
        const float env = std::min(1.0f, t * 80.0f) * (1.0f - p) * (1.0f - p);
        out[i] = (carrier.Triangle(f * shimmer) * 0.6f + second.Sine(f * 1.5f) * 0.3f) * env * 0.5f;
    }
}

// Pickup: a quick bright major arpeggio.
void RenderPickup(float* out, size_t count)
{
    Oscillator osc[3][3];
    const float notes[3] = {84.0f, 88.0f, 91.0f};
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        float v = 0.0f;
        for (int n = 0; n < 3; ++n) {
            // Notes 84, 88 and 91 form a major triad, entering 45 ms apart; each note has its own
            // row of three oscillators.
            const float start = 0.045f * static_cast<float>(n);
            if (t >= start) {
                v += Chime(osc[n], NoteFrequency(notes[n]), t - start, 0.09f);
            }
        }
        out[i] = v * 0.4f;
    }
}

// Bad pickup: a falling, detuned pair of pulses in a minor third.
void RenderBadPickup(float* out, size_t count)
{
    Oscillator a, b;
    Filter filter;
    filter.Set(2400.0f, 1.2f);
    const float length = static_cast<float>(count) / static_cast<float>(kAudioRate);
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        const float p = t / length;
        // The pitch falls one octave across the buffer, from about 329.6 Hz to 164.8 Hz. The
        // second pulse, at 1.19 times that and detuned a further 0.4%, sits near a minor third
        // above.
        const float f = NoteFrequency(64.0f) * std::pow(0.5f, p);
        const float env = std::min(1.0f, t * 200.0f) * (1.0f - p);
        const float v = a.Pulse(f, 0.3f) * 0.5f + b.Pulse(f * 1.19f * 1.004f, 0.5f) * 0.4f;
        out[i] = filter.LowPass(v) * env * 0.4f;
    }
}

// Hit: a noise burst over a low thud, a little overdriven.
void RenderBadhit(float* out, size_t count)
{
    Oscillator thud;
    Noise noise(0xBADu);
    Filter filter;
    for (size_t i = 0; i < count; ++i) {
        const float t = Seconds(i);
        // The cutoff is set again each sample, falling from 4200 Hz toward 200 Hz. The fixed noise
        // seed makes the file the same on every run.
        filter.Set(200.0f + 4000.0f * std::exp(-t * 12.0f), 0.8f);
        const float f = 40.0f + 120.0f * std::exp(-t * 18.0f);
        const float body = thud.Sine(f) * std::exp(-t * 6.0f);
        const float crash = filter.LowPass(noise.Next()) * std::exp(-t * 7.0f);
        const float v = body * 0.9f + crash * 0.8f;
        // tanh overdrives the mix softly, and the 1 ms ramp keeps the first sample from clicking.
        out[i] = std::tanh(v * 1.8f) * 0.6f * std::min(1.0f, t * 1000.0f);
    }
}

const SoundEffectSpec kEffects[] = {
    {"MenuAccept.wav", 0.30f, RenderMenuAccept},
    {"MenuBack.wav", 0.32f, RenderMenuBack},
    {"Boop.wav", 0.12f, RenderBoop},
    {"Spawn.wav", 0.40f, RenderSpawn},
    {"Pickup.wav", 0.36f, RenderPickup},
    {"BadPickup.wav", 0.42f, RenderBadPickup},
    {"Badhit.wav", 0.80f, RenderBadhit},
};

}  // namespace

const SoundEffectSpec* SoundEffectSpecs(int* count)
{
    *count = static_cast<int>(sizeof kEffects / sizeof kEffects[0]);
    return kEffects;
}

bool WriteSoundEffect(const SoundEffectSpec& spec, const char* directory)
{
    // The length is truncated to whole samples; value-initialising the array zeroes it before
    // render runs.
    const size_t count = static_cast<size_t>(spec.seconds * static_cast<float>(kAudioRate));
    std::unique_ptr<float[]> samples(new (std::nothrow) float[count]());
    if (samples == nullptr) {
        return false;
    }
    spec.render(samples.get(), count);
    // A short fade so no sample ends on a click.
    const size_t fade = std::min(count, static_cast<size_t>(0.01f * static_cast<float>(kAudioRate)));
    for (size_t i = 0; i < fade; ++i) {
        samples[count - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    char path[1024];
    // A path that would not fit makes this return false without printing anything.
    if (std::snprintf(path, sizeof path, "%s/%s", directory, spec.fileName) >= static_cast<int>(sizeof path)) {
        return false;
    }
    if (!WriteWav(path, samples.get(), count, 1)) {
        std::fprintf(stderr, "%s: could not be written\n", path);
        return false;
    }
    return true;
}

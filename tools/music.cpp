/*
 * Composes and renders each track from its TrackSpec. RenderTrack lays out the bars and calls
 * PlayBar, which asks PartsFor which parts sound. PlayBar then mixes pad, bass, arpeggio, lead and
 * drum notes into one float buffer through Mix. Every note function adds its samples at a frame
 * given by Mix::FrameAt, so notes overlap freely and their tails run into later bars. The lead
 * follows a motif drawn once per render, and one Noise object feeds every drum hit in order; both
 * are seeded from the spec's seed. Finish then adds a cross-fed echo and normalises the whole
 * buffer.
 */
#include "tools/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "tools/synth.h"

namespace {

// Semitone offsets of the seven degrees of the major and natural minor scales; ScaleNote indexes
// them with 0..6.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Chord progressions as scale degrees, one per bar, cycled by PlayBar with bar %
// progressionLength; the Drive one runs eight bars before repeating.
const int kStingChords[] = {0, 3, 0};
const int kOpeningChords[] = {0, 5, 3, 4};
const int kLoungeChords[] = {0, 5, 1, 4};
const int kDriveChords[] = {0, 5, 2, 6, 0, 5, 3, 4};

// Fields are in TrackSpec order: Track0, for example, is Drive at 124 bpm on MIDI note 52 in
// minor, 32 bars over the eight-chord progression, seed 43, looping.
const TrackSpec kTracks[] = {
    {"StartUp", TrackStyle::Sting, 96.0f, 62, false, 3, kStingChords, 3, 7u, false},
    {"Intro", TrackStyle::Opening, 100.0f, 57, true, 20, kOpeningChords, 4, 19u, false},
    {"Menu", TrackStyle::Lounge, 96.0f, 60, false, 16, kLoungeChords, 4, 31u, true},
    {"Track0", TrackStyle::Drive, 124.0f, 52, true, 32, kDriveChords, 8, 43u, true},
};

// The buffer a track is mixed into, with the time base of its plan.
struct Mix {
    // Interleaved left/right samples, two floats per frame.
    float* stereo;
    size_t frames;
    size_t offset;  // frame of the plan's time 0
    float beat;     // seconds per beat

    // Adds into the buffer rather than storing, so overlapping notes sum; frames at or past the
    // end are dropped, which cuts tails that outlast the work buffer.
    void Add(size_t frame, float left, float right)
    {
        if (frame < frames) {
            stereo[frame * 2] += left;
            stereo[frame * 2 + 1] += right;
        }
    }
    // Negative times clamp to the plan's time 0, and the result is shifted by the current pass's
    // offset, so the same bar times land in either loop pass.
    size_t FrameAt(float seconds) const
    {
        return offset + static_cast<size_t>(std::max(0.0f, seconds * static_cast<float>(kAudioRate)));
    }
};

int ScaleNote(const TrackSpec& spec, int degree)
{
    const int* scale = spec.minor ? kMinor : kMajor;
    // Floor division by 7 for negative degrees: degree -1 gives octave -1 and index 6, one
    // semitone below the root in a major key; degree 9 gives octave 1, index 2, root + 16.
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    const int index = degree - octave * 7;
    return spec.rootNote + octave * 12 + scale[index];
}

// Pan -1 (left) to 1 (right) with constant power.
void PanGains(float pan, float* left, float* right)
{
    // Maps pan onto a quarter circle: -1 gives angle 0 (left 1, right 0), 0 gives pi/4 (both about
    // 0.707), 1 gives pi/2, so left² + right² stays 1.
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    *left = std::cos(angle);
    *right = std::sin(angle);
}

void PadNote(Mix& mix, float start, float length, int note, float level)
{
    // Three saw voices, detuned by the factors below and spread left, centre and right, make the
    // pad.
    Oscillator osc[3];
    Filter filter;
    const float f = NoteFrequency(static_cast<float>(note));
    const float detune[3] = {0.997f, 1.0f, 1.004f};
    const float pans[3] = {-0.7f, 0.0f, 0.7f};
    const float release = 0.8f;
    const size_t first = mix.FrameAt(start);
    // Room for the held length plus four times the release; the loop below usually ends sooner.
    const size_t count = static_cast<size_t>((length + release * 4.0f) * static_cast<float>(kAudioRate));
    for (int i = 0; i < 3; ++i) {
        // Staggered Reset values 0, 0.31 and 0.62, so the three voices do not start together.
        osc[i].Reset(static_cast<float>(i) * 0.31f);
    }
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        const float env = Envelope(t, length, 0.35f, 1.2f, 0.7f, release);
        // Stops once the note is released and its envelope has faded below the threshold; the t >
        // length test keeps the near-zero start of the attack from ending it.
        if (t > length && env < 0.0005f) {
            break;
        }
        // The first filter setting tracks the envelope, rising to 2000 at full level and falling
        // back to 600 as the note fades.
        filter.Set(600.0f + 1400.0f * env, 0.9f);
        float left = 0.0f, right = 0.0f;
        for (int v = 0; v < 3; ++v) {
            float gl, gr;
            PanGains(pans[v], &gl, &gr);
            const float s = osc[v].Saw(f * detune[v]);
            left += s * gl;
            right += s * gr;
        }
        // One filter on the sum keeps the cost down; the stereo comes from the pans.
        const float centre = filter.LowPass((left + right) * 0.5f);
        // The side part skips the filter and is scaled to 0.35, keeping some width without a
        // second filter.
        const float side = (left - right) * 0.5f * 0.35f;
        mix.Add(first + i, (centre + side) * level * env, (centre - side) * level * env);
    }
}

void BassNote(Mix& mix, float start, float length, int note, float level)
{
    Oscillator saw, sub;
    Filter filter;
    const float f = NoteFrequency(static_cast<float>(note));
    const size_t first = mix.FrameAt(start);
    // The note's length plus 0.3 s; there is no early exit, so every bass note runs its full
    // count.
    const size_t count = static_cast<size_t>((length + 0.3f) * static_cast<float>(kAudioRate));
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        const float env = Envelope(t, length, 0.005f, 0.25f, 0.6f, 0.05f);
        // The first filter setting sweeps from 1080 at the onset down toward 180, with a time
        // constant of 1/12 s.
        filter.Set(180.0f + 900.0f * std::exp(-t * 12.0f), 1.4f);
        // The sub sine runs at half the frequency, an octave below the filtered saw.
        const float s = filter.LowPass(saw.Saw(f) * 0.6f) + sub.Sine(f * 0.5f) * 0.5f;
        mix.Add(first + i, s * env * level, s * env * level);
    }
}

// A plucked note for the arpeggios and the lead: pulse through a closing filter, or a bell.
void PluckNote(Mix& mix, float start, float length, int note, float level, float pan, bool bell)
{
    Oscillator osc, partial;
    Filter filter;
    const float f = NoteFrequency(static_cast<float>(note));
    const size_t first = mix.FrameAt(start);
    const float decay = bell ? 0.6f : 0.18f;
    // Five decay time constants beyond the held length: 3 s for a bell, 0.9 s for a pulse.
    const size_t count = static_cast<size_t>((length + decay * 5.0f) * static_cast<float>(kAudioRate));
    float gl, gr;
    PanGains(pan, &gl, &gr);
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        // A linear attack over 1/300 s, an exponential fall with time constant decay, and after
        // the note's length a further fall of exp(-12 per second) as the release.
        const float env =
            std::min(1.0f, t * 300.0f) * std::exp(-t / decay) * (t > length ? std::exp(-(t - length) * 12.0f) : 1.0f);
        // The t > 0.01 test keeps the zero-valued first sample of the attack from ending the note
        // at once.
        if (env < 0.0003f && t > 0.01f) {
            break;
        }
        float s;
        if (bell) {
            // The second sine sits at 2.76 times the pitch, not a whole multiple, and fades faster
            // than the body.
            s = osc.Sine(f) * 0.7f + partial.Sine(f * 2.76f) * 0.25f * std::exp(-t * 6.0f);
        } else {
            filter.Set(500.0f + 5000.0f * std::exp(-t * 14.0f), 1.6f);
            s = filter.LowPass(osc.Pulse(f, 0.35f)) * 0.8f + partial.Sine(f * 2.0f) * 0.1f;
        }
        mix.Add(first + i, s * env * level * gl, s * env * level * gr);
    }
}

void Kick(Mix& mix, float start, float level)
{
    Oscillator osc;
    const size_t first = mix.FrameAt(start);
    const size_t count = static_cast<size_t>(0.45f * static_cast<float>(kAudioRate));
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        // Pitch falls from 155 toward 45 with a time constant of 1/30 s.
        const float f = 45.0f + 110.0f * std::exp(-t * 30.0f);
        // tanh saturates the sine, and the ramp over the first half millisecond avoids a click at
        // the onset.
        const float s = std::tanh(osc.Sine(f) * 1.5f) * std::exp(-t * 7.0f) * std::min(1.0f, t * 2000.0f);
        mix.Add(first + i, s * level, s * level);
    }
}

// The noise source is passed in and advanced by every hit, so consecutive snares and hats differ.
void Snare(Mix& mix, float start, float level, Noise& noise)
{
    Oscillator tone;
    Filter filter;
    filter.Set(3200.0f, 0.8f);
    const size_t first = mix.FrameAt(start);
    const size_t count = static_cast<size_t>(0.3f * static_cast<float>(kAudioRate));
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        const float s = filter.BandPass(noise.Next()) * std::exp(-t * 16.0f) * 1.4f +
                        tone.Sine(185.0f) * std::exp(-t * 30.0f) * 0.5f;
        // Left is scaled by 0.9, leaning the snare slightly right; the hats below do the same with
        // 0.7.
        mix.Add(first + i, s * level * 0.9f, s * level);
    }
}

void Hat(Mix& mix, float start, float level, float decay, Noise& noise)
{
    Filter filter;
    filter.Set(7000.0f, 0.7f);
    const size_t first = mix.FrameAt(start);
    // Six time constants long, by which point exp(-t / decay) has fallen to about 0.25%.
    const size_t count = static_cast<size_t>(decay * 6.0f * static_cast<float>(kAudioRate));
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kAudioRate);
        const float s = filter.HighPass(noise.Next()) * std::exp(-t / decay);
        mix.Add(first + i, s * level * 0.7f, s * level);
    }
}

// Which parts play in a bar, by style and place in the track.
struct BarParts {
    // Each field is a level multiplier for one part in the bar, where zero leaves the part out;
    // bells switches the arpeggio plucks to bells.
    float pad = 0.0f;
    float bass = 0.0f;
    float arp = 0.0f;
    float lead = 0.0f;
    float drums = 0.0f;
    bool bells = false;
};

BarParts PartsFor(const TrackSpec& spec, int bar)
{
    BarParts p;
    switch (spec.style) {
    case TrackStyle::Sting:
        p.pad = 1.0f;
        p.arp = 0.8f;
        p.bells = true;
        break;
    case TrackStyle::Opening:
        p.pad = 1.0f;
        // The arpeggio rises from 0.7 at bar 0 to 1.0 at bar 8 (bar 4 gives 0.85), then drops to
        // 0.6 from bar 16. Bass plays bars 4 to 17, drums 8 to 15 and lead 10 to 15, with bells in
        // the first four bars and from bar 16.
        p.arp = bar < 16 ? 0.7f + 0.3f * static_cast<float>(std::min(bar, 8)) / 8.0f : 0.6f;
        p.bass = bar >= 4 && bar < 18 ? 1.0f : 0.0f;
        p.drums = bar >= 8 && bar < 16 ? 1.0f : 0.0f;
        p.lead = bar >= 10 && bar < 16 ? 1.0f : 0.0f;
        p.bells = bar < 4 || bar >= 16;
        break;
    case TrackStyle::Lounge:
        p.pad = 1.0f;
        p.bass = 1.0f;
        p.arp = 0.7f;
        // Drums drop to 0.4 on every eighth bar (bars 7, 15, ...).
        p.drums = bar % 8 == 7 ? 0.4f : 0.6f;
        p.lead = bar >= 8 ? 0.8f : 0.0f;
        p.bells = true;
        break;
    case TrackStyle::Drive:
        p.pad = 0.7f;
        p.bass = 1.0f;
        p.arp = 1.0f;
        // Drums soften on the last bar of each sixteen (bars 15 and 31 of Track0).
        p.drums = bar % 16 == 15 ? 0.5f : 1.0f;
        p.lead = bar >= 8 && bar < 28 ? 1.0f : 0.0f;
        break;
    }
    return p;
}

// A two-bar motif of scale steps above the chord root (-1 is a rest), eighth notes.
void MakeMotif(uint32_t seed, int* steps, int count)
{
    // Seeded with a scrambled value, not the plain seed RenderTrack gives the drum noise.
    Noise noise(seed * 2654435761u + 1u);
    int step = 2;
    for (int i = 0; i < count; ++i) {
        // Only off positions may rest, when the draw is below 0.3; positions 0, 4, 8 and 12 always
        // sound.
        if (i % 4 != 0 && noise.Unit() < 0.3f) {
            steps[i] = -1;
            continue;
        }
        const float r = noise.Unit();
        // A draw below 0.35 steps down one, below 0.7 up one, below 0.85 up two, otherwise down
        // two; the clamp keeps the walk within 0..7.
        step += r < 0.35f ? -1 : (r < 0.7f ? 1 : (r < 0.85f ? 2 : -2));
        step = std::clamp(step, 0, 7);
        if (i % 4 == 0) {
            // Rounds down to an even step, 0, 2, 4 or 6, the steps the chord is built on, so a
            // walk to 5 becomes 4.
            step = (step / 2) * 2;  // chord tones on the strong beats
        }
        steps[i] = step;
    }
}

void PlayBar(const TrackSpec& spec, Mix& mix, int bar, float barStart, const int* motif, Noise& noise)
{
    const BarParts parts = PartsFor(spec, bar);
    const int degree = spec.progression[bar % spec.progressionLength];
    const float beat = mix.beat;
    const float barLength = beat * 4.0f;
    // Root, third, fifth and seventh stacked in the scale from the bar's degree.
    const int chord[4] = {ScaleNote(spec, degree), ScaleNote(spec, degree + 2), ScaleNote(spec, degree + 4),
                          ScaleNote(spec, degree + 6)};

    if (parts.pad > 0.0f) {
        // Drive leaves out the seventh, keeping the first three chord notes.
        for (int n = 0; n < (spec.style == TrackStyle::Drive ? 3 : 4); ++n) {
            PadNote(mix, barStart, barLength * 0.98f, chord[n], 0.055f * parts.pad);
        }
    }
    if (parts.bass > 0.0f) {
        // Two octaves below the chord root.
        const int root = chord[0] - 24;
        if (spec.style == TrackStyle::Drive) {
            for (int e = 0; e < 8; ++e) {
                // Eighth notes alternate the root and the octave above, with the last eighth on
                // the chord's fifth two octaves down.
                const int note = e == 7 ? chord[2] - 24 : (e % 2 == 1 ? root + 12 : root);
                BassNote(mix, barStart + static_cast<float>(e) * beat * 0.5f, beat * 0.4f, note, 0.32f * parts.bass);
            }
        } else {
            BassNote(mix, barStart, beat * 1.8f, root, 0.3f * parts.bass);
            // The note on beat 2 is the root again in Opening and seven semitones above it
            // otherwise; a short note on the fifth follows at beat 3.5.
            BassNote(mix, barStart + beat * 2.0f, beat * 1.4f, root + (spec.style == TrackStyle::Opening ? 0 : 7),
                     0.26f * parts.bass);
            BassNote(mix, barStart + beat * 3.5f, beat * 0.4f, chord[2] - 24, 0.22f * parts.bass);
        }
    }
    if (parts.arp > 0.0f) {
        // Eight arpeggio notes per bar, or sixteen in Drive.
        const int perBeat = spec.style == TrackStyle::Drive ? 4 : 2;
        const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int s = 0; s < 4 * perBeat; ++s) {
            const int index = pattern[s % 8];
            // Only s from 8 to 15 climbs an octave, which happens only with sixteen notes, that is
            // in Drive.
            const int octave = (s / 8) % 2 == 1 && spec.style != TrackStyle::Sting ? 12 : 0;
            const float pan = (s % 2 == 0) ? -0.45f : 0.45f;
            // Notes on the beat are at full level, the rest at 0.75.
            const float accent = s % perBeat == 0 ? 1.0f : 0.75f;
            PluckNote(mix, barStart + static_cast<float>(s) * beat / static_cast<float>(perBeat),
                      beat / static_cast<float>(perBeat) * 0.8f, chord[index] + 12 + octave, 0.09f * parts.arp * accent,
                      pan, parts.bells);
        }
    }
    if (parts.lead > 0.0f) {
        // Even bars play the motif's first eight steps and odd bars the second eight, so the
        // two-bar motif repeats every two bars.
        const int half = bar % 2;
        for (int e = 0; e < 8; ++e) {
            const int step = motif[half * 8 + e];
            if (step < 0) {
                continue;
            }
            int length = 1;
            // Following rests lengthen the note to at most three eighths: steps {4, -1, -1, -1}
            // give length 3, sounding 0.5 * 3 * 0.9 = 1.35 beats, and the fourth entry is still
            // skipped as a rest.
            while (e + length < 8 && motif[half * 8 + e + length] < 0 && length < 3) {
                ++length;
            }
            // One octave above the scale note, with the motif step counted from the bar's chord
            // degree so the line follows the chords.
            const int note = ScaleNote(spec, degree + step) + 12;
            PluckNote(mix, barStart + static_cast<float>(e) * beat * 0.5f,
                      beat * 0.5f * static_cast<float>(length) * 0.9f, note, 0.12f * parts.lead, 0.1f,
                      spec.style == TrackStyle::Lounge);
        }
    }
    if (parts.drums > 0.0f) {
        const float d = parts.drums;
        if (spec.style == TrackStyle::Lounge) {
            // Lounge has kicks on beats 0 and 2.5 and a single snare on beat 3.
            Kick(mix, barStart, 0.35f * d);
            Kick(mix, barStart + beat * 2.5f, 0.25f * d);
            for (int e = 0; e < 8; ++e) {
                // Odd eighths are pushed late by 0.08 beat.
                Hat(mix, barStart + static_cast<float>(e) * beat * 0.5f + (e % 2 == 1 ? beat * 0.08f : 0.0f),
                    (e % 2 == 0 ? 0.06f : 0.04f) * d, 0.03f, noise);
            }
            Snare(mix, barStart + beat * 3.0f, 0.12f * d, noise);
        } else {
            for (int b = 0; b < 4; ++b) {
                Kick(mix, barStart + static_cast<float>(b) * beat, 0.5f * d);
            }
            // Otherwise a kick falls on every beat, with snares on beats 1 and 3 counting from 0.
            Snare(mix, barStart + beat, 0.22f * d, noise);
            Snare(mix, barStart + beat * 3.0f, 0.22f * d, noise);
            for (int s = 0; s < 16; ++s) {
                // Every fourth sixteenth from the second, the off-beat eighths, is louder and
                // rings longer.
                const float level = s % 4 == 2 ? 0.09f : 0.05f;
                Hat(mix, barStart + static_cast<float>(s) * beat * 0.25f, level * d, s % 4 == 2 ? 0.06f : 0.025f,
                    noise);
            }
        }
    }
}

// A stereo echo on the whole mix, and a soft limit.
void Finish(float* stereo, size_t frames, float beat)
{
    Delay left, right;
    // Cross-fed echoes: the left input returns on the right after three quarters of a beat, and
    // the right on the left after half a beat. If either Create fails, the echo is skipped.
    if (left.Create(beat * 0.75f) && right.Create(beat * 0.5f)) {
        for (size_t i = 0; i < frames; ++i) {
            // Both samples are read before either is written, so each delay is fed the dry signal.
            const float l = stereo[i * 2];
            const float r = stereo[i * 2 + 1];
            stereo[i * 2] += right.Process(r * 0.25f, 0.35f);
            stereo[i * 2 + 1] += left.Process(l * 0.25f, 0.35f);
        }
    }
    float peak = 0.0f;
    for (size_t i = 0; i < frames * 2; ++i) {
        // tanh with a drive of 1.2 rounds off peaks; the buffer is then scaled so its loudest
        // sample is 0.89, and a silent buffer is left untouched.
        stereo[i] = std::tanh(stereo[i] * 1.2f);
        peak = std::max(peak, std::fabs(stereo[i]));
    }
    if (peak > 0.0f) {
        const float gain = 0.89f / peak;
        for (size_t i = 0; i < frames * 2; ++i) {
            stereo[i] *= gain;
        }
    }
}

float TrackSeconds(const TrackSpec& spec)
{
    // Four beats a bar: Menu is 60 / 96 * 4 * 16 = 40 s, Track0 about 61.9 s.
    return 60.0f / spec.bpm * 4.0f * static_cast<float>(spec.bars);
}

}  // namespace

// count receives the number of entries in the table.
const TrackSpec* TrackSpecs(int* count)
{
    *count = static_cast<int>(sizeof kTracks / sizeof kTracks[0]);
    return kTracks;
}

const TrackSpec* FindTrackSpec(const char* name)
{
    for (const TrackSpec& spec : kTracks) {
        // Case-insensitive, so "menu" finds Menu; the function returns null when no name matches.
        if (strcasecmp(spec.name, name) == 0) {
            return &spec;
        }
    }
    return nullptr;
}

// StartUp gets its 7.5 s of bars plus 2.5 s of tail; a looping track's frames equal one loop, the
// same value RenderTrack computes as loopFrames.
size_t TrackFrames(const TrackSpec& spec)
{
    // A track that does not loop keeps a tail for its last notes to ring out.
    return static_cast<size_t>((TrackSeconds(spec) + (spec.loops ? 0.0f : 2.5f)) * static_cast<float>(kAudioRate));
}

bool RenderTrack(const TrackSpec& spec, float* stereo, size_t frames)
{
    // The caller's buffer must hold exactly TrackFrames frames; any other size fails before
    // anything is written.
    if (frames != TrackFrames(spec)) {
        return false;
    }
    const float beat = 60.0f / spec.bpm;
    const float barLength = beat * 4.0f;
    const size_t loopFrames = static_cast<size_t>(TrackSeconds(spec) * static_cast<float>(kAudioRate));
    // A loop is played twice and its second pass kept, so the tails of its end sound at its start.
    const size_t passes = spec.loops ? 2 : 1;
    // Three extra seconds keep tails, such as the pad's release, within the buffer so Mix::Add
    // does not drop them before Finish.
    const size_t total = loopFrames * passes + static_cast<size_t>(3.0f * static_cast<float>(kAudioRate));
    // Zeroed by the trailing (), since notes are summed into it.
    std::unique_ptr<float[]> work(new (std::nothrow) float[total * 2]());
    if (work == nullptr) {
        return false;
    }
    Mix mix{work.get(), total, 0, beat};
    int motif[16];
    // One motif per render, so every lead phrase of the track draws on the same sixteen steps.
    MakeMotif(spec.seed, motif, 16);
    // Shared by every drum hit in render order, so the second loop pass takes later draws than the
    // first.
    Noise noise(spec.seed);
    for (size_t pass = 0; pass < passes; ++pass) {
        // Bar times restart at 0 for each pass, and the offset moves them to that pass's frames.
        mix.offset = pass * loopFrames;
        for (int bar = 0; bar < spec.bars; ++bar) {
            PlayBar(spec, mix, bar, static_cast<float>(bar) * barLength, motif, noise);
        }
    }
    // Finish runs over the whole work buffer, so the first pass's echoes also carry into the kept
    // second pass.
    Finish(work.get(), total, beat);
    // For a loop, the kept frames start at the second pass, whose opening already carries the
    // first pass's tails.
    const size_t from = spec.loops ? loopFrames : 0;
    std::memcpy(stereo, work.get() + from * 2, frames * 2 * sizeof(float));
    if (!spec.loops) {
        // In from silence, and out to it.
        const size_t fadeIn = static_cast<size_t>(0.6f * static_cast<float>(kAudioRate));
        // The fade-out covers the last 3 s, or the whole track if it is shorter, and reaches zero
        // on the last frame.
        const size_t fadeOut = std::min(frames, static_cast<size_t>(3.0f * static_cast<float>(kAudioRate)));
        for (size_t i = 0; i < fadeIn && i < frames; ++i) {
            stereo[i * 2] *= static_cast<float>(i) / static_cast<float>(fadeIn);
            stereo[i * 2 + 1] *= static_cast<float>(i) / static_cast<float>(fadeIn);
        }
        for (size_t i = 0; i < fadeOut; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fadeOut);
            stereo[(frames - 1 - i) * 2] *= g;
            stereo[(frames - 1 - i) * 2 + 1] *= g;
        }
    }
    return true;
}

bool WriteTrackWav(const TrackSpec& spec, const char* path)
{
    const size_t frames = TrackFrames(spec);
    // Not zeroed, because a successful RenderTrack overwrites every frame.
    std::unique_ptr<float[]> stereo(new (std::nothrow) float[frames * 2]);
    if (stereo == nullptr || !RenderTrack(spec, stereo.get(), frames)) {
        return false;
    }
    // Two channels of interleaved float samples.
    return WriteWav(path, stereo.get(), frames, 2);
}

#pragma once
// The game's music, composed from code: chords, bass, arpeggios, a lead line and drums on a
// per-track plan, rendered to 16-bit stereo and encoded to MP3 by the build.
#include <cstddef>
#include <cstdint>

enum class TrackStyle {
    Sting,    // a short swell with bells, no drums (the start-up screen)
    Opening,  // builds up and dies away (the intro)
    Lounge,   // a calm loop (the menu)
    Drive,    // a driving loop (the game)
};

struct TrackSpec {
    const char* name;  // the MP3 file's base name
    TrackStyle style;
    float bpm;
    int rootNote;  // MIDI note of the key's tonic
    bool minor;
    int bars;
    const int* progression;  // scale degree of each bar's chord, repeated over the bars
    int progressionLength;
    uint32_t seed;
    bool loops;  // rendered so that its end runs on into its start
};

const TrackSpec* TrackSpecs(int* count);
const TrackSpec* FindTrackSpec(const char* name);

// Length of the rendered track in sample frames.
size_t TrackFrames(const TrackSpec& spec);
// Renders the track as interleaved stereo, frames = TrackFrames(spec).
bool RenderTrack(const TrackSpec& spec, float* stereo, size_t frames);
bool WriteTrackWav(const TrackSpec& spec, const char* path);

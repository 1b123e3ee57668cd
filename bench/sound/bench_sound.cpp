// The mixer with 32 looping voices whose volume, pan and frequency change as a game changes
// them, and the MP3 decoder; each reports how many times faster than real time it runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dshow/mp3_decoder.h"
#include "platform/dsound8/dsound8.h"
#include "platform/dsound8/mixer.h"

namespace {

// 44,100 / 60 = 735 sample frames, the audio length of one 60 Hz game frame.
constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;
// Filled by Summary::ReportRuns and printed by main after the runs.
double g_mixerTimes = 0.0;
double g_mp3Times = 0.0;

void BM_Mixer32Voices(benchmark::State& state)
{
    IDirectSound8* ds = nullptr;
    DirectSoundCreate8(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    // Mono, 22,050 Hz, 16-bit PCM: 44,100 bytes per second, with 2 bytes per block.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::vector<IDirectSoundBuffer*> voices;
    for (int v = 0; v < 32; ++v) {
        DSBUFFERDESC desc{};
        desc.dwSize = kDsBufferDescSize32;
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
        // 44,100 bytes is one second of this mono 16-bit format.
        desc.dwBufferBytes = 22050 * 2;
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        ds->CreateSoundBuffer(&desc, &buffer, nullptr);
        void* p = nullptr;
        DWORD n = 0;
        // DSBLOCK_ENTIREBUFFER locks the whole buffer. `n` is its size in bytes, so n / 2 samples
        // are filled.
        buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        int16_t* samples = static_cast<int16_t*>(p);
        for (DWORD i = 0; i < n / 2; ++i) {
            // A sine of amplitude 8,000 whose step of 0.02 + 0.001v radians per sample gives each
            // voice its own pitch.
            samples[i] = static_cast<int16_t>(8000 * std::sin(i * (0.02 + v * 0.001)));
        }
        buffer->Unlock(p, n, nullptr, 0);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        voices.push_back(buffer);
    }
    // Two int16 values for each of the 735 sample frames.
    std::vector<int16_t> out(kFrameSamples * 2);
    int64_t frames = 0;
    int64_t tick = 0;
    for (auto _ : state) {
        for (size_t v = 0; v < voices.size(); ++v) {
            // The per-voice offsets (37, 91, 53) make the voices differ. Volume runs from 0 to
            // −2,999 (hundredths of a decibel), pan from −2,000 to 1,999, and frequency from
            // 11,025 to 41,024 Hz.
            voices[v]->SetVolume(-static_cast<LONG>((tick + v * 37) % 3000));
            voices[v]->SetPan(static_cast<LONG>(((tick + v * 91) % 4000) - 2000));
            voices[v]->SetFrequency(static_cast<DWORD>(11025 + ((tick + v * 53) % 30000)));
        }
        ++tick;
        // One 60 Hz frame of all 32 voices mixed into `out`.
        dsound8::Mixer::Get().Mix(out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
        frames += kFrameSamples;
    }
    // The sample frames divided by 44,100 give seconds of audio. kIsRate divides that by elapsed
    // seconds, so 100 means 100 seconds of audio mixed per second.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
    // The voices are released before the DirectSound object that created them.
    for (IDirectSoundBuffer* buffer : voices) {
        buffer->Release();
    }
    ds->Release();
}
BENCHMARK(BM_Mixer32Voices)->Unit(benchmark::kMicrosecond);

// Writes a 10-second 44.1 kHz stereo 16-bit WAV, encodes it at 128 kbps with the external lame
// tool, and returns the MP3 bytes. It returns an empty vector if lame fails.
std::vector<uint8_t> Mp3Tone()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path wav = dir / "quorvex-bench-tone.wav";
    const std::filesystem::path mp3 = dir / "quorvex-bench-tone.mp3";
    // 441,000 frames of 4 bytes each make a data chunk of 1,764,000 bytes.
    const uint32_t frames = kRate * 10;
    std::ofstream out(wav, std::ios::binary);
    // Writes the low `bytes` bytes of v, least significant first, as the RIFF header requires.
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>(v >> (8 * i)));
        }
    };
    out.write("RIFF", 4);
    put(36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(kRate, 4);
    // The byte rate is 44,100 × 4 = 176,400 and the block alignment is 4.
    put(kRate * 4, 4);
    put(4, 2);
    put(16, 2);
    out.write("data", 4);
    put(frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // 0.0627 rad per sample × 44,100 / 2π ≈ 440 Hz, at amplitude 12,000, written identically
        // to both channels.
        const int16_t v = static_cast<int16_t>(12000 * std::sin(i * 0.0627));
        put(static_cast<uint16_t>(v), 2);
        put(static_cast<uint16_t>(v), 2);
    }
    out.close();
    const std::string command = "lame --quiet -b 128 \"" + wav.string() + "\" \"" + mp3.string() + "\"";
    std::vector<uint8_t> bytes;
    // A non-zero exit status, including a missing lame, leaves the vector empty.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(mp3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The temporary WAV and MP3 are removed whether or not encoding succeeded.
    std::filesystem::remove(wav);
    std::filesystem::remove(mp3);
    return bytes;
}

void BM_Mp3Decode(benchmark::State& state)
{
    // A static, so encoding happens once per process and every run decodes the same bytes.
    static const std::vector<uint8_t> mp3 = Mp3Tone();
    if (mp3.empty()) {
        state.SkipWithError("the lame encoder is needed to make the MP3");
        return;
    }
    dshow::Mp3Decoder decoder;
    decoder.OpenMemory(mp3.data(), mp3.size());
    std::vector<float> out(kFrameSamples * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        // Seeking back to 0 when the stream ends lets the loop decode for as long as the benchmark
        // needs.
        if (decoder.Ended()) {
            decoder.Seek(0);
        }
        decoder.MixInto(out.data(), kFrameSamples, kRate, 1.0f);
        benchmark::DoNotOptimize(out.data());
        frames += kFrameSamples;
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real-time factor for the summary lines.
class Summary : public benchmark::ConsoleReporter {
public:
    // OO_None prints the console table without colour.
    Summary() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("x_real_time");
            if (found == run.counters.end()) {
                continue;
            }
            const double value = found->second.value;
            // Runs are matched by a substring of their names. With several runs, the last one
            // reported sets the value.
            if (run.benchmark_name().find("Mixer") != std::string::npos) {
                g_mixerTimes = value;
            }
            if (run.benchmark_name().find("Mp3") != std::string::npos) {
                g_mp3Times = value;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Both figures stay 0 if their benchmark was filtered out or skipped.
    std::printf("mixer 32 voices: %.0f x real time\n", g_mixerTimes);
    std::printf("mp3 decode: %.0f x real time\n", g_mp3Times);
    return 0;
}

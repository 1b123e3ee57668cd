// The music graph: MP3 sources, rendering, run/stop, exact duration and position, seeking,
// volume, and files that are not MP3 or are damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/mp3_decoder.h"
#include "platform/dsound8/mixer.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// One 440 Hz, one-second MP3 is made for the whole suite. Without the encoder ready_ stays false
// and every test fails in SetUp with the reason. Each test gets a new graph with its control,
// seeking and audio interfaces.
class FilterGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch_ = std::make_unique<ScratchDir>("quorvex-filter-graph-test");
        dir_ = scratch_->Path();
        ready_ = mp3_fixture::EncoderPresent() && mp3_fixture::MakeToneMp3(dir_ / "tone.mp3", 440.0, 1.0);
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(ready_) << "the lame encoder is needed to make the MP3 fixture";
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // The graph is created first, and the three other interfaces are queried from it.
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                   IID_IGraphBuilder, reinterpret_cast<void**>(&graph_)),
                  S_OK);
        ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)), S_OK);
        ASSERT_EQ(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)), S_OK);
        ASSERT_EQ(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_)), S_OK);
    }
    void TearDown() override
    {
        // source_ is set only by AddAndRender, and it is released even when the rendering after it
        // failed.
        if (source_ != nullptr) {
            source_->Release();
        }
        for (IUnknown* object : {static_cast<IUnknown*>(audio_), static_cast<IUnknown*>(seeking_),
                                 static_cast<IUnknown*>(control_), static_cast<IUnknown*>(graph_)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // With every graph object released, nothing may remain connected as a mixer input.
        EXPECT_EQ(dsound8::Mixer::Get().InputCount(), 0);
    }

    HRESULT AddAndRender(const fs::path& file)
    {
        WCHAR wide[1024];
        MultiByteToWideCharSimple(file.c_str(), wide, 1024);
        // The path serves as both the file name and the filter's name.
        const HRESULT added = graph_->AddSourceFilter(wide, wide, &source_);
        if (FAILED(added)) {
            return added;
        }
        IPin* pin = nullptr;
        const HRESULT found = source_->FindPin(L"Output", &pin);
        if (FAILED(found)) {
            return found;
        }
        // Rendering the "Output" pin builds the rest of the chain; the earlier test finds three
        // filters in the graph: source, decoder and renderer.
        const HRESULT rendered = graph_->Render(pin);
        pin->Release();
        return rendered;
    }

    // Mixes seconds of output; returns the left channel.
    std::vector<float> Play(double seconds)
    {
        // Frames are seconds times the mixer rate, so at 44100 Hz 0.1 s is 4410 frames. Output is
        // interleaved stereo, two floats per frame, and the left channel is every even index. The
        // tests observe playback position moving only through these mix calls.
        const int frames = static_cast<int>(seconds * dsound8::Mixer::Get().Rate());
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        dsound8::Mixer::Get().MixFloat(out.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            left[static_cast<size_t>(i)] = out[2 * static_cast<size_t>(i)];
        }
        return left;
    }

    LONGLONG Position()
    {
        LONGLONG at = -1;
        EXPECT_EQ(seeking_->GetCurrentPosition(&at), S_OK);
        return at;
    }

    static double Peak(const std::vector<float>& samples, size_t from, size_t to)
    {
        double peak = 0;
        // Stops at the end of the samples, so a range larger than the buffer is allowed.
        for (size_t i = from; i < to && i < samples.size(); ++i) {
            peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
        }
        return peak;
    }

    static std::unique_ptr<ScratchDir> scratch_;  // for the whole suite: the fixture is made once
    static fs::path dir_;
    static bool ready_;
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaSeeking* seeking_ = nullptr;
    IBasicAudio* audio_ = nullptr;
    IBaseFilter* source_ = nullptr;
};

std::unique_ptr<ScratchDir> FilterGraphTest::scratch_;
fs::path FilterGraphTest::dir_;
bool FilterGraphTest::ready_ = false;

TEST_F(FilterGraphTest, AnEmptyGraphRunsAtPositionZero)
{
    EXPECT_EQ(control_->Run(), S_OK);
    EXPECT_EQ(Position(), 0);
    LONGLONG duration = -1;
    EXPECT_EQ(seeking_->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 0);
    // Play(0.05) yields 2205 samples; Peak stops there although the range reaches 10000.
    EXPECT_EQ(Peak(Play(0.05), 0, 10000), 0.0);
}

TEST_F(FilterGraphTest, PlaysTheToneToItsExactEnd)
{
    ASSERT_EQ(AddAndRender(dir_ / "tone.mp3"), S_OK);
    // Media time counts 100 ns units, so one second is 1e7 and the 2e5 tolerance is 20 ms.
    ASSERT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
    EXPECT_NEAR(static_cast<double>(duration), 1e7, 2e5);  // one second, as decoded
    // Stopped, nothing sounds and nothing moves.
    EXPECT_EQ(Peak(Play(0.1), 0, 4410), 0.0);
    EXPECT_EQ(Position(), 0);

    ASSERT_EQ(control_->Run(), S_OK);
    const std::vector<float> first = Play(0.5);
    // Half a second mixed while running moves the position 5e6 units, give or take 1 ms.
    EXPECT_NEAR(static_cast<double>(Position()), 5e6, 1e4);
    // The first 0.1 s (4410 samples) is left out of the frequency measurement.
    const std::vector<float> middle(first.begin() + 4410, first.end());
    EXPECT_NEAR(mp3_fixture::ZeroCrossingFrequency(middle, 44100), 440.0, 5.0);
    EXPECT_GT(Peak(first, 4410, 20000), 0.4);

    // Stop keeps the place; Run goes on from it.
    control_->Stop();
    const LONGLONG stoppedAt = Position();
    Play(0.2);
    EXPECT_EQ(Position(), stoppedAt);
    control_->Run();
    // Running time so far is 0.5 s, since the 0.2 s while stopped did not count. Another 0.7 s
    // would pass the one-second end, so the position stops at the duration.
    Play(0.7);
    // The end is reached exactly, and the graph stays running there in silence.
    EXPECT_EQ(Position(), duration);
    OAFilterState state = State_Stopped;
    control_->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(Peak(Play(0.1), 0, 4410), 0.0);

    // Back to the start.
    LONGLONG start = 0;
    // The stop position is left as it is: its pointer is null and its flag is
    // AM_SEEKING_NoPositioning.
    ASSERT_EQ(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    EXPECT_EQ(Position(), 0);
    EXPECT_GT(Peak(Play(0.2), 2000, 8000), 0.4);
}

TEST_F(FilterGraphTest, VolumeAttenuatesInHundredthsOfADecibel)
{
    ASSERT_EQ(AddAndRender(dir_ / "tone.mp3"), S_OK);
    control_->Run();
    const double full = Peak(Play(0.3), 4410, 13230);
    // -600 hundredths of a decibel is -6 dB, an amplitude factor of 10^(-6 / 20) = 0.501.
    ASSERT_EQ(audio_->put_Volume(-600), S_OK);
    const double half = Peak(Play(0.2), 0, 8820);
    EXPECT_NEAR(half / full, 0.501, 0.03);
    ASSERT_EQ(audio_->put_Volume(-10000), S_OK);
    EXPECT_EQ(Peak(Play(0.1), 0, 4410), 0.0);
    // Volume above 0 is refused and leaves the stored -10000 in place.
    EXPECT_EQ(audio_->put_Volume(1), E_INVALIDARG);
    LONG volume = 0;
    audio_->get_Volume(&volume);
    EXPECT_EQ(volume, -10000);
}

TEST_F(FilterGraphTest, TakingTheSourceOutDisconnectsIt)
{
    ASSERT_EQ(AddAndRender(dir_ / "tone.mp3"), S_OK);
    control_->Run();
    Play(0.1);
    IEnumFilters* filters = nullptr;
    ASSERT_EQ(graph_->EnumFilters(&filters), S_OK);
    std::vector<IBaseFilter*> held;
    IBaseFilter* filter = nullptr;
    ULONG fetched = 0;
    // Each filter the enumerator returns comes with a reference, and held releases all of them at
    // the end.
    while (filters->Next(1, &filter, &fetched) == S_OK) {
        held.push_back(filter);
    }
    filters->Release();
    EXPECT_EQ(held.size(), 3u);  // source, decoder, renderer
    EXPECT_EQ(graph_->RemoveFilter(source_), S_OK);
    // Removing the same filter a second time finds nothing to remove.
    EXPECT_EQ(graph_->RemoveFilter(source_), VFW_E_NOT_FOUND);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Peak(Play(0.1), 0, 4410), 0.0);
    for (IBaseFilter* f : held) {
        f->Release();
    }
}

TEST_F(FilterGraphTest, OnlyMp3FilesAreAccepted)
{
    const fs::path wav = dir_ / "not-mp3.wav";
    // A 16-byte RIFF/WAVE header followed by 200 zero bytes. Along with a text file named .mp3 and
    // a path that doesn't exist, it must be refused with filter left null.
    std::ofstream(wav, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16) << std::string(200, '\0');
    const fs::path text = dir_ / "text.mp3";
    std::ofstream(text) << "This is not music at all.\n";
    for (const fs::path& file : {wav, text, dir_ / "missing.mp3"}) {
        SCOPED_TRACE(file.string());
        WCHAR wide[1024];
        MultiByteToWideCharSimple(file.c_str(), wide, 1024);
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(graph_->AddSourceFilter(wide, wide, &filter), VFW_E_UNSUPPORTED_STREAM);
        EXPECT_EQ(filter, nullptr);
    }
}

TEST(Mp3Decoder, DamagedStreamsDecodeSafelyToAnEnd)
{
    const ScratchDir scratch("quorvex-mp3-decoder-test");
    const fs::path dir = scratch.Path();
    ASSERT_TRUE(mp3_fixture::EncoderPresent() && mp3_fixture::MakeToneMp3(dir / "tone.mp3", 300.0, 0.5));
    std::ifstream in(dir / "tone.mp3", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixed seed, so every run damages the same bytes in the same way.
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> damaged;
    // The first half of the file, cut off in the middle of the stream.
    damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(good.size() / 2));  // cut short
    for (int round = 0; round < 8; ++round) {
        std::vector<uint8_t> noisy = good;
        for (int i = 0; i < 40; ++i) {
            // Each of the eight noisy copies has 40 bytes overwritten at random positions, some
            // possibly more than once.
            noisy[random() % noisy.size()] = static_cast<uint8_t>(random());
        }
        damaged.push_back(noisy);
    }
    for (const std::vector<uint8_t>& bytes : damaged) {
        dshow::Mp3Decoder decoder;
        if (!decoder.OpenMemory(bytes.data(), bytes.size())) {
            continue;  // refusing is fine too
        }
        std::vector<float> out(2 * 4410);
        int chunks = 0;
        // Each chunk is 4410 frames at 44100 Hz. The cap of 200 chunks is 20 s of output, far past
        // the half-second tone, so a decoder that never ends fails the check instead of looping
        // forever.
        while (!decoder.Ended() && chunks < 200) {
            decoder.MixInto(out.data(), 4410, 44100, 1.0f);
            ++chunks;
        }
        EXPECT_TRUE(decoder.Ended());
        // Even when the stream is damaged, decoding stops with the position equal to the duration.
        EXPECT_EQ(decoder.Position(), decoder.Duration());
    }
}

}  // namespace

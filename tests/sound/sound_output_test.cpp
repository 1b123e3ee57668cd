// The sound as the headless host hears it: exactly 1/60 s mixed a frame and recorded to
// QUORVEX_AUDIO_OUT as 16-bit stereo.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/host/host.h"
#include "tests/support/sound_fixture.h"

namespace sound_test {
namespace {

class SoundOutputTest : public SoundFixture {
protected:
    void SetUp() override
    {
        out_ = scratch_.File("output.wav");
        setenv("QUORVEX_HOST", "headless", 1);
        setenv("QUORVEX_AUDIO_OUT", out_.c_str(), 1);
        host::ResetForTesting();
        host::Current();
        SoundFixture::SetUp();
    }
    void TearDown() override
    {
        SoundFixture::TearDown();
        host::ResetForTesting();  // ends the recording
        unsetenv("QUORVEX_AUDIO_OUT");
    }

    // Frames as the run loop makes them: the host's turn (which mixes), then the update.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            host::Current()->BeginFrame();
            manager_->Update(1.0f / 60.0f, engine_);
        }
    }

    std::vector<int16_t> Recording()
    {
        std::ifstream in(out_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 44u);
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    }

    fs::path out_;
};

TEST_F(SoundOutputTest, APlayedSampleIsRecordedFrameByFrame)
{
    StartSound();
    WriteSample("ping.wav", 735 * 10, 441.0);  // ten frames long
    SoundSample* sample = manager_->GetSample("ping.wav", kPlayNonInterrupt, false);
    RunFrames(5);
    ASSERT_GE(sample->Play(-1), 0);
    RunFrames(25);
    host::ResetForTesting();
    const std::vector<int16_t> samples = Recording();
    ASSERT_EQ(samples.size(), 30u * 735 * 2);
    auto peak = [&samples](int fromFrame, int toFrame) {
        int most = 0;
        for (size_t i = static_cast<size_t>(fromFrame) * 735 * 2; i < static_cast<size_t>(toFrame) * 735 * 2; ++i) {
            most = std::max(most, std::abs(static_cast<int>(samples[i])));
        }
        return most;
    };
    EXPECT_EQ(peak(0, 5), 0);
    EXPECT_GT(peak(5, 15), 15000);
    EXPECT_EQ(peak(15, 30), 0);
    // Both channels, the same for a centred mono sound.
    EXPECT_EQ(samples[5 * 735 * 2 + 101], samples[5 * 735 * 2 + 100]);
}

}  // namespace
}  // namespace sound_test

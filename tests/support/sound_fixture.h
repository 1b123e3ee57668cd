/*
 * Builds an engine on the engine fixture with the Sound Manager's hooks installed and "Data\Sound"
 * and "Data\Music" registered as paths. A test calls StartSound before playing, writes tones with
 * WriteSample and lets time pass with Frames, which pulls one frame from the global mixer and then
 * updates the manager. TearDown checks that the engine's end cleared the global manager and left
 * the mixer with no inputs.
 */
#pragma once
// An engine with only the Sound Manager joined, its "Sound" and "Music" directories, and
// helpers that let time pass: each frame mixes 1/60 s and runs the manager's update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/manager_hooks.h"
#include "platform/dsound8/dsound8.h"
#include "platform/dsound8/mixer.h"
#include "script/script_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_manager_hooks.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/wav_builder.h"

namespace sound_test {

namespace fs = std::filesystem;

class SoundFixture : public engine_test::EngineFixture {
protected:
    // 735 samples is 1/60 s at 44100 Hz (44100 / 60), the rate StartSound sets.
    static constexpr int kFrameSamples = 735;

    void SetUp() override
    {
        EngineFixture::SetUp();
        fs::create_directories(root_ / "Data" / "Sound");
        fs::create_directories(root_ / "Data" / "Music");
        // The hooks go in before MakeEngine, because the engine's soundManager is asserted
        // non-null right after it is built.
        InstallSoundManagerHooks(g_managerHooks);
        engine_ = MakeEngine();
        engine_->AddPath("Data\\Sound", kPathSound, "Sound");
        engine_->AddPath("Data\\Music", kPathMusic, "Music");
        manager_ = engine_->soundManager;
        ASSERT_NE(manager_, nullptr);
        ASSERT_EQ(g_soundManager, manager_);
    }

    void TearDown() override
    {
        // The engine is torn down first, which the two checks below rely on; the hooks are reset
        // afterwards so the next test starts with none.
        EngineFixture::TearDown();
        EXPECT_EQ(g_soundManager, nullptr);
        g_managerHooks = {};
        EXPECT_EQ(dsound8::Mixer::Get().InputCount(), 0);
    }

    void StartSound()
    {
        ASSERT_TRUE(manager_->Init(DSSCL_PRIORITY));
        manager_->SetFormat(2, 44100, 16);
    }

    // A mono 16-bit tone in Data/Sound.
    void WriteSample(const std::string& name, uint32_t frames, double frequency = 440.0, uint32_t rate = 44100)
    {
        WriteBytes((root_ / "Data" / "Sound" / name).string(),
                   PcmWav(1, rate, 16, Tone16(rate, frequency, frames, 16000)));
    }

    // Frames of the engine's life: 1/60 s of sound each, then the manager's update. Returns
    // the left channel heard.
    std::vector<float> Frames(int count)
    {
        std::vector<float> left;
        // Interleaved stereo, so the left channel sits at every even index.
        std::vector<float> mix(kFrameSamples * 2);
        for (int frame = 0; frame < count; ++frame) {
            dsound8::Mixer::Get().MixFloat(mix.data(), kFrameSamples);
            for (int i = 0; i < kFrameSamples; ++i) {
                left.push_back(mix[2 * static_cast<size_t>(i)]);
            }
            manager_->Update(1.0f / 60.0f, engine_);
        }
        return left;
    }

    static float Peak(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (float v : samples) {
            peak = std::max(peak, v < 0 ? -v : v);
        }
        return peak;
    }

    static int CountBuffers(const SoundSample* sample)
    {
        int count = 0;
        // Each pass resumes the search after the buffer just found, counting the sample's
        // sound-buffer children until none is left.
        for (NodeClass* node = sample->FindChildByType(kTypeIdSoundBuffer); node != nullptr;
             node = sample->FindChildByType(kTypeIdSoundBuffer, node)) {
            ++count;
        }
        return count;
    }

    SoundManager* manager_ = nullptr;
};

}  // namespace sound_test

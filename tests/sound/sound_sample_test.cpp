// Samples and their buffers: loading, the play types and their handles, duplicates and
// temporaries, the controls, 3D placement, and the faults around refills and names.
#include <cmath>

#include "foundation/vector3.h"
#include "sound/sound_buffer.h"
#include "tests/sound/sound_fixture.h"

namespace sound_test {
namespace {

// Uses the sound fixture unchanged.
class SoundSampleTest : public SoundFixture {};

// 0.1 s at 44,100 Hz: six frames of the engine.
constexpr uint32_t kShort = 4410;

TEST_F(SoundSampleTest, NonInterruptPlaysOnceUntilItEnds)
{
    StartSound();
    WriteSample("blip.wav", kShort);
    SoundSample* sample = manager_->GetSample("blip.wav", kPlayNonInterrupt, false);
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(sample->IsLoaded());
    const int32_t first = sample->Play(-1);
    EXPECT_GE(first, 0);
    // A second play while the sample sounds returns the same handle and starts no second copy.
    EXPECT_EQ(sample->Play(-1), first);
    EXPECT_EQ(CountBuffers(sample), 1);
    const std::vector<float> heard = Frames(10);
    // A peak between 0.4 and 0.5 means a single copy: two in phase would reach about twice that.
    EXPECT_GT(Peak(std::vector<float>(heard.begin(), heard.begin() + 4000)), 0.4f);  // one sound, not two
    EXPECT_LT(Peak(std::vector<float>(heard.begin(), heard.begin() + 4000)), 0.5f);
    // Nothing sounds after the sample's kShort samples.
    EXPECT_EQ(Peak(std::vector<float>(heard.begin() + kShort + 1, heard.end())), 0.0f);
    // Ended: the next play starts it again from the beginning.
    EXPECT_EQ(sample->Play(-1), first);
    EXPECT_GT(Peak(Frames(2)), 0.4f);
}

TEST_F(SoundSampleTest, MultiOverlapsOnTemporaryDuplicates)
{
    StartSound();
    WriteSample("shot.wav", kShort);
    SoundSample* sample = manager_->GetSample("shot.wav", kPlayMulti, false);
    // Each Multi play returns a new handle on its own buffer.
    const int32_t a = sample->Play(-1);
    const int32_t b = sample->Play(-1);
    const int32_t c = sample->Play(-1);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(CountBuffers(sample), 3);
    // Three sounds in phase: three times the level.
    EXPECT_NEAR(Peak(Frames(1)), 3 * 16000 / 32768.0f, 0.02f);
    // Ten frames run past the six-frame length, after which the temporary duplicates are removed.
    Frames(10);
    // The two duplicates went once they had stopped; the first buffer stays.
    EXPECT_EQ(CountBuffers(sample), 1);
    EXPECT_NE(sample->FindBuffer(a), nullptr);
    EXPECT_EQ(sample->Play(-1), a);
}

TEST_F(SoundSampleTest, RestartRewindsTheSameBuffer)
{
    StartSound();
    WriteSample("loop.wav", kShort);
    // The sample is created looping, with the Restart play type.
    SoundSample* sample = manager_->GetSample("loop.wav", kPlayRestart, true);
    const int32_t handle = sample->Play(-1);
    Frames(3);
    SoundBuffer* buffer = sample->FindBuffer(handle);
    ASSERT_NE(buffer, nullptr);
    DWORD position = 0;
    buffer->buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 3u * kFrameSamples * 2);
    // Playing again returns the same handle and rewinds that buffer's play position to 0.
    EXPECT_EQ(sample->Play(-1), handle);
    buffer->buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 0u);
    // It loops: still sounding well past its length.
    EXPECT_GT(Peak(Frames(20)), 0.4f);
    EXPECT_TRUE(buffer->IsPlaying());
}

TEST_F(SoundSampleTest, HandlesAddressBuffers)
{
    StartSound();
    WriteSample("tick.wav", kShort);
    SoundSample* sample = manager_->GetSample("tick.wav", kPlayMulti, false);
    const int32_t a = sample->Play(-1);
    const int32_t b = sample->Play(-1);
    // An unknown handle stops nothing. Stop(-1) stops every buffer of the sample.
    EXPECT_FALSE(sample->Stop(12345));
    EXPECT_TRUE(sample->Stop(a));
    EXPECT_FALSE(sample->FindBuffer(a)->IsPlaying());
    EXPECT_TRUE(sample->FindBuffer(b)->IsPlaying());
    EXPECT_TRUE(sample->Stop(-1));
    EXPECT_FALSE(sample->FindBuffer(b)->IsPlaying());
    // An unknown handle plays the newest buffer.
    EXPECT_EQ(sample->Play(777), b);
    // KillHandle refuses both -1 and an unknown handle.
    EXPECT_FALSE(sample->KillHandle(-1));
    EXPECT_FALSE(sample->KillHandle(777));
    // The counter wraps after a thousand million to 0.
    sample->handleCounter = SoundSample::kHandleWrap - 1;
    EXPECT_EQ(sample->NewHandle(), SoundSample::kHandleWrap);
    EXPECT_EQ(sample->NewHandle(), 0);
    EXPECT_EQ(sample->NewHandle(), 1);
}

TEST_F(SoundSampleTest, ControlsFollowTheirFormulas)
{
    StartSound();
    WriteSample("tone.wav", kShort);
    SoundSample* sample = manager_->GetSample("tone.wav", kPlayNonInterrupt, false);
    const int32_t handle = sample->NewHandle();
    SoundBuffer* buffer = sample->FindBuffer(handle);
    ASSERT_NE(buffer, nullptr);
    struct Case {
        float scale;
        DWORD frequency;
    };
    // The scale multiplies the 44100 Hz base but is held between a quarter and four times: 10
    // gives 176400 and 0.1 gives 11025.
    for (const Case& c : {Case{10.0f, 176400}, Case{0.1f, 11025}, Case{1.0f, 44100}, Case{0.5f, 22050}}) {
        EXPECT_TRUE(sample->SetFrequencyScale(handle, c.scale));
        DWORD frequency = 0;
        buffer->buffer->GetFrequency(&frequency);
        EXPECT_EQ(frequency, c.frequency) << c.scale;
    }
    struct PanCase {
        float pan;
        LONG value;
    };
    // Pan scales by 10000 and is held to ±10000: 0.5 gives 5000, and -2 gives -10000.
    for (const PanCase& c : {PanCase{-2.0f, -10000}, PanCase{0.5f, 5000}, PanCase{2.0f, 10000}}) {
        EXPECT_TRUE(sample->SetPan(handle, c.pan));
        LONG pan = 0;
        buffer->buffer->GetPan(&pan);
        EXPECT_EQ(pan, c.value) << c.pan;
    }
    struct VolumeCase {
        float volume;
        LONG value;
    };
    // The volume becomes an attenuation: 1 gives 0, 0.5 gives -2928, 0.25 gives -5000 and 0 gives
    // -10000. Values outside 0..1 are held at the ends.
    for (const VolumeCase& c : {VolumeCase{1.0f, 0}, VolumeCase{0.25f, -5000}, VolumeCase{0.0f, -10000},
                                VolumeCase{2.0f, 0}, VolumeCase{-1.0f, -10000}, VolumeCase{0.5f, -2928}}) {
        EXPECT_TRUE(sample->SetVolume(handle, c.volume));
        LONG volume = 0;
        buffer->buffer->GetVolume(&volume);
        EXPECT_EQ(volume, c.value) << c.volume;
        EXPECT_EQ(SoundVolumeToAttenuation(c.volume), c.value);
    }
    // An unknown handle fails, while -1 addresses every buffer and succeeds.
    EXPECT_FALSE(sample->SetVolume(999, 1.0f));
    EXPECT_TRUE(sample->SetVolume(-1, 1.0f));
}

TEST_F(SoundSampleTest, ThreeDimensionalSamplesArePlacedAtTheNextUpdate)
{
    StartSound();
    WriteSample("hum.wav", 44100);
    SoundSample* sample = manager_->GetSample3D("hum.wav", kPlayNonInterrupt, true, false);
    ASSERT_NE(sample, nullptr);
    SoundBuffer* first = static_cast<SoundBuffer*>(sample->FindChildByType(kTypeIdSoundBuffer));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->buffer3D, nullptr);
    // A new 3D buffer starts with a minimum distance of 1.
    EXPECT_EQ(first->parameters3D.flMinDistance, 1.0f);
    const int32_t handle = first->nameId;
    ASSERT_EQ(sample->Play(handle), handle);
    const float near = Peak(Frames(1));
    const Vector3 far = {0.0f, 0.0f, 4.0f};
    // The position is only marked dirty here, and the next update applies it and clears the
    // listener commit.
    EXPECT_TRUE(sample->SetPositionV(handle, &far));
    EXPECT_TRUE(first->dirty3D != 0);
    Frames(1);  // the update defers the setting and commits it
    EXPECT_EQ(manager_->listenerCommit, 0);
    // Moving from the listener to distance 4 drops the level to a quarter of the level heard
    // before.
    EXPECT_NEAR(Peak(Frames(1)) / near, 0.25f, 0.01f);
    // A 3D buffer is not panned, and a minimum above the maximum lifts the maximum.
    EXPECT_FALSE(first->SetPan(-1.0f));
    EXPECT_TRUE(sample->SetMaxDistance(handle, 2.0f));
    EXPECT_TRUE(sample->SetMinDistance(handle, 5.0f));
    EXPECT_EQ(first->parameters3D.flMaxDistance, 5.0f);
    // Positions need a real handle: -1 and an unknown handle both fail.
    EXPECT_FALSE(sample->SetPosition(-1, 0, 0, 0));
    EXPECT_FALSE(sample->SetPositionV(handle + 100, &far));
}

TEST_F(SoundSampleTest, MissingOrUnplayableFilesSoundNothing)
{
    StartSound();
    WriteBytes((root_ / "Data" / "Sound" / "stereo.wav").string(), PcmWav(2, 22050, 16, Tone16(22050, 300, 200, 1000)));
    // A missing file still gives a sample, but with an empty file name, and it never plays.
    SoundSample* missing = manager_->GetSample("nothere.wav", kPlayNonInterrupt, false);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->FileName()[0], '\0');
    EXPECT_EQ(missing->Play(-1), -1);
    // A stereo file cannot be placed in 3D.
    SoundSample* stereo = manager_->GetSample3D("stereo.wav", kPlayNonInterrupt, false, false);
    EXPECT_EQ(CountBuffers(stereo), 0);
    EXPECT_EQ(stereo->Play(-1), -1);
    // A null name gives no sample.
    EXPECT_EQ(manager_->GetSample(nullptr, 0, false), nullptr);
    // Loading leaves the start-up directory current.
    EXPECT_EQ(Cwd(), root_.string());
}

TEST_F(SoundSampleTest, LongNamesFindTheirSample)
{
    StartSound();
    // The name is stored cut to 31 characters. The full name, in any case, still finds the same
    // sample and adds no second child.
    const std::string name = "a-sample-with-a-rather-long-file-name.wav";  // 41 characters
    WriteSample(name, kShort);
    SoundSample* sample = manager_->GetSample(name.c_str(), kPlayNonInterrupt, false);
    ASSERT_TRUE(sample->IsLoaded());
    EXPECT_EQ(std::string(sample->FileName()), name.substr(0, 31));
    EXPECT_EQ(manager_->GetSample(name.c_str(), kPlayNonInterrupt, false), sample);
    EXPECT_EQ(manager_->FindSample("A-SAMPLE-WITH-A-RATHER-LONG-FILE-NAME.WAV"), sample);
    EXPECT_EQ(manager_->childCount, 1);
}

TEST_F(SoundSampleTest, AskedForHandlesLiveUntilKilled)
{
    StartSound();
    WriteSample("engine.wav", kShort);
    SoundSample* sample = manager_->GetSample("engine.wav", kPlayNonInterrupt, false);
    // A handle from NewHandle keeps its buffer through updates even though it never plays. Stop
    // then KillHandle removes it at the next update.
    const int32_t mine = sample->NewHandle();
    ASSERT_GE(mine, 0);
    Frames(3);
    ASSERT_NE(sample->FindBuffer(mine), nullptr);
    EXPECT_TRUE(sample->Stop(mine));
    EXPECT_TRUE(sample->KillHandle(mine));
    Frames(1);
    EXPECT_EQ(sample->FindBuffer(mine), nullptr);
}

TEST_F(SoundSampleTest, RefillsReadTheFileFromTheSoundDirectory)
{
    StartSound();
    WriteSample("again.wav", kShort);
    SoundSample* sample = manager_->GetSample("again.wav", kPlayNonInterrupt, false);
    const int32_t first = sample->Play(-1);
    // Killing the only buffer and updating leaves the sample with none, so the next play must make
    // and fill a new buffer.
    EXPECT_TRUE(sample->KillHandle(first));
    Frames(1);
    EXPECT_EQ(CountBuffers(sample), 0);
    // Whatever directory is current, the new buffer is filled from the sample's file.
    fs::create_directories(root_ / "elsewhere");
    fs::current_path(root_ / "elsewhere");
    const int32_t second = sample->Play(-1);
    ASSERT_GE(second, 0);
    EXPECT_GT(Peak(Frames(2)), 0.4f);
    // When the file is gone, no unfilled buffer is left behind to play noise.
    sample->KillHandle(second);
    Frames(1);
    // With the file removed the refill fails, so Play returns -1 and no buffer is kept.
    fs::remove(root_ / "Data" / "Sound" / "again.wav");
    EXPECT_EQ(sample->Play(-1), -1);
    EXPECT_EQ(CountBuffers(sample), 0);
}

TEST_F(SoundSampleTest, AFailedDuplicateFallsBackToAFilledBuffer)
{
    StartSound();
    WriteSample("dup.wav", kShort);
    SoundSample* sample = manager_->GetSample("dup.wav", kPlayMulti, false);
    SoundBuffer* first = static_cast<SoundBuffer*>(sample->FindChildByType(kTypeIdSoundBuffer));
    ASSERT_NE(first, nullptr);
    // The primary buffer cannot be duplicated: stand it in for the first buffer's.
    DSBUFFERDESC desc{};
    desc.dwSize = kDsBufferDescSize32;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(manager_->directSound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    IDirectSoundBuffer* real = first->buffer;
    first->buffer = primary;
    SoundBuffer* second = sample->CreateBuffer(false, false);
    first->buffer = real;
    primary->Release();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->buffer, nullptr);
    // The fallback is a buffer filled from the file that is not marked temporary, and it plays.
    EXPECT_EQ(second->temporary, 0);
    EXPECT_EQ(sample->Play(second->nameId), second->nameId);
    EXPECT_GT(Peak(Frames(2)), 0.4f);
}

TEST_F(SoundSampleTest, WithoutTheSoundStartedNothingIsLoaded)
{
    WriteSample("early.wav", kShort);
    // Before StartSound a sample object is still returned but cannot play, SetFormat fails, and
    // the updates run regardless.
    SoundSample* sample = manager_->GetSample("early.wav", kPlayNonInterrupt, false);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Play(-1), -1);
    EXPECT_FALSE(manager_->SetFormat(2, 44100, 16));
    Frames(2);
}

}  // namespace
}  // namespace sound_test
